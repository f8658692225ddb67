/*
 * Keeps settings as one JSON tree, built by merging texts in turn, with later values replacing
 * earlier ones. Members are addressed by dotted paths, which lookup resolves for the readers and
 * the checks. Beside the tree, Data records which source last set each path, so that checkMembers
 * and unknownMembers can name the origin of a fault. The getters answer a fallback, or leave items
 * out, where a value is missing or of the wrong type, so faults come to light only through the two
 * checks.
 */
#include "engine/settings.h"

#include <climits>
#include <cstdint>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

namespace sw {

using nlohmann::json;

// The two members must change together in merge: root holds the values and sources explains where
// they came from.
struct Settings::Data {
    json root = json::object();
    // The file that last set each member, by path; a member not listed takes its parent's.
    std::map<std::string, std::string> sources;

    // Walks up from the path to its nearest recorded ancestor: "a.b.c", then "a.b", then "a". If
    // none is recorded it answers the plain word "settings".
    std::string sourceOf(std::string path) const {
        while (true) {
            if (auto found = sources.find(path); found != sources.end()) {
                return found->second;
            }
            const std::size_t dot = path.rfind('.');
            if (dot == std::string::npos) {
                return "settings";
            }
            path.resize(dot);
        }
    }

    // Objects are merged member by member; any other value, lists and null included, replaces the
    // old one whole. If A sets a to {x:1, y:2} and B then sets a to {x:5}, sources holds a from A
    // and a.x from B, so a.y still traces to A.
    void merge(json& into, const json& from, const std::string& prefix, const std::string& source) {
        for (const auto& [key, value] : from.items()) {
            const std::string path = prefix.empty() ? key : prefix + "." + key;
            auto existing = into.find(key);
            if (value.is_object() && existing != into.end() && existing->is_object()) {
                // The object's own source stays as it was, because members not named in the new
                // text still come from the earlier one.
                merge(*existing, value, path, source);
                continue;
            }
            into[key] = value;
            // Whatever was recorded under the old value went with it.
            const std::string below = path + ".";
            // The map is sorted, so paths starting with "a." lie side by side from lower_bound on.
            // Without this removal, a.x from an earlier source would hide the new source of a.
            for (auto it = sources.lower_bound(below);
                 it != sources.end() && it->first.compare(0, below.size(), below) == 0;) {
                // erase answers the next iterator, which is why the loop header has no increment.
                it = sources.erase(it);
            }
            sources[path] = source;
        }
    }
};

// These four are defined here because destroying or replacing the owned Data needs its full type.
Settings::Settings() : data_(std::make_unique<Data>()) {}
Settings::~Settings() = default;
// The source of a move gives up its Data, and the other methods use data_ without a test, so it
// must be assigned anew before further use.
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

// Answers nullopt on success and a message otherwise. The merge is the last step, after parsing
// and the object test, so a refused text leaves the settings untouched.
std::optional<std::string> Settings::mergeText(const std::string& text,
                                               const std::string& sourceName) {
    struct TooDeep {};
    // Copying and comparing JSON values recurses, so nesting is bounded while parsing.
    const auto limitDepth = [](int depth, json::parse_event_t, json&) {
        if (depth > kMaxDepth) {
            throw TooDeep{};
        }
        return true;
    };
    json parsed;
    try {
        parsed = json::parse(text, limitDepth);
    } catch (const TooDeep&) {
        return sourceName + ": objects and lists nest more than " + std::to_string(kMaxDepth) +
               " deep";
    } catch (const json::parse_error& error) {
        // The byte reported is the one after the fault; point at the fault itself.
        const std::size_t at = error.byte > 0 ? error.byte - 1 : 0;
        return sourceName + ": not valid JSON at " + describeTextPosition(text, at);
    } catch (const json::exception& error) {
        // A number beyond what a double holds, for one.
        return sourceName + ": not usable JSON (" + error.what() + ")";
    }
    if (!parsed.is_object()) {
        return sourceName + ": the settings must be a JSON object";
    }
    data_->merge(data_->root, parsed, "", sourceName);
    return std::nullopt;
}

namespace {
// Answers a pointer into the tree, valid only until the tree is changed. Null means that a part is
// missing or that the path runs through something other than an object; a stored JSON null is
// found and gives a real pointer.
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
        // No further dot means this was the last part: "a.b" passes here with "a" first and
        // returns with "b".
        if (dot == std::string::npos) {
            return node;
        }
        start = dot + 1;
    }
}

bool fitsInt(const json& value) {
    // Comes first because is_number_integer is also true for unsigned values. Read as signed,
    // 18446744073709551615 would turn into -1 and seem to fit.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        return number >= INT_MIN && number <= INT_MAX;
    }
    return false;
}

// An empty list passes for each item kind. The test is a plain function pointer, so the lambdas
// given to it cannot capture anything.
bool isListOf(const json& value, bool (*isItem)(const json&)) {
    if (!value.is_array()) {
        return false;
    }
    for (const auto& item : value) {
        if (!isItem(item)) {
            return false;
        }
    }
    return true;
}

// Number also accepts whole numbers, but Integer refuses 3.0, which is stored as floating point,
// and values outside int. A new kind needs a case here and in describeKind.
bool holds(const json& value, SettingKind kind) {
    switch (kind) {
        case SettingKind::Bool:
            return value.is_boolean();
        case SettingKind::Integer:
            return fitsInt(value);
        case SettingKind::Number:
            return value.is_number();
        case SettingKind::Text:
            return value.is_string();
        case SettingKind::TextList:
            return isListOf(value, [](const json& item) { return item.is_string(); });
        case SettingKind::IntegerList:
            return isListOf(value, fitsInt);
        case SettingKind::NumberList:
            return isListOf(value, [](const json& item) { return item.is_number(); });
        case SettingKind::Object:
            return value.is_object();
        case SettingKind::ObjectList:
            return isListOf(value, [](const json& item) { return item.is_object(); });
    }
    return false;
}

// The wording completes "member ... must be" in checkMembers.
const char* describeKind(SettingKind kind) {
    switch (kind) {
        case SettingKind::Bool:
            return "true or false";
        case SettingKind::Integer:
            return "a whole number";
        case SettingKind::Number:
            return "a number";
        case SettingKind::Text:
            return "a text";
        case SettingKind::TextList:
            return "a list of texts";
        case SettingKind::IntegerList:
            return "a list of whole numbers";
        case SettingKind::NumberList:
            return "a list of numbers";
        case SettingKind::Object:
            return "an object";
        case SettingKind::ObjectList:
            return "a list of objects";
    }
    return "?";
}
}  // namespace

// A missing member is no fault, since the getters have fallbacks; a member that is present as null
// is one. Faults come in the order of the members given.
std::vector<std::string> Settings::checkMembers(const std::vector<SettingMember>& members) const {
    std::vector<std::string> faults;
    std::set<std::string> reported;
    const auto report = [&](const std::string& path, const char* kind) {
        // insert tells whether the path is new, so a value of 5 at "a" is reported once even when
        // both a.x and a.y are expected below it.
        if (reported.insert(path).second) {
            faults.push_back(data_->sourceOf(path) + ": member " + path + " must be " + kind);
        }
    };
    for (const auto& member : members) {
        // Every object on the way must be an object, or the member could never be read.
        for (std::size_t dot = member.path.find('.'); dot != std::string::npos;
             dot = member.path.find('.', dot + 1)) {
            const std::string parent = member.path.substr(0, dot);
            const json* value = lookup(data_->root, parent);
            if (value != nullptr && !value->is_object()) {
                report(parent, describeKind(SettingKind::Object));
            }
        }
        const json* value = lookup(data_->root, member.path);
        if (value != nullptr && !holds(*value, member.kind)) {
            report(member.path, describeKind(member.kind));
        }
    }
    return faults;
}

// Looks only at the direct members of the first path parts that the list names. Other top-level
// members are passed over, and so is anything unknown further down.
std::vector<std::string> Settings::unknownMembers(const std::vector<SettingMember>& members) const {
    std::set<std::string> components;
    for (const auto& member : members) {
        if (const std::size_t dot = member.path.find('.'); dot != std::string::npos) {
            components.insert(member.path.substr(0, dot));
        }
    }
    const auto isRead = [&](const std::string& path) {
        for (const auto& member : members) {
            // The added dot keeps the match to whole parts: "a.b" counts as read when "a.b.c" is
            // listed, but not when only "a.bc" is.
            if (member.path == path || member.path.compare(0, path.size() + 1, path + ".") == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> unknown;
    for (const auto& component : components) {
        const json* object = lookup(data_->root, component);
        // A value that is not an object has no members to list; checkMembers reports that case.
        if (object == nullptr || !object->is_object()) {
            continue;
        }
        for (const auto& [key, value] : object->items()) {
            const std::string path = component + "." + key;
            if (!isRead(path)) {
                unknown.push_back(data_->sourceOf(path) + ": unknown member " + path);
            }
        }
    }
    return unknown;
}

// True for a member set to null as well, although the typed getters then answer their fallback.
bool Settings::has(const std::string& key) const {
    return lookup(data_->root, key) != nullptr;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    const json* value = lookup(data_->root, key);
    return value && value->is_string() ? value->get<std::string>() : fallback;
}

// A fraction or a number beyond int gives the fallback; nothing is rounded or cut off.
int Settings::getInt(const std::string& key, int fallback) const {
    const json* value = lookup(data_->root, key);
    return value && fitsInt(*value) ? value->get<int>() : fallback;
}

// Whole numbers are converted, so 2 reads as 2.0.
double Settings::getDouble(const std::string& key, double fallback) const {
    const json* value = lookup(data_->root, key);
    return value && value->is_number() ? value->get<double>() : fallback;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    const json* value = lookup(data_->root, key);
    return value && value->is_boolean() ? value->get<bool>() : fallback;
}

// Items of another type are skipped, so later ones move up: ["a", 1, "b"] gives two texts. A
// missing member and an empty list look the same to the caller.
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

std::vector<int> Settings::getIntList(const std::string& key) const {
    std::vector<int> list;
    const json* value = lookup(data_->root, key);
    if (value && value->is_array()) {
        for (const auto& item : *value) {
            // Uses the same test as getInt, so items that are fractional or too large for an int
            // are left out.
            if (fitsInt(item)) {
                list.push_back(item.get<int>());
            }
        }
    }
    return list;
}

std::vector<double> Settings::getDoubleList(const std::string& key) const {
    std::vector<double> list;
    const json* value = lookup(data_->root, key);
    if (value && value->is_array()) {
        for (const auto& item : *value) {
            if (item.is_number()) {
                list.push_back(item.get<double>());
            }
        }
    }
    return list;
}

// The answer "null" stands both for a missing member and for one stored as null; has tells them
// apart.
std::string Settings::getJson(const std::string& key) const {
    const json* value = lookup(data_->root, key);
    return value ? value->dump() : "null";
}

// Replaces the value at the path whole, without the member-by-member merging of mergeText. Parsing
// comes before the walk, so malformed text returns without having created objects on the way.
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
        // Whatever stands in the way becomes an empty object: with a set to 7, setting "a.b" to 3
        // leaves {"a":{"b":3}}.
        if (!node->is_object()) {
            *node = json::object();
        }
        if (dot == std::string::npos) {
            (*node)[part] = std::move(value);
            return;
        }
        // Indexing creates a missing member as null, which the next pass then turns into an
        // object.
        node = &(*node)[part];
        start = dot + 1;
    }
}

}  // namespace sw
