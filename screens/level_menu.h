#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/level_packs.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "screens/fade.h"

// Level selection: 25 level buttons to a page on pages that slide sideways, page dots, the total
// score, and the way into a level or back to the main menu. The view is built at start from two
// templates placed in the scene.
class LevelMenu : public FadingScreen<LevelMenu> {
  public:
    sw::Weak<sw::GameObject> listItemg;    // not used
    sw::Weak<sw::GameObject> levelButton;  // template; its parent is the first page container
    sw::Weak<sw::GameObject> dot;          // template of a page dot
    std::int32_t page = 0;
    std::int32_t pages = 1;
    std::int32_t perpage = 25;
    std::vector<sw::Weak<sw::GameObject>> gContainer;
    std::vector<sw::Weak<sw::GameObject>> pageDots;
    std::int32_t gap = 140;
    bool canmove = true;

    // The look of an open level's button, and of the newest one, set in the scene; the template
    // itself looks locked.
    std::optional<sw::Color> openButtonColor;
    std::optional<sw::Color> newestLevelOutline;

    // Template of a page's header, above its buttons: the pack's name ("packName"), its levels
    // ("packRange") and the stars won of all it holds ("packStars"). Set in the scene; the
    // headers slide with their pages.
    sw::Weak<sw::GameObject> pageHeader;
    // The line that says what opens a locked level when its button is pressed.
    sw::Weak<sw::GameObject> lockedNote;
    float lockedNoteSeconds = 2.5f;  // how long the line stays before it fades
    float shakeSeconds = 0.4f;       // a locked button's shake
    float shakeDegrees = 9;          // how far it swings either way
    // The packs, read from the assets at start.
    std::vector<LevelPacks::Pack> packs;
    std::vector<sw::Weak<sw::GameObject>> headers;

    void start() override;
    void update() override;
    void onKey(std::string_view key) override;

    void clickLevel(sw::GameObject& tbtn);
    // A locked level's button: it shakes and the note says what opens it.
    void clickLockedLevel(sw::GameObject& tbtn);
    // What the note says for a locked level (from 1) with `levelPassed` levels won.
    static std::string lockedText(std::int32_t level, std::int32_t levelPassed);
    void continueLevel();
    void backMain();
    void GoLeft();
    void GoRight();
    void clickDot(sw::GameObject& tdot);
    void dotclicked();
    void setpageDot();
    void loadGameScene();
    void loadMainScene();

  private:
    void initView();
    void makePageDots();
    void makePageContainers();
    void makeLevelButtons();
    void makePageHeaders();
    void layOutPages();
    void moveToPage();
    // The content holder that slides: the parent of the first page container.
    sw::GameObject* contentHolder() const;

    sw::Weak<sw::GameObject> shaking_;
    double shakeAt_ = -1;
    double noteAt_ = -1;
};
