#pragma once

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace sw {

// The whole decimal number that is all of `text`: digits, with a '-' before them for a negative
// one. None for an empty text, anything else in it (a space, a '+', a decimal point, a second
// number) or a number beyond T. The one reader of whole numbers in texts for the game and engine.
template <std::integral T>
std::optional<T> parseWholeNumber(std::string_view text) {
    T value{};
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

// A whole number as parseWholeNumber reads it, inside [low, high]; none for anything else.
inline std::optional<long long> parseDecimalInteger(std::string_view text, long long low,
                                                    long long high) {
    const std::optional<long long> value = parseWholeNumber<long long>(text);
    return value && *value >= low && *value <= high ? value : std::nullopt;
}

}  // namespace sw
