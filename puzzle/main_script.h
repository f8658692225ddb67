#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/level_data.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "puzzle/level_board.h"
#include "screens/fade.h"

class WinPanel;

// The controller of the puzzle screen, on "gamePanel": builds the board of GameData.cLevel from
// the level loader's level text, runs the 120-second clock, scores the win, and leaves the screen.
class MainScript : public FadingScreen<MainScript>, public LevelData::LevelTextReceiver {
  public:
    using Node = BoardNode;  // one dot of the level text (puzzle/level_board.h)

    std::int32_t timeCount = 120;
    sw::Weak<sw::Text> timeTxt;
    sw::Weak<sw::Canvas> canvas;
    sw::Weak<sw::GameObject> nodeOrigin;
    sw::Weak<sw::GameObject> linkLine;
    std::optional<std::vector<sw::Weak<sw::GameObject>>> nodes;
    std::vector<std::string> lvAnswerData;
    std::vector<std::string> lvLinkData;
    sw::Weak<WinPanel> winpanel;
    // (mask comes with FadingScreen)

    // Shown instead of a board when the level cannot be built; set in the scene.
    sw::Weak<sw::GameObject> noBoardMessage;

    void start() override;
    void onKey(std::string_view key) override;

    void initData();
    void refreshView();
    void levelDataCallBack(const std::string& lvDataOri) override;

    sw::Routine waitAsecond();
    void gameWin();
    void ShowWinPanel(std::int32_t starGet);
    void clearGame();
    void OnRetryClick();
    void buttonHandler(sw::GameObject& control);
    void loadMainScene();
    void loadLevelScene();

    // The stars of a win: links on the board and seconds used.
    static std::int32_t starsFor(std::int32_t links, std::int32_t secondsUsed);

  private:
    sw::Routine waitForLevels();
    void startUp();
    void navigate(const std::string& name);
    void showBoardState();

    bool newBest_ = false;  // the last win raised the level's best score
};
