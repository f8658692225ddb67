#pragma once

#include <string>

#include "levels/level.h"

namespace strokewise::levels {

// Equal for two levels that draw the same picture up to moving, uniform scaling, mirroring and
// quarter turns, whatever the numbering of their dots.
std::string shapeKey(const Level& level);

// Equal for two levels whose dots and bars connect the same way (the same puzzle to solve), as far
// as colour refinement can tell; differently connected figures almost never share a key.
std::string structureKey(const Level& level);

}  // namespace strokewise::levels
