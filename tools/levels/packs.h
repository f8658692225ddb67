#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "levels/fault.h"

namespace strokewise::levels {

// The game's levels come in named packs, one to a page of the level menu: assets/packs.json,
// beside the level file, as {"packs": [{"name": "Flags and Shapes", "first": 1, "last": 25}, ...]}
// with levels numbered as the player numbers them.
struct Pack {
    std::string name;
    int first = 0;
    int last = 0;
};

inline constexpr int kPackSize = 25;
// A name must fit "Name · 34/75 ★" on a 390-px phone's page title.
inline constexpr std::size_t kMaxPackName = 18;

// Reads a pack file's text; on bad JSON or a bad shape, none, with a PackFile fault saying why.
std::optional<std::vector<Pack>> parsePacks(std::string_view text, std::vector<Fault>& faults);

// Reads the pack file at path with the game's bounded reader; none, with a PackFile fault, when
// it cannot be read or parsed.
std::optional<std::vector<Pack>> readPackFile(const std::string& path, std::vector<Fault>& faults);

// The pack file that belongs beside a level file: packs.json in the same folder.
std::string packFileBeside(const std::string& levelFile);

// The rules of the packs for a file of levelCount levels: packs in order, each kPackSize levels
// (the last may be shorter, and not longer), together covering levels 1 to levelCount with no gap
// or overlap, and every name present, unique and at most kMaxPackName characters.
std::vector<Fault> checkPacks(const std::vector<Pack>& packs, int levelCount);

// The pack a level (as the player numbers it) belongs to, by position in the list; none when no
// pack holds it.
std::optional<std::size_t> packOf(const std::vector<Pack>& packs, int number);

// The difficulty the packs climb, from each level's traps (the solver's dead ends: the mean count
// of moves along a stroke that leave a figure nobody can finish), indexed from level 1:
// - each pack's mean is above the one before it;
// - after kTrapsFrom every level has at least one trap;
// - after the kept levels, no level has fewer than half its pack's median.
inline constexpr int kTrapsFrom = 120;
std::vector<Fault> checkClimb(const std::vector<Pack>& packs, const std::vector<double>& traps,
                              std::size_t keptLevels);

}  // namespace strokewise::levels
