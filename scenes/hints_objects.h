#pragma once

namespace sw {
class GameObject;
class Runtime;
}  // namespace sw

// The hints' persistent object: TarnelGameSettings with the shop popup template "ShopPopup".
void placeHintsObjects(sw::Runtime& runtime);

// The hints' pieces of the puzzle screen: the step badges of the dot template, the hint button's
// count, the countdown label "lb_notip" and the sliding tip panel; and the puzzle screen's hooks
// into them.
void buildTipPanelPieces(sw::Runtime& runtime, sw::GameObject& canvas);
