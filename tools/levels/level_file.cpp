/*
 * Reads level files into flat lists of number texts with their shape faults, and writes levels
 * back out as JSON. Reading goes from bounded file text through a depth check and the JSON parser
 * to one flattened record per level. Text that cannot be read or parsed ends as a ReadFailure,
 * while valid JSON of the wrong shape still gives a FlatFile that records what was wrong. Numbers
 * stay as text so that later checks can see how they were written, and they are converted only on
 * request. Writing formats the levels first and then replaces the target through a temporary file.
 */
#include "levels/level_file.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/level_limits.h"
#include "engine/files.h"

namespace strokewise::levels {

using nlohmann::json;

std::string describe(const Fault& fault) {
    if (fault.level == 0) {
        return "file: " + fault.message;
    }
    return "level " + std::to_string(fault.level) + ": " + fault.message;
}

namespace {

// A level file is arrays three deep at most; anything far deeper is refused before parsing so a
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Counts open brackets in one pass without recursion, so its own stack use does not grow with the
// input. The 64th open level passes and the 65th is refused. A surplus closing bracket takes the
// count below zero, but the parser fails at that bracket and never reaches any nesting behind it.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxDepth) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Checks spelling only: "-5" and "007" pass, while "", "-" and "+5" do not. Size is left to
// fitsInt32.
bool isDecimalInteger(std::string_view text) {
    std::size_t start = (!text.empty() && text.front() == '-') ? 1 : 0;
    if (text.size() == start) {
        return false;
    }
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

bool fitsInt32(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both conditions matter: the error code catches overflow, as with 2147483648, and the end
    // check catches text left over after the digits.
    return error == std::errc() && end == text.data() + text.size();
}

// Called from scalar once numbers and strings have been dealt with, so neither needs a name here.
std::string typeName(const json& value) {
    if (value.is_null()) {
        return "null";
    }
    if (value.is_boolean()) {
        return value.get<bool>() ? "true" : "false";
    }
    if (value.is_object()) {
        return "an object";
    }
    return "an array";
}

// Fills one part of a FlatLevel at a time. It keeps a reference to the level, which must outlive
// it, and stamps each fault with the level's number.
class Flattener {
  public:
    Flattener(FlatLevel& level, int number) : level_(level), number_(number) {}

    void flattenPart(const json& part, int k) {
        // Set before any value is looked at, because fault() clears it and nothing later in this
        // part may set it again.
        level_.usable[k] = true;
        if (!part.is_array()) {
            fault(k, Rule::PartNotArray, "the " + std::string(kPartNames[k]) + " is not an array");
            return;
        }
        // The position counts outer elements from 1, so for [[1,0,0],["x",3,0]] the message names
        // element 2, the whole triple. Scanning goes on after a fault so that one run reports them
        // all.
        int position = 0;
        for (const json& element : part) {
            ++position;
            if (element.is_array()) {
                for (const json& item : element) {
                    if (item.is_array()) {
                        fault(k, Rule::NestedTooDeep,
                              std::string(kPartNames[k]) + " element " + std::to_string(position) +
                                  " holds an array inside an array");
                        continue;
                    }
                    scalar(item, k, position);
                }
            } else {
                scalar(element, k, position);
            }
        }
    }

  private:
    void scalar(const json& value, int k, int position) {
        std::string where = std::string(kPartNames[k]) + " element " + std::to_string(position);
        std::string text;
        // The parser stores a non-negative integer as unsigned, so a value such as 3000000000
        // keeps its digits here and is refused below as out of range. A number written 1.0 is a
        // float and is refused even though it is whole.
        if (value.is_number_integer()) {
            // Covers signed and unsigned integers; the game reads every value as 32-bit signed.
            text = value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                              : std::to_string(value.get<std::int64_t>());
        } else if (value.is_number_float()) {
            fault(k, Rule::NotAnInteger,
                  where + " holds " + value.dump() + ", which is not a decimal integer");
            return;
        } else if (value.is_string()) {
            // The string is kept as written, so "07" stays distinct from 7 and isPlainNumber can
            // still tell them apart.
            text = value.get<std::string>();
            if (!isDecimalInteger(text)) {
                fault(k, Rule::NotAnInteger,
                      where + " holds \"" + text + "\", which is not a decimal integer");
                return;
            }
        } else {
            fault(k, Rule::NotANumber, where + " holds " + typeName(value) + ", not a number");
            return;
        }
        if (!fitsInt32(text)) {
            fault(k, Rule::OutOfRange,
                  where + " holds " + text + ", which does not fit in 32 bits");
            return;
        }
        // A refused value leaves no gap in the list, so the values after it move up. That is why a
        // part with a fault is unusable as a whole.
        level_.parts[k].push_back(std::move(text));
    }

    void fault(int k, Rule rule, std::string message) {
        level_.usable[k] = false;
        level_.partFaults[k].push_back({number_, rule, std::move(message)});
    }

    FlatLevel& level_;
    int number_;
};

FlatLevel flattenLevel(const json& value, int number) {
    FlatLevel level;
    if (!value.is_array()) {
        level.faults.push_back({number, Rule::LevelNotArray, "the level is not an array"});
        return level;
    }
    level.isArray = true;
    level.partCount = value.size();
    // A wrong count is recorded but does not stop the work: the parts that exist, up to three, are
    // still flattened. A part that is absent stays empty and unusable, and extra parts are not
    // examined.
    if (level.partCount != kPartCount) {
        level.faults.push_back({number, Rule::PartCount,
                                "the level has " + std::to_string(level.partCount) +
                                    " parts; it needs exactly 3 (node list, link list, answer "
                                    "path)"});
    }
    Flattener flattener(level, number);
    for (std::size_t k = 0; k < kPartCount && k < level.partCount; ++k) {
        flattener.flattenPart(value[k], static_cast<int>(k));
    }
    return level;
}

}  // namespace

ReadResult parseLevelText(std::string_view text) {
    // This has to come before json::parse, since it limits the depth of what the parser and the
    // resulting document have to handle.
    if (nestsTooDeep(text)) {
        return ReadFailure{"the file nests arrays more than " + std::to_string(kMaxDepth) +
                           " deep; it is not a level file"};
    }
    json document;
    try {
        document = json::parse(text.begin(), text.end());
    } catch (const json::exception& error) {
        return ReadFailure{std::string("not valid JSON: ") + error.what()};
    }
    FlatFile file;
    // Valid JSON that is not an array is not a ReadFailure; the caller sees topIsArray still false
    // and an empty level list.
    if (!document.is_array()) {
        return file;
    }
    file.topIsArray = true;
    file.levels.reserve(document.size());
    int number = 0;
    for (const json& level : document) {
        // Numbering starts at 1 because describe() takes level 0 to mean the file itself.
        file.levels.push_back(flattenLevel(level, ++number));
    }
    return file;
}

ReadResult readLevelFile(const std::string& path) {
    // The game's own reader: a regular file only (never a FIFO or a device, which could block or
    // never end), of at most the size the game reads.
    std::string why;
    std::optional<std::string> text =
        sw::Files::readBounded(path, LevelData::kMaxLevelFileBytes, why);
    if (!text) {
        return ReadFailure{"cannot open " + path + ": " + why};
    }
    ReadResult result = parseLevelText(*text);
    // The failure is edited in place inside the variant to put the path in front; a successful
    // result passes through unchanged.
    if (auto* failure = std::get_if<ReadFailure>(&result)) {
        failure->message = path + ": " + failure->message;
    }
    return result;
}

// Two dots, one bar and a path come out as [[[1,0,0],[2,3,0]],[[1,2]],[1,2]]. Empty lists still
// give three parts, [[],[],[]]. Nothing is checked, so the values are written as they stand.
std::string formatLevel(const Level& level) {
    std::string out = "[[";
    for (std::size_t i = 0; i < level.nodes.size(); ++i) {
        const Node& node = level.nodes[i];
        out += i ? ",[" : "[";
        out += std::to_string(node.index);
        out += ',';
        out += std::to_string(node.x);
        out += ',';
        out += std::to_string(node.y);
        out += ']';
    }
    out += "],[";
    for (std::size_t i = 0; i < level.links.size(); ++i) {
        out += i ? ",[" : "[";
        out += std::to_string(level.links[i].a);
        out += ',';
        out += std::to_string(level.links[i].b);
        out += ']';
    }
    out += "],[";
    for (std::size_t i = 0; i < level.path.size(); ++i) {
        if (i) {
            out += ',';
        }
        out += std::to_string(level.path[i]);
    }
    out += "]]";
    return out;
}

std::string formatLevels(const std::vector<Level>& levels) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        out += formatLevel(levels[i]);
        // The last level gets no comma, since JSON does not allow a trailing one.
        out += (i + 1 < levels.size()) ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

std::optional<std::string> writeTextFile(const std::string& path, std::string_view text) {
    // The temporary file sits in the same directory because a rename can replace a file in one
    // step only within one file system. The name is fixed, so two writers of the same path would
    // share it.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            return "cannot write " + temporary;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing pushes buffered text out so that a write error, such as a full disk, shows in
        // the stream state tested next. The enclosing block then closes the stream before the
        // rename.
        out.flush();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return "cannot write " + temporary;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        // A second error code keeps a failed cleanup from throwing or replacing the rename error
        // that is about to be reported.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "cannot replace " + path + ": " + error.message();
    }
    return std::nullopt;
}

// The conversion result is not checked: text that is no number, or does not fit an int, gives 0,
// which looks like a real zero. Texts stored in FlatLevel::parts have already passed fitsInt32.
int scalarValue(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool isPlainNumber(std::string_view text) {
    // A lone "0" passes, while "07", "-1" and the empty text do not. Length is not limited, so
    // passing says nothing about fitting an int.
    if (text.empty() || (text.front() == '0' && text.size() > 1)) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace strokewise::levels
