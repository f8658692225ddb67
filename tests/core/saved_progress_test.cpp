// Saved progress read into the game's ranges: each mended number is logged and written back.
#include <gtest/gtest.h>

#include <limits>

#include "core/game_data.h"
#include "engine/runtime.h"

namespace {

// Feeds stored numbers inside and outside the game's ranges through GameData and checks what the
// record and the store hold afterwards. Each case or test starts with a new runtime, writes
// preferences, then calls the load that reads them: loadProgress for levels, scores and flags,
// resetData for hints, takeMergedProgress for progress that arrives later. A table row gives a
// key, the number stored and the number expected after loading.
struct Mended {
    const char* key;
    int stored;
    int read;
};

TEST(SavedProgress, NumbersOutsideTheGamesRangesAreReadIntoThemAndSaid) {
    constexpr int big = std::numeric_limits<int>::max();
    constexpr int small = std::numeric_limits<int>::min();
    // The rows fix the ranges: passed level 0 to 259, stars 0 to 3, score 0 to 120, flags 0 or 1.
    // The last three rows sit on the upper limits and must pass unchanged, without an error line.
    const Mended cases[] = {
        {"levelPassed", big, 259},
        {"levelPassed", -1, 0},
        {"levelStar_0", big, 3},
        {"levelStar_4", -2, 0},
        {"levelScore_0", big, 120},
        {"levelScore_9", small, 0},
        {"sound", 7, 1},
        {"sfx", -7, 0},
        {"levelPassed", 259, 259},
        {"levelStar_3", 3, 3},
        {"levelScore_2", 120, 120},
    };
    for (const Mended& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        sw::Runtime runtime;
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.prefs().setInt(c.key, c.stored);
        GameData& data = GameData::getInstance();
        data.loadProgress();
        EXPECT_EQ(runtime.prefs().getInt(c.key), c.read) << "written back in range";
        const bool mended = c.read != c.stored;
        int errors = 0;
        for (const auto& line : runtime.log().captured()) {
            // The comparison adds 1 for an error line and 0 for any other.
            errors += line.level == sw::LogLevel::Error;
        }
        EXPECT_EQ(errors, mended ? 1 : 0);
        EXPECT_GE(data.bestScore, 0);
        // 260 levels at 120 points each make 31200, the highest total possible.
        EXPECT_LE(data.bestScore, 260 * 120);
        for (const int stars : data.lvStar) {
            EXPECT_TRUE(stars >= 0 && stars <= 3);
        }
    }
}

TEST(SavedProgress, TheTotalOfHugeScoresDoesNotOverflow) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    for (int i = 0; i < GameData::totalLevel; ++i) {
        // Two such scores would already overflow an int, so each must be limited to 120 before it
        // is added.
        runtime.prefs().setInt("levelScore_" + std::to_string(i), std::numeric_limits<int>::max());
    }
    EXPECT_EQ(GameData::getInstance().totalScore(), 260 * 120);
}

TEST(SavedProgress, TheHintCountIsReadWithinItsRange) {
    // Below zero becomes 0, 3 stays as it is, and 1 << 30 is cut to 9999.
    for (const auto& [stored, read] :
         {std::pair{-5, 0}, std::pair{3, 3}, std::pair{1 << 30, 9999}}) {
        sw::Runtime runtime;
        runtime.log().setEchoToStderr(false);
        runtime.prefs().setInt("tipRemain", stored);
        GameData::getInstance().resetData();
        EXPECT_EQ(GameData::getInstance().tipRemain, read) << stored;
    }
}

// A save read only after the start: the progress merged into the store is taken up by the
// record the menus read, and none of this run's own progress is lost.
TEST(SavedProgress, ProgressMergedInLateIsTakenUp) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    GameData& data = GameData::getInstance();
    data.takeMergedProgress();
    EXPECT_TRUE(data.lvStar.empty()) << "nothing before the progress is loaded";
    data.loadProgress();
    // Set only in the record, not in the store, so the merge has to compare the two: 150 replaces
    // 6 below, but a later 2 does not replace 150.
    data.levelPassed = 6;  // this run's wins
    runtime.prefs().setInt("levelStar_3", 3);
    runtime.prefs().setInt("levelScore_3", 118);
    runtime.prefs().setInt("levelPassed", 150);
    data.takeMergedProgress();
    EXPECT_EQ(data.levelPassed, 150);
    EXPECT_EQ(data.lvStar[3], 3);
    // The total is worked out again from the store, where level 3's 118 is the only score.
    EXPECT_EQ(data.bestScore, 118);
    runtime.prefs().setInt("levelPassed", 2);
    data.takeMergedProgress();
    EXPECT_EQ(data.levelPassed, 150) << "never lowered";
}

}  // namespace
