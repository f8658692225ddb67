#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/weak.h"

class MainScript;

// The record of the player's progress and of the flags of the level on the board. One per
// process (per Runtime), made on first use.
class GameData {
  public:
    static constexpr std::int32_t totalLevel = 260;

    std::int32_t nLink = 0;
    std::int32_t levelPassed = 0;
    std::int32_t cLevel = 0;
    std::int32_t bestScore = 0;
    std::int32_t isSoundOn = 0;  // 1: music off
    std::int32_t isSfxOn = 0;    // 1: effects off
    std::int32_t tipRemain = 0;
    sw::Weak<MainScript> main;  // the puzzle screen now loaded; reads none once it is gone
    bool isWin = false;
    bool isLock = false;
    std::string tickStartTime = "0";
    std::vector<std::int32_t> lvStar;
    bool isfail = false;

    GameData() { lvStar.reserve(totalLevel); }

    static GameData& getInstance();

    // The ranges saved numbers are read into.
    static constexpr std::int32_t maxStars = 3;
    static constexpr std::int32_t maxScore = 120;  // the seconds of the clock
    static constexpr std::int32_t maxTips = 9999;

    // Reads the saved progress: every level's stars and best score, the newest open level and
    // the mute flags. A saved number outside the game's range (a damaged or edited file) is read
    // as the nearest value in range, written back so, and logged as an error.
    void loadProgress();
    // Takes up saved progress that was merged in after loadProgress (a save that could only be
    // read late): stars and the total as saved now, the higher "levelPassed". Nothing before
    // loadProgress has run.
    void takeMergedProgress();
    // The sum of the saved best scores.
    std::int32_t totalScore() const;
    // One saved integer read into [low, high] as loadProgress reads them.
    static std::int32_t savedNumber(const std::string& key, std::int32_t fallback, std::int32_t low,
                                    std::int32_t high);

    // The saved progress never goes down through a write: "levelPassed", "levelStar_<n>" and
    // "levelScore_<n>" are rising keys of the store, with these highest sound values.
    static std::optional<int> progressCeiling(const std::string& key);

    // Fresh flags for a new attempt, and the hint state as saved.
    void resetData();
    // Writes the hint state and asks for everything to reach storage now.
    void saveData();

    // Every field but `main`, as a JSON object.
    std::string toJson() const;
};
