// Every level of the shipped levels.json builds its whole board and is won by tapping its answer
// path, dot by dot, through the same hit testing as a finger.
#include <gtest/gtest.h>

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

}  // namespace
