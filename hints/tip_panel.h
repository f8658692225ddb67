#pragma once

#include <cstdint>
#include <string_view>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"

// The hints of the puzzle screen: the reveal of the next steps of the level's answer path on the
// dots, the five-minute countdown to a free hint while none is left, and a panel with yes and no
// that slides in from above and locks the board while it is shown.
class TipPanel : public sw::ComponentOf<TipPanel> {
  public:
    static constexpr std::int32_t tipsToShow = 3;
    // Seconds from the start of the countdown to the free hint.
    static constexpr std::int64_t freeTipInterval = 300;
    // World heights of the panel when shown and when hidden above the screen.
    static constexpr float shownHeight = 550;
    static constexpr float hiddenHeight = 2500;

    bool canTick = true;
    std::int32_t n = 0;  // sixtieths of a second since the countdown's last pass
    static constexpr double kBeatSeconds = 21.0 / 60.0;
    bool isShowed = false;
    bool canShow = true;
    sw::Weak<sw::Text> lb_notip;
    sw::Weak<sw::Button> btnYes;
    sw::Weak<sw::Button> btnNo;

    // The index of the next answer entry to reveal, one for the whole game.
    static std::int32_t& nextTipToShow();
    static void Reset();

    void start() override;
    void update() override;
    bool receive(std::string_view method, const sw::Value& arg) override;

    void showTipPanel();
    void yesHandler();
    void noHandler();
    void showTip();
    void showOrHideTipPanel();
    void checkUI();
    void OnShowCompleted();
    void OnHideCompleted();

  private:
    void tick();
    // Wakes a window that sleeps between frames in time for the countdown's next pass.
    sw::Routine keepBeat();
    void openShop();
};
