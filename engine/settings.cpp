#include "engine/settings.h"

#include <nlohmann/json.hpp>

namespace sw {

using nlohmann::json;

struct Settings::Data {
    json root = json::object();
};

Settings::Settings() : data_(std::make_unique<Data>()) {}
Settings::~Settings() = default;
Settings::Settings(Settings&&) noexcept = default;
Settings& Settings::operator=(Settings&&) noexcept = default;

std::string describeTextPosition(const std::string& text, std::size_t byteOffset) {
    int line = 1;
    int column = 1;
    for (std::size_t i = 0; i < byteOffset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::optional<std::string> Settings::mergeText(const std::string& text,
                                               const std::string& sourceName) {
    json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::parse_error& error) {
        // The byte reported is the one after the fault; point at the fault itself.
        const std::size_t at = error.byte > 0 ? error.byte - 1 : 0;
        return sourceName + ": not valid JSON at " + describeTextPosition(text, at);
    }
    if (!parsed.is_object()) {
        return sourceName + ": the settings must be a JSON object";
    }
    for (auto& [key, value] : parsed.items()) {
        data_->root[key] = value;
    }
    return std::nullopt;
}

namespace {
const json* lookup(const json& root, const std::string& key) {
    const json* node = &root;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = key.find('.', start);
        const std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) {
            return nullptr;
        }
        auto found = node->find(part);
        if (found == node->end()) {
            return nullptr;
        }
        node = &*found;
        if (dot == std::string::npos) {
            return node;
        }
        start = dot + 1;
    }
}
}  // namespace

bool Settings::has(const std::string& key) const {
    return lookup(data_->root, key) != nullptr;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    const json* value = lookup(data_->root, key);
    return value && value->is_string() ? value->get<std::string>() : fallback;
}

int Settings::getInt(const std::string& key, int fallback) const {
    const json* value = lookup(data_->root, key);
    return value && value->is_number_integer() ? value->get<int>() : fallback;
}

double Settings::getDouble(const std::string& key, double fallback) const {
    const json* value = lookup(data_->root, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    const json* value = lookup(data_->root, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

std::vector<std::string> Settings::getStringList(const std::string& key) const {
    std::vector<std::string> list;
    const json* value = lookup(data_->root, key);
    if (value && value->is_array()) {
        for (const auto& item : *value) {
            if (item.is_string()) {
                list.push_back(item.get<std::string>());
            }
        }
    }
    return list;
}

std::string Settings::getJson(const std::string& key) const {
    const json* value = lookup(data_->root, key);
    return value ? value->dump() : "null";
}

void Settings::setJson(const std::string& key, const std::string& jsonText) {
    json value = json::parse(jsonText, nullptr, false);
    if (value.is_discarded()) {
        return;
    }
    json* node = &data_->root;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = key.find('.', start);
        const std::string part =
            key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) {
            *node = json::object();
        }
        if (dot == std::string::npos) {
            (*node)[part] = std::move(value);
            return;
        }
        node = &(*node)[part];
        start = dot + 1;
    }
}

}  // namespace sw
