#pragma once

#include <array>
#include <vector>

#include "levels/level.h"

namespace strokewise::levels {

// How a level looks to the eye, for telling pictures apart: its bars drawn at a common scale (the
// longer side of the picture fills a square of kPrintSide cells, centred) and blurred, so that a
// dot moved a little or a bar that wobbles barely changes it, and the same drawing at another size
// gives the same print.
inline constexpr int kPrintSide = 24;
using Print = std::array<float, kPrintSide * kPrintSide>;

Print printOf(const Level& level);

// How alike two prints are, 0 (nothing in common) to 1 (the same drawing): the cosine of the two
// as vectors, the better of the print as it is and mirrored left to right.
double likeness(const Print& a, const Print& b);

// Two levels within kTwinReach of each other look like twins to a player at this likeness or
// above. Measured on the level file before the packs: the near-twins a player noticed (one ring
// of spokes beside another, a lattice with a bar or two moved) scored 0.973 to 0.994, while half
// of all neighbours scored below 0.75 and nine in ten below 0.9.
inline constexpr int kTwinReach = 10;
inline constexpr double kTwinLikeness = 0.93;
// Anywhere in the game, a level this like another is the same design drawn again, whatever its
// size.
inline constexpr double kSameDesignLikeness = 0.97;

}  // namespace strokewise::levels
