// The real program started on a level: a player taps the answer path of level 1, the win panel
// arrives, and the win is on disk after quitting. And a level file that is missing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "tests/e2e/run_game.h"
#include "tests/support/levels.h"

namespace {

using testing_support::answerPath;

using e2e::objectNamed;
using nlohmann::json;

std::string tapsOf(const std::vector<std::string>& path) {
    std::string taps;
    for (const std::string& node : path) {
        taps += "tap node_" + node + "\n";
    }
    return taps;
}

TEST(PuzzleLevel, TheAnswerPathOfLevelOneWinsAndIsStored) {
    const std::vector<std::string> path = answerPath(0);
    ASSERT_GE(path.size(), 2u);
    const std::string script = "frames 2\n" + tapsOf(path) + "wait 1.5\ndump\nquit\n";
    const std::string dataDir = e2e::freshDir("puzzle_level");
    const e2e::GameRun run =
        e2e::runGame({"--headless", "--level", "1", "--data-dir", dataDir}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("info: win\n"), std::string::npos) << run.err;
    const auto dumps = run.dumps();
    ASSERT_EQ(dumps.size(), 1u) << run.out;
    const json dump = json::parse(dumps[0]);
    EXPECT_EQ(dump["scene"], "Game");
    EXPECT_EQ(dump["gameData"]["isWin"], true);
    EXPECT_EQ(dump["gameData"]["nLink"], 0);

    // Won within the first second: the clock still shows 120, so three stars.
    for (int stars = 0; stars <= 3; ++stars) {
        const json* picture = objectNamed(dump, "star" + std::to_string(stars));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ((*picture)["enabled"], stars == 3) << "star" << stars;
    }
    const json* panel = objectNamed(dump, "PanelWin");
    ASSERT_NE(panel, nullptr);
    EXPECT_FLOAT_EQ((*panel)["pos"][1].get<float>(), 640);

    EXPECT_EQ(e2e::storedInt(dataDir, "levelScore_0"), 120);
    EXPECT_EQ(e2e::storedInt(dataDir, "levelStar_0"), 3);
    EXPECT_EQ(e2e::storedInt(dataDir, "levelPassed"), 1);
}

TEST(PuzzleLevel, AStartOnAnEarlierLevelNeverLowersTheUnlockedLevel) {
    const std::string dataDir = e2e::freshDir("puzzle_progress");
    // Win level 1, continue, win level 2: levels up to 3 are open.
    e2e::GameRun run = e2e::runGame({"--headless", "--level", "1", "--data-dir", dataDir},
                                    "frames 2\n" + tapsOf(answerPath(0)) +
                                        "wait 1.2\ntap btnContinue\nwait 2.5\n" +
                                        tapsOf(answerPath(1)) + "wait 0.2\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const json dump = json::parse(run.dumps().at(0));
    EXPECT_EQ(dump["gameData"]["cLevel"], 1);
    EXPECT_EQ(dump["gameData"]["isWin"], true);
    const json* label = objectNamed(dump, "lb_level");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ((*label)["text"], "LEVEL 2");
    ASSERT_EQ(e2e::storedInt(dataDir, "levelPassed"), 2);

    // Straight back to level 1 and win it again: the saved progress was loaded first, so the
    // win does not write 1 over 2.
    run = e2e::runGame({"--headless", "--level", "1", "--data-dir", dataDir},
                       "frames 2\n" + tapsOf(answerPath(0)) + "wait 0.2\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("info: current passed level = 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("info: win\n"), std::string::npos) << run.err;
    EXPECT_EQ(e2e::storedInt(dataDir, "levelPassed"), 2);
}

TEST(PuzzleLevel, AMissingLevelFileShowsAMessageInsteadOfABoard) {
    const std::string assets = e2e::freshDir("puzzle_no_levels");
    const e2e::GameRun run =
        e2e::runGame({"--headless", "--level", "3", "--assets", assets}, "frames 70\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("error: Cannot load game data!\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Level 3 (index 2): no level file is loaded"), std::string::npos)
        << run.err;
    const json dump = json::parse(run.dumps().at(0));
    EXPECT_NE(objectNamed(dump, "lb_noLevel"), nullptr);
    EXPECT_EQ(objectNamed(dump, "node_1"), nullptr);
}

}  // namespace
