#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "levels/level.h"

namespace strokewise::levels {

struct GeneratedLevel {
    Level level;
    std::string family;
};

// How many links level `index` (0-based) of `count` aims for: about 3 at the start, rising to
// about 40 at the end, with a breather every ten levels.
int targetLinks(int index, int count);

// Designs `count` levels from the seed: shape families chosen by size, varied (mirrored, bars
// left out or added), mended to one stroke, checked for look on the canvas and kept only when
// unlike every level before. The same seed always gives the same levels. Fewer than count come
// back only if the families run out of new shapes.
std::vector<GeneratedLevel> generateLevels(std::uint64_t seed, int count);

}  // namespace strokewise::levels
