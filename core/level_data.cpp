#include "core/level_data.h"

#include <cctype>
#include <limits>

#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/runtime.h"

namespace LevelData {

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

// The level file, checked to be JSON when it is read. Only the top array and its levels are
// recorded then; a level's own values are read again from its text when it is asked for, which
// keeps start-up to one pass over the file.
struct Levels {
    std::string text;
    std::vector<JsonValue> values;       // the top array, then each level
    std::vector<std::uint32_t> levelAt;  // the value index of each level
};

namespace {

using Value = JsonValue;

std::string_view sourceOf(std::string_view text, const Value& value) {
    return text.substr(value.begin, value.end - value.begin);
}

// A strict JSON reader (RFC 8259 grammar) that records values, down to a depth, instead of
// building objects.
class Reader {
  public:
    static constexpr int kDeepest = 256;  // arrays in arrays; the level file needs four

    Reader(std::string_view text, std::vector<Value>& values, int recordDepth)
        : text_(text), values_(values), recordDepth_(recordDepth) {}

    // Answers the byte at which the text stops being JSON, or none when it all is.
    std::optional<std::size_t> read() {
        skipSpace();
        if (!value(0)) {
            return at_;
        }
        skipSpace();
        if (at_ != text_.size()) {
            return at_;
        }
        return std::nullopt;
    }

  private:
    bool more() const { return at_ < text_.size(); }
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
        if (text_.substr(at_, expected.size()) != expected) {
            return false;
        }
        at_ += expected.size();
        return true;
    }
    static constexpr std::size_t kUnrecorded = static_cast<std::size_t>(-1);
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
        if (depth >= kDeepest) {
            return false;
        }
        const std::size_t index = open(kind, depth);
        ++at_;
        skipSpace();
        std::uint32_t count = 0;
        if (more() && peek() == closing) {
            ++at_;
            close(index);
            return true;
        }
        while (true) {
            if (kind == Value::Kind::Object) {
                skipSpace();
                if (!more() || peek() != '"' || !value(depth + 1)) {
                    return false;
                }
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
        if (more() && peek() == '0') {
            ++at_;
        } else if (!digits()) {
            return false;
        }
        if (more() && peek() == '.') {
            ++at_;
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
            const auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++at_;
                return true;
            }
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
        return false;
    }

    std::string_view text_;
    std::vector<Value>& values_;
    int recordDepth_;
    std::size_t at_ = 0;
};

// A decimal integer as the level file may write it: an optional minus and digits.
bool isDecimalInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The scalar's text exactly as written; none for anything that is not an integer.
std::optional<std::string_view> scalarText(std::string_view source, const Value& item) {
    std::string_view text = sourceOf(source, item);
    if (item.kind == Value::Kind::String) {
        text = text.substr(1, text.size() - 2);
    } else if (item.kind != Value::Kind::Number) {
        return std::nullopt;
    }
    if (!isDecimalInteger(text)) {
        return std::nullopt;
    }
    return text;
}

std::string levelName(std::int32_t clv) {
    return "Level " + std::to_string(static_cast<long long>(clv) + 1) + " (index " +
           std::to_string(clv) + ")";
}

}  // namespace

ParsedLevels parseLevels(std::string_view text) {
    auto levels = std::make_shared<Levels>();
    levels->text.assign(text);
    if (levels->text.size() > std::numeric_limits<std::uint32_t>::max()) {
        return {nullptr, "the level file is too large"};
    }
    if (const std::optional<std::size_t> stop = Reader(levels->text, levels->values, 1).read()) {
        return {nullptr, "the level file is not valid JSON (byte " + std::to_string(*stop) + ")"};
    }
    const Value& top = levels->values.front();
    if (top.kind != Value::Kind::Array) {
        return {nullptr, "the level file is not a JSON array"};
    }
    levels->levelAt.reserve(top.count);
    for (std::uint32_t i = 1; i < top.span; i += levels->values[i].span) {
        levels->levelAt.push_back(i);
    }
    return {std::move(levels), {}};
}

std::int32_t levelCount(const Levels& levels) {
    return static_cast<std::int32_t>(levels.levelAt.size());
}

LevelText buildLevelText(const Levels& levels, std::int32_t clv) {
    const std::string name = levelName(clv);
    if (clv < 0 || clv >= levelCount(levels)) {
        return {std::nullopt, name + ": not in the level file, which holds " +
                                  std::to_string(levelCount(levels)) + " levels"};
    }
    const std::string_view source =
        sourceOf(levels.text, levels.values[levels.levelAt[static_cast<std::size_t>(clv)]]);
    std::vector<Value> values;
    if (Reader(source, values, Reader::kDeepest).read() || values.empty()) {
        return {std::nullopt, name + ": cannot be read"};  // the file was checked when read
    }
    const std::uint32_t levelIndex = 0;
    const Value& level = values[levelIndex];
    if (level.kind != Value::Kind::Array) {
        return {std::nullopt, name + ": not an array of three parts"};
    }
    if (level.count > 3) {
        return {std::nullopt, name + ": " + std::to_string(level.count) + " parts instead of 3"};
    }
    std::string parts[3];
    std::uint32_t k = 0;
    for (std::uint32_t e = levelIndex + 1; e < levelIndex + level.span; e += values[e].span, ++k) {
        const Value& element = values[e];
        if (element.kind != Value::Kind::Array) {
            return {std::nullopt, name + ": part " + std::to_string(k + 1) + " is not an array"};
        }
        std::string& part = parts[k];
        // An item is a scalar or an array of scalars, flattened in order.
        const auto append = [&](const Value& scalar) {
            const std::optional<std::string_view> text = scalarText(source, scalar);
            if (text) {
                part += *text;
                part += '_';
            }
            return text.has_value();
        };
        for (std::uint32_t i = e + 1; i < e + element.span; i += values[i].span) {
            const Value& item = values[i];
            if (item.kind == Value::Kind::Array) {
                for (std::uint32_t j = i + 1; j < i + item.span; j += values[j].span) {
                    if (!append(values[j])) {
                        return {std::nullopt, name + ": part " + std::to_string(k + 1) + " holds " +
                                                  std::string(sourceOf(source, values[j])) +
                                                  ", which is not an integer"};
                    }
                }
            } else if (!append(item)) {
                return {std::nullopt, name + ": part " + std::to_string(k + 1) + " holds " +
                                          std::string(sourceOf(source, item)) +
                                          ", which is not an integer"};
            }
        }
    }
    return {parts[0] + "%" + parts[1] + "%" + parts[2], {}};
}

void LevelData::start() {
    runtime().startRoutine(*this, ReadData());
    runtime().markPersistent(gameObject());
}

bool LevelData::receive(std::string_view method, const sw::Value& arg) {
    if (method != "GetLevelData") {
        return false;
    }
    if (const int* clv = std::get_if<int>(&arg)) {
        GetLevelData(*clv);
    } else {
        runtime().log().info("GetLevelData needs a level index");
    }
    return true;
}

void LevelData::store(std::string_view text) {
    ParsedLevels parsed = parseLevels(text);
    if (!parsed.levels) {
        runtime().log().info("Cannot parse game data: " + parsed.problem);
        return;
    }
    levels = std::move(parsed.levels);
}

sw::Routine LevelData::ReadData() {
    sw::Runtime& rt = runtime();
    const std::string path = sw::Files::combine(rt.files().assetsPath(), gameDataFileName);
    rt.log().info(path);
    if (path.find("://") != std::string::npos) {
        std::shared_ptr<sw::HttpRequest> request = rt.http().get(path);
        co_await sw::waitUntil([&request] { return request->done; });
        rt.log().info(request->body);
        store(request->body);
    } else if (std::optional<std::string> text =
                   sw::Files::exists(path) ? sw::Files::readAll(path) : std::nullopt) {
        // Read at once, before the routine first waits, so that a puzzle screen starting in
        // the same frame finds its level.
        store(*text);
    } else {
        rt.log().error("Cannot load game data!");
    }
    finishedReading_ = true;
}

void LevelData::GetLevelData(std::int32_t clv) {
    sw::Runtime& rt = runtime();
    if (!levels) {
        rt.log().info(levelName(clv) + ": no level file is loaded");
        return;
    }
    LevelText level = buildLevelText(*levels, clv);
    if (!level.text) {
        rt.log().info(level.problem);
        return;
    }
    sw::GameObject* panel = rt.find("gamePanel");
    if (panel == nullptr) {
        rt.log().info(levelName(clv) + ": no \"gamePanel\" to build it on");
        return;
    }
    panel->sendMessage("levelDataCallBack", *level.text);
}

}  // namespace LevelData
