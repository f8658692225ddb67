// The one reader of whole numbers in texts (saved texts, level data, object names, replies).
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/numbers.h"

namespace {

// The table sits on the edges: 2147483647 is the largest 32-bit value and is read, while one more
// gives no value instead of wrapping round. Leading zeros stay decimal, so "007" is 7, and a space
// before or after the digits is not skipped.
TEST(WholeNumbers, OnlyATextThatIsAllOneNumberInRangeIsRead) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> read;
    };
    const Case cases[] = {
        {"0", 0},
        {"42", 42},
        {"-5", -5},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 42", std::nullopt},
        {"42 ", std::nullopt},
        {"+42", std::nullopt},
        {"4.0", std::nullopt},
        {"1e3", std::nullopt},
        {"12abc", std::nullopt},
        {"0x1f", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sw::parseWholeNumber<std::int32_t>(c.text), c.read) << '"' << c.text << '"';
    }
}

// The template type sets the limits: the same 13 digits fit 64 bits but not 32, and an unsigned
// type refuses the minus sign.
TEST(WholeNumbers, TheRangeIsTheTypesOwn) {
    EXPECT_EQ(sw::parseWholeNumber<std::int64_t>("1767225600000"), 1767225600000LL);
    EXPECT_EQ(sw::parseWholeNumber<std::int32_t>("1767225600000"), std::nullopt);
    EXPECT_EQ(sw::parseWholeNumber<std::uint8_t>("255"), 255);
    EXPECT_EQ(sw::parseWholeNumber<std::uint8_t>("256"), std::nullopt);
    EXPECT_EQ(sw::parseWholeNumber<unsigned>("-1"), std::nullopt);
    // A view into a longer text reads only its own characters.
    const std::string_view name = "node_12_b";
    // Characters 5 and 6 are "12"; reading on into "_b" would give no number.
    EXPECT_EQ(sw::parseWholeNumber<int>(name.substr(5, 2)), 12);
}

}  // namespace
