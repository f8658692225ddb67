// The states read without colour: a failed bar is drawn broken, and the head of the stroke
// carries a ring that moves with it.
#include <gtest/gtest.h>

#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_testing;

bool ringShown(PuzzleFixture& game, int dot) {
    const sw::GameObject* ring = game.node(dot)->child("dot")->child("ring");
    return ring != nullptr && ring->activeInHierarchy();
}

bool broken(PuzzleFixture& game, const std::string& link) {
    const sw::Image& bar = game.barImage(link);
    return bar.dashLength > 0 && bar.dashGap > 0;
}

TEST(StateCue, TheRingFollowsTheHeadAndOnlyTheFailedBarIsBroken) {
    PuzzleFixture game;
    game.play(0);
    for (int dot : {1, 2, 3}) {
        EXPECT_FALSE(ringShown(game, dot)) << dot;
    }
    game.tapPath({1});
    EXPECT_TRUE(ringShown(game, 1)) << "the stroke goes on from the first dot";
    game.tapPath({2});
    EXPECT_TRUE(ringShown(game, 2));
    EXPECT_FALSE(ringShown(game, 1));
    game.tapPath({3});
    EXPECT_TRUE(ringShown(game, 3));
    EXPECT_FALSE(ringShown(game, 2));
    EXPECT_FALSE(broken(game, "linkLine_1_2"));
    EXPECT_FALSE(broken(game, "linkLine_2_3"));

    game.tapPath({2});  // 3-2 again: the attempt fails
    game.settle();
    EXPECT_TRUE(game.data().isfail);
    EXPECT_TRUE(broken(game, "linkLine_2_3"));
    EXPECT_FALSE(broken(game, "linkLine_1_2"));
    EXPECT_FALSE(broken(game, "linkLine_1_3"));
    EXPECT_TRUE(sameColour(game.barImage("linkLine_2_3").color, red())) << "the colour stays";
    EXPECT_TRUE(ringShown(game, 3)) << "the head stays where it was";

    // The ring neither catches taps nor changes the dot's own colour.
    const sw::Image& ring = *game.node(3)->child("dot")->child("ring")->getComponent<sw::Image>();
    EXPECT_FALSE(ring.raycastTarget);
    EXPECT_TRUE(sameColour(game.dotImage(3).color, head()));
}

TEST(StateCue, ARetriedBoardHasNoBrokenBarAndNoRing) {
    PuzzleFixture game;
    game.play(0);
    game.tapPath({1, 2, 1});
    ASSERT_TRUE(broken(game, "linkLine_1_2"));
    game.tap("btnRetryB");
    game.frames(2);
    EXPECT_FALSE(broken(game, "linkLine_1_2"));
    for (int dot : {1, 2, 3}) {
        EXPECT_FALSE(ringShown(game, dot)) << dot;
    }
}

}  // namespace
