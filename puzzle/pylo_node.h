#pragma once

#include <cstdint>
#include <string_view>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"

// A dot of the board. The player draws by tapping dots; each tap on a dot joined to the head of
// the path walks the link between them.
class PyloNode : public sw::ComponentOf<PyloNode> {
  public:
    // The image of the dot at the head of the path, for the whole board; none before the first
    // tap of an attempt and once that image is gone.
    static sw::Weak<sw::Image>& currentNode();

    std::int32_t state = 0;  // 0 untouched, 1 on the path, 2 head of the path

    // The dot's button also takes a drag: sliding onto a dot walks it as a tap does.
    void awake() override;
    void OnClick();
    void changeState(std::int32_t state_);
    void OnUpdateTween(sw::Color value);

  private:
    void showRing(bool shown);
};
