#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "levels/fault.h"
#include "levels/level.h"

namespace strokewise::levels {

inline constexpr int kPartCount = 3;
inline constexpr std::array<std::string_view, kPartCount> kPartNames = {"node list", "link list",
                                                                        "answer path"};

// One level's JSON with each part flattened to the texts of its scalars, the way the game's loader
// flattens them ([[1,0,0],[2,3,0]] and [1,0,0,2,3,0] give the same texts). Faults of shape (a
// part that is not an array, arrays nested too deep, a value that is not a decimal integer) are
// collected here; a part with such a fault is marked unusable so later checks leave it alone.
struct FlatLevel {
    bool isArray = false;
    std::size_t partCount = 0;
    std::array<std::vector<std::string>, kPartCount> parts;
    std::array<bool, kPartCount> usable{};
    std::vector<Fault> faults;  // of the level as a whole (not an array, wrong number of parts)
    std::array<std::vector<Fault>, kPartCount> partFaults;
};

struct FlatFile {
    bool topIsArray = false;
    std::vector<FlatLevel> levels;
};

// The file could not be read or is not JSON at all.
struct ReadFailure {
    std::string message;
};

using ReadResult = std::variant<FlatFile, ReadFailure>;

ReadResult parseLevelText(std::string_view text);
ReadResult readLevelFile(const std::string& path);

// Our house format: one level per line, the node list as triples, bare integers.
std::string formatLevel(const Level& level);
std::string formatLevels(const std::vector<Level>& levels);

// Replaces the file in one step (write beside it, then rename) so a failed write never leaves a
// half-written level file behind. Returns a message on failure.
std::optional<std::string> writeTextFile(const std::string& path, std::string_view text);

// Parses the text of a scalar the reader has already accepted as a decimal integer.
int scalarValue(std::string_view text);

// True for a node number written the way the game looks nodes up: digits only, no sign, no
// leading zero.
bool isPlainNumber(std::string_view text);

}  // namespace strokewise::levels
