// The service's form decoder: standard encoding in, exact text out, and every malformed body
// refused with its reason.
#include <gtest/gtest.h>

#include "form.h"

namespace {

TEST(Form, DecodesFieldsInOrder) {
    std::string error;
    // The body is split at the raw & and = before anything is decoded. That is why %26 ends up
    // inside a value, and n%3D gives the name "n=" with the value "a=b+c". A plain + becomes a
    // space, while %2B stays a plus.
    auto form = leaderboard::parseForm("name=Zo%C3%AB+%26+Max&n%3D=a%3Db%2Bc&empty=", error);
    ASSERT_TRUE(form.has_value()) << error;
    ASSERT_EQ(form->fields.size(), 3u);
    EXPECT_EQ(form->fields[0], (std::pair<std::string, std::string>{"name", "Zoë & Max"}));
    EXPECT_EQ(form->fields[1], (std::pair<std::string, std::string>{"n=", "a=b+c"}));
    // A field given with no value is found as an empty string; a field not given is a null
    // pointer, so callers must check before they dereference.
    EXPECT_EQ(*form->find("empty"), "");
    EXPECT_EQ(form->find("missing"), nullptr);
    // An empty body is a valid form of no fields, unlike the empty field in "a=1&".
    EXPECT_TRUE(leaderboard::parseForm("", error)->fields.empty());
}

TEST(Form, RefusesMalformedBodies) {
    // The UTF-8 cases differ in kind: FF occurs in no UTF-8 text, C0 AF is an overlong form of a
    // slash, and ED A0 80 encodes the surrogate U+D800. All have well-formed escapes, so the check
    // has to look at the decoded bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"name", "no name or no"}, {"=x", "no name or no"},      {"a=1&&b=2", "no name or no"},
        {"a=1&", "no name or no"}, {"a=%4", "percent escape"},   {"a=%G1", "percent escape"},
        {"a=%", "percent escape"}, {"a=1&a=2", "given twice"},   {"a=%FF%FE", "not UTF-8"},
        {"a=%C0%AF", "not UTF-8"}, {"a=%ED%A0%80", "not UTF-8"},
    };
    for (const auto& [body, reason] : cases) {
        std::string error;
        EXPECT_FALSE(leaderboard::parseForm(body, error).has_value()) << body;
        EXPECT_NE(error.find(reason), std::string::npos) << body << ": " << error;
    }
}

TEST(Form, WholeNumbersOnly) {
    EXPECT_EQ(leaderboard::parseInt32("42"), 42);
    EXPECT_EQ(leaderboard::parseInt32("-5"), -5);
    EXPECT_EQ(leaderboard::parseInt32("2147483647"), 2147483647);
    // 2147483648 is one above the largest 32-bit value and must be refused, not wrapped. Signs
    // other than a minus, spaces and trailing characters are refused as well.
    for (const char* bad : {"", "+1", " 1", "1 ", "1.5", "2147483648", "0x10", "ten"}) {
        EXPECT_FALSE(leaderboard::parseInt32(bad).has_value()) << bad;
    }
}

TEST(Form, TheFormTypeAloneOrWithParametersAndNothingThatMerelyBeginsLikeIt) {
    // Case and surrounding spaces do not matter, but after the type's name only the end or a
    // semicolon may follow.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"application/x-www-form-urlencoded", true},
        {"Application/X-WWW-Form-URLEncoded", true},
        {"application/x-www-form-urlencoded; charset=UTF-8", true},
        {"application/x-www-form-urlencoded;charset=utf-8", true},
        {" application/x-www-form-urlencoded ", true},
        {"application/x-www-form-urlencodedXYZ", false},
        {"application/x-www-form-urlencoded,text/plain", false},
        {"application/x-www-form", false},
        {"multipart/form-data; boundary=x", false},
        {"", false},
    };
    for (const auto& [type, taken] : cases) {
        EXPECT_EQ(leaderboard::isFormType(type), taken) << type;
    }
}

}  // namespace
