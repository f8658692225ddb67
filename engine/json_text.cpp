/*
 * Checks that a text is one JSON value and records where its parts lie, without decoding strings
 * or numbers. A single position moves forward through recursive descent: value picks a rule by the
 * next byte, and container calls value again for what it holds. Each value down to the record
 * depth gets an entry, opened before its content is read and closed after it, so entries stand in
 * text order with a parent before its children. On failure the position stays where reading
 * stopped and becomes the answer, and the entries opened so far remain in the caller's vector.
 */
#include "engine/json_text.h"

#include <cctype>
#include <string_view>

namespace sw {

namespace {

using Value = JsonValue;

class Reader {
  public:
    static constexpr int kDeepest = kJsonDeepest;

    Reader(std::string_view text, std::vector<Value>& values, int recordDepth)
        : text_(text), values_(values), recordDepth_(recordDepth) {}

    // Answers the byte at which the text stops being JSON, or none when it all is.
    std::optional<std::size_t> read() {
        skipSpace();
        if (!value(0)) {
            return at_;
        }
        skipSpace();
        // Anything but white space after the value is an error: "1 2" answers 2.
        if (at_ != text_.size()) {
            return at_;
        }
        return std::nullopt;
    }

  private:
    bool more() const { return at_ < text_.size(); }
    // Call only when more() is true; there is no bounds check here.
    char peek() const { return text_[at_]; }
    void skipSpace() {
        while (more() && (peek() == ' ' || peek() == '\n' || peek() == '\r' || peek() == '\t')) {
            ++at_;
        }
    }
    bool digits() {
        const std::size_t first = at_;
        while (more() && peek() >= '0' && peek() <= '9') {
            ++at_;
        }
        return at_ > first;
    }
    bool word(std::string_view expected) {
        // substr shortens itself near the end of the text, so a cut-off "tru" just compares
        // unequal. Nothing is consumed on a mismatch, which lets value try the words in turn.
        if (text_.substr(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }
    // Stands for a value too deep to record, which is still checked in full.
    static constexpr std::size_t kUnrecorded = static_cast<std::size_t>(-1);
    // The outermost value has depth 0, so a record depth of 0 keeps that one alone. Answers an
    // index rather than a reference, because recording the children may move the vector's storage.
    std::size_t open(Value::Kind kind, int depth) {
        if (depth > recordDepth_) {
            return kUnrecorded;
        }
        Value made;
        made.kind = kind;
        made.begin = static_cast<std::uint32_t>(at_);
        values_.push_back(made);
        return values_.size() - 1;
    }
    // Must run after the children are recorded and `at_` has passed the value's last byte: `end`
    // is one past it, and `span` is the entry itself plus everything recorded inside, so index +
    // span is the next entry after the whole value. In {"a":[1,2]}, fully recorded, the object has
    // begin 0, end 11 and span 5, the array begin 5, end 10 and span 3.
    void close(std::size_t index, std::uint32_t count = 0) {
        if (index == kUnrecorded) {
            return;
        }
        values_[index].end = static_cast<std::uint32_t>(at_);
        values_[index].count = count;
        values_[index].span = static_cast<std::uint32_t>(values_.size() - index);
    }

    bool value(int depth) {
        if (!more()) {
            return false;
        }
        switch (peek()) {
            case '[':
                return container(depth, Value::Kind::Array, ']');
            case '{':
                return container(depth, Value::Kind::Object, '}');
            case '"': {
                const std::size_t index = open(Value::Kind::String, depth);
                if (!string()) {
                    return false;
                }
                close(index);
                return true;
            }
            case 't':
            case 'f':
            case 'n': {
                const std::size_t index = open(Value::Kind::Literal, depth);
                if (!word("true") && !word("false") && !word("null")) {
                    return false;
                }
                close(index);
                return true;
            }
            // Any other byte is tried as a number, which fails without moving when it is neither a
            // digit nor a minus sign.
            default: {
                const std::size_t index = open(Value::Kind::Number, depth);
                if (!number()) {
                    return false;
                }
                close(index);
                return true;
            }
        }
    }

    bool container(int depth, Value::Kind kind, char closing) {
        // Bounds the recursion, so deeply nested input is refused instead of exhausting the stack.
        // It applies whether or not the depth is recorded.
        if (depth >= kDeepest) {
            return false;
        }
        const std::size_t index = open(kind, depth);
        ++at_;
        skipSpace();
        std::uint32_t count = 0;
        // An empty container is handled here alone. After a comma the loop demands another value,
        // so "[1,]" fails at byte 3.
        if (more() && peek() == closing) {
            ++at_;
            close(index);
            return true;
        }
        while (true) {
            if (kind == Value::Kind::Object) {
                skipSpace();
                // The quote is checked first because value would accept any kind of value as a
                // key.
                if (!more() || peek() != '"' || !value(depth + 1)) {
                    return false;
                }
                // Keys count as well as values, so {"a":1} has a count of 2 and [1] a count of 1.
                ++count;
                skipSpace();
                if (!more() || peek() != ':') {
                    return false;
                }
                ++at_;
            }
            skipSpace();
            if (!value(depth + 1)) {
                return false;
            }
            ++count;
            skipSpace();
            if (!more()) {
                return false;
            }
            if (peek() == ',') {
                ++at_;
                continue;
            }
            if (peek() != closing) {
                return false;
            }
            ++at_;
            close(index, count);
            return true;
        }
    }

    bool number() {
        if (more() && peek() == '-') {
            ++at_;
        }
        // Nothing may follow a leading zero but a fraction or an exponent. For "012" this accepts
        // the 0 and leaves "12", which the caller then refuses.
        if (more() && peek() == '0') {
            ++at_;
        } else if (!digits()) {
            return false;
        }
        if (more() && peek() == '.') {
            ++at_;
            // A point needs a digit after it, as does an exponent: "1." and "1e+" both fail.
            if (!digits()) {
                return false;
            }
        }
        if (more() && (peek() == 'e' || peek() == 'E')) {
            ++at_;
            if (more() && (peek() == '+' || peek() == '-')) {
                ++at_;
            }
            if (!digits()) {
                return false;
            }
        }
        return true;
    }

    bool string() {
        ++at_;  // the opening quote
        while (more()) {
            // Unsigned, so that the bytes of UTF-8 letters are not taken for control characters
            // below. They pass without a check of their encoding.
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++at_;
                return true;
            }
            // A raw line break or tab inside a string is refused; it has to be written as an
            // escape.
            if (c < 0x20) {
                return false;
            }
            ++at_;
            if (c != '\\') {
                continue;
            }
            if (!more()) {
                return false;
            }
            // The escaped character is consumed here, so the quote in \" does not end the string.
            const char escape = peek();
            ++at_;
            if (escape == 'u') {
                for (int i = 0; i < 4; ++i) {
                    if (!more() || !std::isxdigit(static_cast<unsigned char>(peek()))) {
                        return false;
                    }
                    ++at_;
                }
            } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view text_;
    std::vector<Value>& values_;
    int recordDepth_;
    std::size_t at_ = 0;
};

}  // namespace

// `values` is added to, not cleared. Indexes and spans stay usable after earlier entries, since a
// span is counted from its own entry.
std::optional<std::size_t> readJsonText(std::string_view text, std::vector<JsonValue>& values,
                                        int recordDepth) {
    return Reader(text, values, recordDepth).read();
}

}  // namespace sw
