#pragma once

#include <cstdint>
#include <string_view>

#include "engine/object.h"

// The level-complete panel on "PanelWin": slides in with the star picture of the win, and slides
// away again on continue or retry, after which "Game" is loaded on the next or the same level.
class WinPanel : public sw::ComponentOf<WinPanel> {
  public:
    bool isShowed = false;
    bool canShow = true;  // false while a slide runs: requests are dropped

    void showHidePanel(std::int32_t nStarGet);
    void OnContinueEventHandler();
    void OnRetryEventHandler();
    void OnShowCompleted();
    void OnHideCompleted();

    bool receive(std::string_view method, const sw::Value& arg) override;
};

// A star picture "star<n>": its pieces (every image below it) are drawn while the picture's own
// image is enabled, so enabling that one image shows the whole picture.
class StarPicture : public sw::ComponentOf<StarPicture> {
  public:
    void awake() override { follow(); }
    void update() override { follow(); }

  private:
    void follow();
};
