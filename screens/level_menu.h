#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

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

    void start() override;
    bool receive(std::string_view method, const sw::Value& arg) override;
    void onKey(std::string_view key) override;

    void clickLevel(sw::GameObject& tbtn);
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
    void layOutPages();
    void moveToPage();
    // The content holder that slides: the parent of the first page container.
    sw::GameObject* contentHolder() const;
};
