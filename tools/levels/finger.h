#pragma once

#include <utility>
#include <vector>

#include "levels/fault.h"
#include "levels/level.h"

namespace strokewise::levels {

// What a board needs so that a finger, not a mouse pointer, can draw it on a 390-px phone (where
// the 720-unit canvas is 390 CSS px wide): dots at least 44 CSS px apart (81 canvas units), no two
// bars leaving a dot closer than 25 degrees (a finger sliding out along one must not land on the
// other), and no dot closer than 40 units to a bar it is not on (checkLayout's clearance). The
// board is judged as the puzzle screen lays it out at 9:16, the tightest shape of screen.
inline constexpr double kFingerDotGap = 81.0;
inline constexpr double kFingerAngleDegrees = 25.0;

// A finger drags slowly (a few units a frame) or fast (a long jump between two frames); the
// game's touch rule must walk the same bar either way.
inline constexpr float kSlowDragStep = 4.0f;
inline constexpr float kFastDragStep = 60.0f;

// The bars of a level, as {from, to} node numbers, that a straight drag from one end's centre to
// the other's, slow or fast, does not walk alone under the game's touch rule (core/touch_rule.h),
// with the board laid out as the puzzle screen lays it out.
std::vector<std::pair<int, int>> barsNotDraggable(const Level& level);

// Faults of one level against the finger's rules (its figure has passed checkFigure): dots too
// close, bars too narrow, a bar a straight drag does not walk alone, and a figure that is one
// plain loop (every dot on two bars: nothing to decide, wherever the stroke starts).
std::vector<Fault> checkFinger(const Level& level, int number);

// The same rules without words, for a generator trying many boards.
bool fitsFinger(const Level& level);

// Every dot has exactly two bars (a connected figure of this kind is one ring).
bool isSingleLoop(const Level& level);

}  // namespace strokewise::levels
