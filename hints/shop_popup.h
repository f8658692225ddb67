#pragma once

#include <string_view>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"

// The popup that opens when a hint is asked for and none is left: a rewarded video for hints, a
// close button, and the free-hint countdown while one is running. Its root carries an Animator
// whose "Close" trigger plays the closing animation; the popup goes 1 second of game time after
// the close button is pressed.
class ShopPopup : public sw::ComponentOf<ShopPopup> {
  public:
    static constexpr double closeDelay = 1;
    // Saved once the popup has said what a hint does ("lb_lesson"), so it says it only once.
    static constexpr const char* lessonKey = "lessonHint";
    static constexpr float lessonRoom = 26;  // how far the offer moves down for that line

    // Found in the popup's own tree when it wakes (a copy must not point into its template).
    sw::Weak<sw::Button> videoButton;

    void awake() override;
    void update() override;
    // Escape (a phone's back key) closes the popup rather than the screen beneath it.
    void onKey(std::string_view key) override;

    // One step of the closing animation: 1 fully shown, 0 gone.
    void closeStep(float shown);

    void OnVideoRewardClick();
    void OnCloseButtonClick();
    sw::Routine DestroyWithDelay();

  private:
    bool closing_ = false;
    float backdropAlpha_ = -1;
};
