#pragma once

#include <cstdint>

#include "engine/object.h"
#include "engine/types.h"
#include "engine/ui.h"
#include "engine/weak.h"

// The hint button's decoration: the number of hints left, a plus label instead when none is left,
// and both labels dimmed while the button cannot be pressed.
class BtnTipController : public sw::ComponentOf<BtnTipController> {
  public:
    static constexpr float inactiveAlpha = 0.4f;

    sw::Weak<sw::Text> hintsText;
    sw::Weak<sw::Text> plusText;
    sw::Weak<sw::Button> button;
    sw::Color hintsColorActive;
    sw::Color hintsColorInactive;
    sw::Color plusColorActive;
    sw::Color plusColorInactive;
    std::int32_t lastTips = -1;

    void start() override;
    void update() override;
    void ActivatePlusText(bool activate);
};
