/*
 * Reads an HTTP form body into name and value pairs and offers small checks for its content type
 * and for integers. parseForm() splits the raw body on "&" and "=" first, then decodes each half,
 * checks the decoded bytes as UTF-8 and refuses a repeated name. It stops at the first fault, so a
 * caller gets either a whole form or none with the reason in `error`. None of the functions keeps
 * state between calls.
 */
#include "form.h"

#include <strings.h>

#include <algorithm>
#include <charconv>

namespace leaderboard {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 refuses it,
            // while "%41" has size 3 and passes.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // One escape gives one byte, not one character: "%C3" is 12 * 16 + 3 = 195, the first
            // half of a two-byte character. That is why UTF-8 is checked only on the decoded text.
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool validUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        int length = 0;
        unsigned min = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            min = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        // For C3 A9 this gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        unsigned code = c & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // `min` refuses a code written in more bytes than it needs, such as C0 80, which comes out
        // as 0. Surrogates and codes past the end of Unicode are refused too.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

// The pointer leads into `fields`, so it holds only while the form lives and its fields are
// unchanged.
const std::string* Form::find(std::string_view name) const {
    for (const auto& [key, value] : fields) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

std::optional<Form> parseForm(std::string_view body, std::string& error) {
    Form form;
    if (body.empty()) {
        return form;
    }
    form.fields.reserve(static_cast<std::size_t>(std::count(body.begin(), body.end(), '&')) + 1);
    std::size_t start = 0;
    // With "<=", a trailing "&" still yields an empty last pair, which is refused: in "a=1&" the
    // second round starts at 4, the size. Without it, `start` ends at size + 1 and the loop stops.
    while (start <= body.size()) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string_view pair = body.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            error = "a form field has no name or no \"=\"";
            return std::nullopt;
        }
        // Decoding after the split lets a value carry "%26" or "%3D" as plain text. Only the first
        // "=" divides the pair, so later ones belong to the value.
        auto name = decode(pair.substr(0, equals));
        auto value = decode(pair.substr(equals + 1));
        if (!name || !value) {
            error = "a form field has a bad percent escape";
            return std::nullopt;
        }
        if (!validUtf8(*name) || !validUtf8(*value)) {
            error = "form field \"" + (validUtf8(*name) ? *name : std::string("?")) +
                    "\" is not UTF-8 text";
            return std::nullopt;
        }
        // Decoded names are compared, so "a" and "%61" count as the same field.
        if (form.find(*name) != nullptr) {
            error = "form field \"" + *name + "\" is given twice";
            return std::nullopt;
        }
        form.fields.emplace_back(std::move(*name), std::move(*value));
        start = end + 1;
    }
    return form;
}

bool isFormType(std::string_view contentType) {
    constexpr std::string_view kFormType = "application/x-www-form-urlencoded";
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (!contentType.empty() && space(contentType.front())) {
        contentType.remove_prefix(1);
    }
    // The size is checked first because strncasecmp() would otherwise read past the end of a
    // shorter view.
    if (contentType.size() < kFormType.size() ||
        strncasecmp(contentType.data(), kFormType.data(), kFormType.size()) != 0) {
        return false;
    }
    std::string_view rest = contentType.substr(kFormType.size());
    while (!rest.empty() && space(rest.front())) {
        rest.remove_prefix(1);
    }
    return rest.empty() || rest.front() == ';';
}

std::optional<int> parseInt32(std::string_view text) {
    int value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (text.empty() || (text[0] == '+')) {
        return std::nullopt;
    }
    // from_chars() takes a leading minus but skips no blanks. "12a" stops before `last`, and
    // 2147483648 sets a range fault; both give none.
    auto [end, fault] = std::from_chars(first, last, value);
    if (fault != std::errc() || end != last) {
        return std::nullopt;
    }
    return value;
}

}  // namespace leaderboard
