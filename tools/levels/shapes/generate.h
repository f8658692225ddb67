#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "levels/level.h"
#include "levels/validate.h"

namespace strokewise::levels {

struct GeneratedLevel {
    Level level;
    std::string family;
    // What the level shows ("cat", "E", "lighthouse"): the design's title or its family's name.
    std::string name;
};

// How many links level `index` (0-based) of `count` aims for: about 3 at the start, rising to
// about 40 at the end, with a breather every ten levels.
int targetLinks(int index, int count);

// The families pack `pack` (0-based) draws its pictures from, and from no other; empty for the
// packs kept as they shipped.
std::vector<std::string_view> packThemeFamilies(int pack);

// The fewest traps (the solver's dead ends) level `index` (0-based) of `count` is designed with,
// when it is not a kept level: its pack's floor, one more for the pack's last level.
double packTrapFloor(int index, int count);

// Designs `count` levels from the seed: shape families chosen by size, varied (mirrored, bars
// left out or added), mended to one stroke, checked for look on the canvas and kept only when
// unlike every level before. Then every level after the first keptLevels that is a near-copy of
// an earlier one, or whose picture sits off the middle, is designed again: a new figure of the
// same kind that fits its tier by bars and by the solver's dead ends. The first keptLevels are
// designed as they always were, so the shipped ones stay exactly as players know them. The same
// seed always gives the same levels. Fewer than count come back only if the families run out of
// new shapes. With `designed` at or above zero only the first that many are designed, sized and
// judged as in the whole game, so a pack can be tried without designing the ones after it.
std::vector<GeneratedLevel> generateLevels(std::uint64_t seed, int count,
                                           int keptLevels = static_cast<int>(kKeptLevels),
                                           int designed = -1);

}  // namespace strokewise::levels
