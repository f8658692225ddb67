#pragma once

#include <string>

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

}  // namespace strokewise::levels
