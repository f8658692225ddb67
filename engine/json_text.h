#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sw {

// JSON values over their own text, so every scalar keeps its text exactly as written. Values
// are stored flat, in document order: an array's elements follow it, each one `span` values
// long.
struct JsonValue {
    enum class Kind : std::uint8_t { Array, Object, Number, String, Literal };
    Kind kind = Kind::Literal;
    std::uint32_t begin = 0;  // where the value's text starts and ends
    std::uint32_t end = 0;
    std::uint32_t count = 0;  // arrays: elements; objects: keys and values
    std::uint32_t span = 1;   // this value and everything recorded inside it
};

// The text of a recorded value.
inline std::string_view jsonSource(std::string_view text, const JsonValue& value) {
    return text.substr(value.begin, value.end - value.begin);
}

// Checks text against the JSON grammar (RFC 8259) and records its values, down to `recordDepth`
// levels of nesting, instead of building objects: fast, and every scalar keeps the text it was
// written with. Answers the byte at which the text stops being JSON, or none when it all is.
inline constexpr int kJsonDeepest = 256;
std::optional<std::size_t> readJsonText(std::string_view text, std::vector<JsonValue>& values,
                                        int recordDepth = kJsonDeepest);

}  // namespace sw
