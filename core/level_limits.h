#pragma once

#include <cstddef>
#include <cstdint>

namespace LevelData {

// What the game reads of a level file; the level tool keeps to the same limits, so a file it
// passes is one the game reads whole.

// The largest level file read (the shipped one is under 100 KiB).
inline constexpr std::size_t kMaxLevelFileBytes = 16u << 20;
// Far above the largest shipped board (27 dots, 43 bars), far below what would stall a frame.
inline constexpr std::uint32_t kMaxNodes = 1000;
inline constexpr std::uint32_t kMaxLinks = 2000;

}  // namespace LevelData
