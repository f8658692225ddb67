#pragma once

#include <string_view>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "screens/fade.h"

// The main menu: start, rate, and the music and sound-effect mute toggles (ticked = off).
class PanelMain : public FadingScreen<PanelMain> {
  public:
    sw::Weak<sw::Text> btnStart;  // labels; not used by the code
    sw::Weak<sw::Text> btnReview;
    sw::Weak<sw::Toggle> toggleMusic;  // "ToggleMusic"
    sw::Weak<sw::Toggle> toggleSFX;    // "ToggleSfx"

    void start() override;
    void onKey(std::string_view key) override;

    // Both buttons call it with their own object.
    void OnClick(sw::GameObject& g);
    // Both toggles call it with themselves whenever their value changes.
    void OnToggle(sw::Toggle& toggle);
};
