#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace leaderboard {

// A decoded application/x-www-form-urlencoded body, fields in the order sent.
struct Form {
    std::vector<std::pair<std::string, std::string>> fields;
    // The value of a field; none when absent.
    const std::string* find(std::string_view name) const;
};

// Decodes a form body strictly: every pair has a name and "=", every "%" starts two hex digits,
// no name appears twice, and the decoded text is UTF-8. On a fault answers none and says why.
std::optional<Form> parseForm(std::string_view body, std::string& error);

// True for the form type, "application/x-www-form-urlencoded" in any case, alone or followed by
// parameters (";charset=utf-8"); false for anything that merely begins like it.
bool isFormType(std::string_view contentType);

// A decimal 32-bit integer, nothing else around it.
std::optional<int> parseInt32(std::string_view text);

}  // namespace leaderboard
