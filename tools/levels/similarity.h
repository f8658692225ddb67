#pragma once

#include <optional>
#include <string>

#include "levels/budget.h"
#include "levels/level.h"

namespace strokewise::levels {

// Equal for two levels that draw the same picture up to moving, uniform scaling, mirroring and
// quarter turns, whatever the numbering of their dots.
std::string shapeKey(const Level& level);

// Equal for two levels whose dots and bars connect the same way (the same puzzle to solve), as far
// as colour refinement can tell; differently connected figures almost never share a key. Two
// figures of the same graph always share it, so levels with distinct keys never repeat a graph.
std::string structureKey(const Level& level);

// True when the two figures are the same graph once the dots of one are renumbered: some
// one-to-one map of dots carries every pair of dots to a pair joined by as many bars (the ends of a
// bar are unordered, as in play). Exact, unlike structureKey; meant for figures sharing that key.
bool sameGraph(const Level& a, const Level& b);
// The same test within a budget: none when the budget ran out before the answer.
std::optional<bool> sameGraph(const Level& a, const Level& b, Budget& budget);

// The dots of a level moved so that the lowest x and y are 0, as text: equal for two levels whose
// dots the player sees in the same places.
std::string dotsKey(const Level& level);

// For two levels on the same dots (equal dotsKey), how many bars one has and the other lacks.
int barsDiffering(const Level& a, const Level& b);

// A level repeats another as the player sees it when it has the same dots and its bars differ from
// the other's in at most a tenth of them (of the larger count): one bar added, dropped or moved.
inline constexpr int kNearCopyPercent = 10;
bool isNearCopy(const Level& a, const Level& b);

}  // namespace strokewise::levels
