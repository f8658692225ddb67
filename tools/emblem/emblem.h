#pragma once

#include <cstdint>
#include <vector>

namespace sw::emblem {

// The game's emblem, the house of five dots drawn in one stroke that the logo scene draws, on a
// rounded tile of the game's background: `size` × `size` pixels of straight (not premultiplied)
// ARGB, transparent outside the tile. Bars and dots keep a visible width at the smallest sizes.
// A maskable emblem (for a phone's home screen, which cuts it to its own shape) fills the whole
// square with the background and keeps the figure within the middle circle that every mask shows.
std::vector<std::uint32_t> drawEmblem(int size, bool maskable = false);

// The sizes desktops look for in the hicolor icon theme.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
// The sizes browsers ask a web app for.
inline constexpr int kWebIconSizes[] = {192, 512};

}  // namespace sw::emblem
