#pragma once

namespace sw {
class GameObject;
class Runtime;
}  // namespace sw

// The level menu's "btnRanks" (on the menu's panel) and the "RanksPanel" view it opens (on the
// canvas, above the menu; call before the fade mask is made).
void placeRanksView(sw::Runtime& runtime, sw::GameObject& menuPanel, sw::GameObject& canvas);

// The rank pill "lb_rank" under the win panel's card (hidden until a rank arrives).
void placeWinRank(sw::Runtime& runtime, sw::GameObject& winPanel);
