// The rules of play, driven by taps as a player makes them: first tap, the head, unjoined dots,
// walking links, walking one back, the lock, and the win.
#include <gtest/gtest.h>

#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_testing;

// The first tap has no link to walk, so it only makes the dot the head, and all 3 links remain.
// The dot takes the path colour at once; the head colour comes only to a dot reached over a link.
TEST(Play, TheFirstTapMarksTheDotWithoutWalking) {
    PuzzleFixture game;
    game.play(0);
    game.tapPath({2});
    // Colours change over several frames, so the tests let them finish before comparing.
    game.settle();
    EXPECT_TRUE(sameColour(game.dotImage(2).color, onPath()));
    EXPECT_TRUE(sameColour(game.dotImage(1).color, nodeWhite()));
    EXPECT_EQ(game.data().nLink, 3);
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(2)));
}

TEST(Play, AFingerJustOffTheDotStillReachesIt) {
    PuzzleFixture game;
    game.play(0);
    // A finger a little off the dot's edge still reaches it.
    const sw::Vec3 centre = game.node(1)->position();
    // The tap lands 40 to the right of the dot's centre.
    game.tapAt(centre.x + 40, centre.y);
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(1)));
}

TEST(Play, TappingTheHeadAgainOrAnUnjoinedDotChangesNothing) {
    PuzzleFixture game;
    game.play(0, {{0, chain(2)}});  // 1-2-3: 1 and 3 are not joined
    // The second tap hits the head itself and the third a dot without a link to it. Neither counts
    // as a mistake: the head stays at 1, both links remain and the board does not fail.
    game.tapPath({1, 1, 3});
    game.settle();
    EXPECT_TRUE(sameColour(game.dotImage(1).color, onPath()));
    EXPECT_TRUE(sameColour(game.dotImage(3).color, nodeWhite()));
    EXPECT_EQ(game.find("linkLine_1_3"), nullptr);
    EXPECT_EQ(game.data().nLink, 2);
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(1)));
    EXPECT_FALSE(game.data().isfail);
    // The head is still 1, so 2 is reachable.
    game.tapPath({2});
    EXPECT_EQ(game.data().nLink, 1);
}

TEST(Play, WalkingTheTriangleColoursDotsAndBars) {
    PuzzleFixture game;
    game.play(0);
    // Dot 2 is reached over a link and takes the head colour, while dot 1 keeps the path colour
    // from its first tap. nLink counts the links still to walk, so it drops from 3 to 2.
    game.tapPath({1, 2});
    game.settle();
    EXPECT_TRUE(sameColour(game.dotImage(2).color, head()));
    EXPECT_TRUE(sameColour(game.dotImage(1).color, onPath()));
    EXPECT_TRUE(sameColour(game.barImage("linkLine_1_2").color, walked()));
    EXPECT_EQ(game.data().nLink, 2);

    // The head moves on to dot 3, and dot 2 falls back to the path colour.
    game.tapPath({3});
    game.settle();
    EXPECT_TRUE(sameColour(game.dotImage(3).color, head()));
    EXPECT_TRUE(sameColour(game.dotImage(2).color, onPath()));
    EXPECT_TRUE(sameColour(game.dotImage(1).color, onPath()));
    EXPECT_TRUE(sameColour(game.barImage("linkLine_1_2").color, walked()));
    EXPECT_TRUE(sameColour(game.barImage("linkLine_2_3").color, walked()));
    EXPECT_TRUE(sameColour(game.barImage("linkLine_1_3").color, nodeWhite()));
    EXPECT_EQ(game.data().nLink, 1);
}

TEST(Play, TheColourChangeTakesAThirdOfASecond) {
    PuzzleFixture game;
    game.play(0);
    game.tapPath({1});
    // Made in the tap's frame, the tween has not moved yet; 0.1 s later it is on its way.
    EXPECT_TRUE(sameColour(game.dotImage(1).color, nodeWhite()));
    // Six frames are 0.1 s. Red falls from 1 to 0.15 on the way to the path colour, so a value
    // strictly between the two shows a change under way and not a jump.
    game.frames(6);
    const sw::Color partway = game.dotImage(1).color;
    EXPECT_LT(partway.r, 1.0f);
    EXPECT_GT(partway.r, 0.15f + 1e-3f);
    // This makes 19 frames in all, about 0.32 s, by which time the colour has arrived.
    game.frames(13);
    EXPECT_TRUE(sameColour(game.dotImage(1).color, onPath()));
}

TEST(Play, WalkingALinkBackFailsAndFreezesTheBoard) {
    PuzzleFixture game;
    game.play(0);
    // The last tap goes back over 2-3. Its bar turns red and the board fails, but the step is not
    // taken: the head stays on dot 3, and nLink stays at the 1 that the two good steps left.
    game.tapPath({1, 2, 3, 2});
    game.settle();
    EXPECT_TRUE(game.data().isfail);
    EXPECT_TRUE(sameColour(game.barImage("linkLine_2_3").color, red()));
    EXPECT_TRUE(sameColour(game.dotImage(2).color, onPath()));
    EXPECT_TRUE(sameColour(game.dotImage(3).color, head()));
    EXPECT_EQ(game.data().nLink, 1);
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(3)));

    // 3-1 is still unwalked, but the board takes no more taps.
    game.tapPath({1});
    game.settle();
    EXPECT_TRUE(sameColour(game.barImage("linkLine_1_3").color, nodeWhite()));
    EXPECT_EQ(game.data().nLink, 1);
    EXPECT_FALSE(game.data().isWin);
}

TEST(Play, TapsAreIgnoredWhileTheBoardIsLocked) {
    PuzzleFixture game;
    game.play(0);
    game.data().isLock = true;
    game.tapPath({1});
    game.settle();
    EXPECT_TRUE(sameColour(game.dotImage(1).color, nodeWhite()));
    // A tap on a locked board is dropped whole: it does not even become the head, so it cannot
    // count as the first tap later.
    EXPECT_FALSE(PyloNode::currentNode());
    game.data().isLock = false;
    // The same tap works once the lock is off, which shows that the lock alone held it back.
    game.tapPath({1});
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(1)));
}

TEST(Play, TheLastLinkWinsOnce) {
    PuzzleFixture game;
    game.play(0);
    // Three taps walk two links, since the first only sets the head. The tap back on dot 1 walks
    // the third, brings nLink to 0 and wins in that same step.
    game.tapPath({1, 2, 3});
    EXPECT_FALSE(game.logged("win"));
    game.tapPath({1});
    EXPECT_EQ(game.runtime().log().count("win"), 1);
    EXPECT_TRUE(game.data().isWin);
    EXPECT_EQ(game.data().nLink, 0);
    // More taps on the finished board never win again.
    game.tapPath({2, 3});
    // Gives the win panel time to appear, so that the count below can show it was opened only
    // once.
    game.seconds(1.5);
    EXPECT_EQ(game.runtime().log().count("win"), 1);
    EXPECT_EQ(game.runtime().log().count("WinPanel.showHidePanel show: canShow = false"), 1);
}

TEST(Play, TheHeadReadsAsNoneOnceItsBoardIsGone) {
    PuzzleFixture game;
    game.play(0);
    game.tapPath({1});
    // The head must be set here, or finding none after the reload would prove nothing.
    ASSERT_TRUE(PyloNode::currentNode());
    game.runtime().loadSceneNow("Game");
    // Checked before any frame runs: the head must read as none as soon as the old board is gone,
    // not as a dot that no longer exists.
    EXPECT_FALSE(PyloNode::currentNode());
    game.frames(1);
    game.tapPath({2});  // a first tap again on the new board
    game.settle();
    EXPECT_TRUE(sameColour(game.dotImage(2).color, onPath()));
    // All 3 links remain, so the tap on dot 2 was not taken as a step from the old board's dot 1.
    EXPECT_EQ(game.data().nLink, 3);
}

TEST(Play, AnUnknownStateIsStoredButStartsNoTween) {
    PuzzleFixture game;
    game.play(0);
    PyloNode& node = *game.node(1)->child("dot")->getComponent<PyloNode>();
    PyloLink& link = *game.find("linkLine_1_2")->child("mc")->getComponent<PyloLink>();
    // Taken before the calls, so the comparison counts only tweens that changeState starts.
    const int before = game.runtime().tweener().runningCount();
    // The value is stored before or without regard to whether a colour belongs to it, so state
    // alone does not tell that a dot has changed its look.
    node.changeState(7);
    link.changeState(-1);
    EXPECT_EQ(node.state, 7);
    EXPECT_EQ(link.state, -1);
    EXPECT_EQ(game.runtime().tweener().runningCount(), before);
    // A state that a link does not know must not be taken for a link walked back, which would fail
    // the board.
    EXPECT_FALSE(game.data().isfail);
}

}  // namespace
