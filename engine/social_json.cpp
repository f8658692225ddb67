/*
 * Turns the JSON text of a reply into a tree of SocialValue that can be searched by key.
 * readSocialJson measures the nesting, parses the text and hands the result to fromJson, which
 * copies it level by level. Text that is malformed or nested too deep gives no value at all, not a
 * partial one.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/social_network.h"

namespace sw {

namespace {

SocialValue fromJson(const nlohmann::json& value) {
    SocialValue out;
    if (value.is_object()) {
        out.kind = SocialValue::Kind::Map;
        for (auto member = value.begin(); member != value.end(); ++member) {
            // Keys and items grow together, so items[i] belongs to keys[i]; find depends on that
            // pairing.
            out.keys.push_back(member.key());
            out.items.push_back(fromJson(member.value()));
        }
    } else if (value.is_array()) {
        out.kind = SocialValue::Kind::List;
        for (const auto& item : value) {
            out.items.push_back(fromJson(item));
        }
    } else if (value.is_string()) {
        out.text = value.get<std::string>();
    } else {
        // Numbers, booleans and null keep their JSON spelling: the number 12 becomes "12", the
        // same text as the string "12".
        out.text = value.dump();
    }
    return out;
}

}  // namespace

const SocialValue* SocialValue::find(const std::string& key) const {
    if (kind != Kind::Map) {
        return nullptr;
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return &items[i];
        }
    }
    return nullptr;
}

std::optional<SocialValue> readSocialJson(const std::string& text) {
    // Deep nesting is refused rather than followed: a reply is a few levels deep.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that \" does not end the string and
                // brackets inside it stay uncounted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    // 64 levels pass and 65 are refused, which bounds the recursion of fromJson.
    if (deepest > 64) {
        return std::nullopt;
    }
    // With exceptions switched off, a syntax error comes back as a discarded value.
    nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        return std::nullopt;
    }
    return fromJson(parsed);
}

}  // namespace sw
