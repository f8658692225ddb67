#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sw {
class Runtime;
}

// The named packs the levels come in, one to a page of the level menu: assets/packs.json,
//   {"packs": [{"name": "Flags and Shapes", "first": 1, "last": 25}, ...]}
// with levels counted from 1 as the player counts them.
namespace LevelPacks {

struct Pack {
    std::string name;
    std::int32_t first = 1;  // the first and last level of the pack, from 1
    std::int32_t last = 1;
};

// The packs of a packs file for a game of `totalLevels` levels, or why there are none: the packs
// must follow one another from level 1 to the last, each with a name.
struct ParsedPacks {
    std::vector<Pack> packs;
    std::string problem;  // empty when the packs were read
};
ParsedPacks parsePacks(std::string_view text, std::int32_t totalLevels);

// The packs of the assets folder's packs file; none (with one log line) when it is missing or
// cannot be read, and the menu then names its pages by their levels alone.
std::vector<Pack> readPacks(sw::Runtime& runtime, std::int32_t totalLevels);

// The pack that holds a level (from 1), or none.
const Pack* packOf(const std::vector<Pack>& packs, std::int32_t level);

// "26–50": a pack's or a page's levels as the player counts them.
std::string rangeText(std::int32_t first, std::int32_t last);

}  // namespace LevelPacks
