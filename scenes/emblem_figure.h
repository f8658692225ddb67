#pragma once

#include <array>

#include "engine/types.h"

// The game's emblem, a house drawn in one stroke: a square, both diagonals and a roof. The one
// description of the figure, drawn as scene objects by style::makeStrokeFigure and as the icon
// by tools/emblem. Lengths are in units of the square's side, y up, the square's centre at 0.
namespace style::emblem {

// Bottom left, bottom right, top right, top left, the roof's peak.
inline constexpr std::array<sw::Vec2, 5> kDots{
    {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}, {0.0f, 1.1f}}};
// The stroke that draws all eight bars: bar k joins kStroke[k] and kStroke[k + 1].
inline constexpr std::array<int, 9> kStroke{0, 1, 2, 3, 0, 2, 4, 3, 1};

inline constexpr float kBarWidth = 0.075f;
inline constexpr float kDotRadius = 0.1f;
inline constexpr float kDotOutline = 0.035f;  // a ring of the background round each dot
// The box the figure's object gets: the square and the roof with room for the dots.
inline constexpr sw::Vec2 kBox{1.4f, 2.0f};

}  // namespace style::emblem
