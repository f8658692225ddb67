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

    // The index of the next answer entry to reveal, one for the whole game. It starts again with
    // each visit of the puzzle screen; a retry keeps it, and the rebuilt board shows the steps
    // revealed so far again, at no cost.
    static std::int32_t& nextTipToShow();
    static void Reset();

    void start() override;
    void update() override;

    void showTipPanel();
    void yesHandler();
    void noHandler();
    void showTip();
    void showOrHideTipPanel();
    void checkUI();
    // The board was built again (a retry): the steps revealed so far get their numbers back.
    void restoreReveal();
    // Every step of the answer already has its number: a hint would show nothing new.
    bool wholeAnswerShown() const;
    void OnShowCompleted();
    void OnHideCompleted();

  private:
    void tick();
    // Wakes a window that sleeps between frames in time for the countdown's next pass.
    sw::Routine keepBeat();
    void openShop();
    // Numbers the answer's steps from `first` up to (not including) `last` on their dots.
    void labelSteps(std::int32_t first, std::int32_t last);
    // The answer entries a hint can reveal: up to the last one that names a dot on the board (the
    // trailing empty entry names none).
    std::int32_t revealableSteps() const;
    void followReveal();
};
