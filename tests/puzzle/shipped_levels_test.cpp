// Every level of the shipped levels.json builds its whole board and is won by tapping its answer
// path, dot by dot, through the same hit testing as a finger.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/puzzle/puzzle_fixture.h"

namespace {

TEST(ShippedLevels, EveryLevelBuildsAndItsAnswerPathWins) {
    puzzle_testing::PuzzleFixture game;
    game.runtime().files().setAssetsPath(testing_support::PlayFixture::assetsDir());
    ASSERT_TRUE(sw::Files::exists(testing_support::PlayFixture::assetsDir() + "/levels.json"));
    game.open(0);
    for (int level = 0; level < GameData::totalLevel; ++level) {
        SCOPED_TRACE("level index " + std::to_string(level));
        GameData::getInstance().cLevel = level;
        game.runtime().loadSceneNow("Game");
        game.frames(1);
        const MainScript& main = game.main();
        ASSERT_FALSE(main.nodes->empty());
        const int links = static_cast<int>(main.lvLinkData.size()) / 2;
        EXPECT_EQ(game.data().nLink, links);
        const std::vector<std::string> path = main.lvAnswerData;
        for (std::size_t step = 0; step + 1 < path.size(); ++step) {
            ASSERT_TRUE(game.tap("node_" + path[step]));
            ASSERT_FALSE(game.data().isfail) << "step " << step << " to node " << path[step];
        }
        EXPECT_TRUE(game.data().isWin);
    }
}

// As the player sees them: every board has as much room left of its dots as right of them, and
// its dots stay inside the board's part of the 720-wide screen. The level tool's measure of how
// far a picture sits off the middle rests on this placement.
TEST(ShippedLevels, EveryBoardHasEqualMarginsLeftAndRight) {
    puzzle_testing::PuzzleFixture game;
    game.runtime().files().setAssetsPath(testing_support::PlayFixture::assetsDir());
    game.open(0);
    for (int level = 0; level < GameData::totalLevel; ++level) {
        SCOPED_TRACE("level index " + std::to_string(level));
        GameData::getInstance().cLevel = level;
        game.runtime().loadSceneNow("Game");
        game.frames(1);
        float left = 720;
        float right = 0;
        for (int i = 1; game.node(i) != nullptr; ++i) {
            left = std::min(left, game.node(i)->position().x);
            right = std::max(right, game.node(i)->position().x);
        }
        ASSERT_LT(left, right);
        EXPECT_NEAR(left, 720 - right, 0.5f);
        EXPECT_GE(left, 40 - 0.5f);
    }
}

}  // namespace
