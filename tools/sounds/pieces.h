#pragma once

#include <vector>

// The three clips the game plays: "bgmusic", "click" and "win". Each returns mono samples at
// kSampleRate, already at its final level.
namespace sw::sounds {

// A 30-second loop in F major that wraps without a seam: its last sample runs on into its first.
std::vector<double> renderBackgroundMusic();

// A soft tap for buttons, about 60 ms.
std::vector<double> renderClick();

// A bright rising chime for a completed level, about 1.4 s.
std::vector<double> renderWin();

}  // namespace sw::sounds
