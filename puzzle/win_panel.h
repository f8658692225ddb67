#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/weak.h"

// The level-complete panel on "PanelWin": slides in with the star picture of the win, and slides
// away again on continue or retry, after which "Game" is loaded on the next or the same level.
class WinPanel : public sw::ComponentOf<WinPanel> {
  public:
    bool isShowed = false;
    bool canShow = true;  // false while a slide runs: requests are dropped
    // The dim over the whole window behind the card: it stays put and fades with the slide.
    sw::Weak<sw::GameObject> dim;

    // What the win scored: the seconds left, the level's best after it, and whether it set it.
    struct Result {
        std::int32_t score = 0;
        std::int32_t best = 0;
        bool newBest = false;
    };
    // Fills the score lines ("lb_score", "lb_best"); the puzzle screen calls it before the show.
    void showResult(const Result& result);
    // The headline for a win of that many stars (0 to 3).
    static std::string headlineFor(std::int32_t stars);

    void showHidePanel(std::int32_t nStarGet);
    void OnContinueEventHandler();
    void OnRetryEventHandler();
    void OnShowCompleted();
    void OnHideCompleted();

    void awake() override;
    void update() override;

  private:
    float dimAlpha_ = 0;  // the dim's alpha when the card is fully in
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
