/*
 * Turns the JSON level file into the flat text from which the puzzle screen builds a board. start
 * launches ReadData, which fetches the file and hands it to store; parseLevels checks it once and
 * notes where each level lies. GetLevelData later has buildLevelText read a single level again,
 * and passes the result to the LevelTextReceiver on "gamePanel". Parsing failures come back as a
 * problem string beside an empty result, and the LevelData methods log them.
 */
#include "core/level_data.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "engine/files.h"
#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace LevelData {

// The level file, checked to be JSON when it is read. Only the top array and its levels are
// recorded then; a level's own values are read again from its text when it is asked for, which
// keeps start-up to one pass over the file.
struct Levels {
    // The recorded values are looked up in this text, so it must stay unchanged once they have
    // been read.
    std::string text;
    std::vector<sw::JsonValue> values;   // the top array, then each level
    std::vector<std::uint32_t> levelAt;  // the value index of each level
};

namespace {

using Value = sw::JsonValue;

// A value must be paired with the text it was read from: those in Levels with levels.text, those
// buildLevelText reads with its own `source`.
std::string_view sourceOf(std::string_view text, const Value& value) {
    return sw::jsonSource(text, value);
}

// A decimal integer as the level file may write it: an optional minus and digits.
bool isDecimalInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    // Tested after the minus is removed, so both "" and "-" are refused. Size is not checked: a
    // digit string of any length passes.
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
        // The source of a string includes its quotes, so the four characters "12" in quotes give
        // 12. Escapes are not decoded; a backslash fails the digit test below.
        text = text.substr(1, text.size() - 2);
    } else if (item.kind != Value::Kind::Number) {
        return std::nullopt;
    }
    if (!isDecimalInteger(text)) {
        return std::nullopt;
    }
    return text;
}

// Widened before adding 1 because buildLevelText names the level before checking its range, and
// the largest 32-bit index would overflow. Index 0 reads "Level 1 (index 0)".
std::string levelName(std::int32_t clv) {
    return "Level " + std::to_string(static_cast<long long>(clv) + 1) + " (index " +
           std::to_string(clv) + ")";
}

}  // namespace

ParsedLevels parseLevels(std::string_view text) {
    auto levels = std::make_shared<Levels>();
    levels->text.assign(text);
    if (levels->text.size() > kMaxLevelFileBytes) {
        return {nullptr,
                "the level file is larger than " + std::to_string(kMaxLevelFileBytes) + " bytes"};
    }
    // A result here is the byte where reading stopped; none means the whole text is valid. The
    // last argument limits what is recorded to the top array and its levels.
    if (const std::optional<std::size_t> stop = sw::readJsonText(levels->text, levels->values, 1)) {
        return {nullptr, "the level file is not valid JSON (byte " + std::to_string(*stop) + ")"};
    }
    const Value& top = levels->values.front();
    if (top.kind != Value::Kind::Array) {
        return {nullptr, "the level file is not a JSON array"};
    }
    levels->levelAt.reserve(top.count);
    // A span counts a value and what is recorded beneath it, so adding it steps to the next
    // sibling. With three levels, top.span is 4 and the loop records 1, 2 and 3.
    for (std::uint32_t i = 1; i < top.span; i += levels->values[i].span) {
        levels->levelAt.push_back(i);
    }
    return {std::move(levels), {}};
}

std::int32_t levelCount(const Levels& levels) {
    return static_cast<std::int32_t>(levels.levelAt.size());
}

// Writes each integer followed by "_" and puts "%" between the three parts. Both
// [[1,0,0,2,40,0],[1,2],[1,2]] and the same level with its nodes grouped as [[1,0,0],[2,40,0]]
// give "1_0_0_2_40_0_%1_2_%1_2_".
LevelText buildLevelText(const Levels& levels, std::int32_t clv) {
    const std::string name = levelName(clv);
    if (clv < 0 || clv >= levelCount(levels)) {
        return {std::nullopt, name + ": not in the level file, which holds " +
                                  std::to_string(levelCount(levels)) + " levels"};
    }
    const std::string_view source =
        sourceOf(levels.text, levels.values[levels.levelAt[static_cast<std::size_t>(clv)]]);
    std::vector<Value> values;
    if (sw::readJsonText(source, values) || values.empty()) {
        return {std::nullopt, name + ": cannot be read"};  // the file was checked when read
    }
    const std::uint32_t levelIndex = 0;
    const Value& level = values[levelIndex];
    if (level.kind != Value::Kind::Array) {
        return {std::nullopt, name + ": not an array of three parts"};
    }
    // This also keeps k within parts[3] below. Fewer parts are accepted and leave the rest empty:
    // [[1,0,0]] gives "1_0_0_%%".
    if (level.count > 3) {
        return {std::nullopt, name + ": " + std::to_string(level.count) + " parts instead of 3"};
    }
    std::string parts[3];
    std::uint32_t k = 0;
    // Stepping by span skips what a part contains. In [[1,2],[3]] the parts are at 1 and 4, and
    // the level's span is 6.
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
                    // Grouping goes one array deep; a further array inside has no scalar text, so
                    // the level is refused.
                    if (!append(values[j])) {
                        return {std::nullopt, name + ": part " + std::to_string(k + 1) + " holds " +
                                                  sw::clipForLog(sourceOf(source, values[j])) +
                                                  ", which is not an integer"};
                    }
                }
            } else if (!append(item)) {
                return {std::nullopt, name + ": part " + std::to_string(k + 1) + " holds " +
                                          sw::clipForLog(sourceOf(source, item)) +
                                          ", which is not an integer"};
            }
        }
    }
    const auto entries = [](const std::string& part) {
        // Each integer was written with one "_" after it and contains none itself, so this counts
        // integers. The divisions below round down: seven integers in the first part count as two
        // nodes.
        return static_cast<std::uint32_t>(std::count(part.begin(), part.end(), '_'));
    };
    if (entries(parts[0]) / 3 > kMaxNodes) {
        return {std::nullopt, name + ": more than " + std::to_string(kMaxNodes) + " nodes"};
    }
    if (entries(parts[1]) / 2 > kMaxLinks) {
        return {std::nullopt, name + ": more than " + std::to_string(kMaxLinks) + " links"};
    }
    return {parts[0] + "%" + parts[1] + "%" + parts[2], {}};
}

void LevelData::start() {
    runtime().startRoutine(*this, ReadData());
    runtime().markPersistent(gameObject());
}

void LevelData::store(std::string_view text) {
    ParsedLevels parsed = parseLevels(text);
    if (!parsed.levels) {
        // The levels already held, if any, stay in use when the new text is refused.
        runtime().log().error("Cannot parse game data: " + parsed.problem);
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
        // The request and the reference to it live in the routine's frame, which lasts across the
        // wait.
        co_await sw::waitUntil([&request] { return request->done; });
        rt.log().info(sw::clipForLog(request->body));
        store(request->body);
    } else if (std::string why; std::optional<std::string> text =
                                    sw::Files::readBounded(path, kMaxLevelFileBytes, why)) {
        // Read at once, before the routine first waits, so that a puzzle screen starting in
        // the same frame finds its level.
        store(*text);
    } else {
        // `why` was declared in the condition above and is still in scope here, holding the reason
        // readBounded gave.
        rt.log().error("Cannot load game data!");
        rt.log().error("Level file " + path + ": " + why);
    }
    // Set after failure as well, so it means that reading has ended; whether there are levels is
    // told by `levels`.
    finishedReading_ = true;
}

void LevelData::GetLevelData(std::int32_t clv) {
    sw::Runtime& rt = runtime();
    if (!levels) {
        rt.log().error(levelName(clv) + ": no level file is loaded");
        return;
    }
    // Built before the panel is looked up, so a bad level is logged as an error even when there is
    // no panel to show it.
    LevelText level = buildLevelText(*levels, clv);
    if (!level.text) {
        rt.log().error(level.problem);
        return;
    }
    sw::GameObject* panel = rt.find("gamePanel");
    if (panel == nullptr) {
        rt.log().info(levelName(clv) + ": no \"gamePanel\" to build it on");
        return;
    }
    // Found by the receiver interface, which spares this code from knowing the puzzle screen's
    // class. A panel without one is passed over silently.
    if (LevelTextReceiver* receiver = panel->getComponent<LevelTextReceiver>()) {
        receiver->levelDataCallBack(*level.text);
    }
}

}  // namespace LevelData
