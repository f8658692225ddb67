// Drawing by dragging: a press on a dot and a slide through the next dots walks each dot the
// pointer enters, exactly as taps would; a shaky finger does not walk a dot twice; a drag that
// starts off the dots walks nothing.
#include <gtest/gtest.h>

#include <vector>

#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_testing;

// A finger pressed at the first point, slid through the others in small steps (one frame each),
// lifted at the last.
void drag(PuzzleFixture& game, const std::vector<sw::Vec2>& points) {
    sw::Runtime& runtime = game.runtime();
    runtime.pushPointer({sw::PointerEvent::Type::Down, points.front()});
    game.frames(1);
    constexpr int kSteps = 8;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const sw::Vec2 from = points[i - 1];
        const sw::Vec2 to = points[i];
        for (int step = 1; step <= kSteps; ++step) {
            const float t = static_cast<float>(step) / kSteps;
            runtime.pushPointer({sw::PointerEvent::Type::Move,
                                 {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
            game.frames(1);
        }
    }
    runtime.pushPointer({sw::PointerEvent::Type::Up, points.back()});
    game.frames(1);
}

sw::Vec2 centreOf(PuzzleFixture& game, int index) {
    const sw::Vec3 at = game.node(index)->position();
    return {at.x, at.y};
}

std::vector<sw::Vec2> through(PuzzleFixture& game, std::initializer_list<int> dots) {
    std::vector<sw::Vec2> points;
    for (int index : dots) {
        points.push_back(centreOf(game, index));
    }
    return points;
}

TEST(Drag, ASlideAcrossThreeDotsWalksTheirLinksAsTapsWould) {
    PuzzleFixture dragged;
    dragged.play(0);
    drag(dragged, through(dragged, {1, 2, 3}));
    dragged.settle();

    PuzzleFixture tapped;
    tapped.play(0);
    tapped.tapPath({1, 2, 3});
    tapped.settle();

    for (PuzzleFixture* game : {&dragged, &tapped}) {
        EXPECT_EQ(game->data().nLink, 1);
        EXPECT_FALSE(game->data().isfail);
        EXPECT_TRUE(sameColour(game->barImage("linkLine_1_2").color, walked()));
        EXPECT_TRUE(sameColour(game->barImage("linkLine_2_3").color, walked()));
        EXPECT_TRUE(sameColour(game->barImage("linkLine_1_3").color, nodeWhite()));
        EXPECT_TRUE(sameColour(game->dotImage(1).color, onPath()));
        EXPECT_TRUE(sameColour(game->dotImage(2).color, onPath()));
        EXPECT_TRUE(sameColour(game->dotImage(3).color, head()));
        // (The head itself is kept per Runtime; the newest one's is the one read.)
        EXPECT_EQ(game->dotImage(3).gameObject().getComponent<PyloNode>()->state, 2);
    }

    // The stroke goes on with a tap, and a last slide onto dot 1 wins.
    drag(dragged, through(dragged, {3, 1}));
    EXPECT_EQ(dragged.data().nLink, 0);
    EXPECT_TRUE(dragged.data().isWin);
    EXPECT_TRUE(dragged.logged("win"));
}

TEST(Drag, ASlideThatWalksALinkBackFailsAsATapWould) {
    PuzzleFixture game;
    game.play(0);
    drag(game, through(game, {1, 2, 1}));
    game.settle();
    EXPECT_TRUE(game.data().isfail);
    EXPECT_TRUE(sameColour(game.barImage("linkLine_1_2").color, red()));
    EXPECT_EQ(game.data().nLink, 2);
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(2)));
}

TEST(Drag, AShakyFingerSlippingOffADotAndBackDoesNotWalkItTwice) {
    PuzzleFixture game;
    game.play(0);
    const sw::Vec2 one = centreOf(game, 1);
    const sw::Vec2 two = centreOf(game, 2);
    const sw::Vec2 three = centreOf(game, 3);
    // Past dot 2 by a finger's width, then back onto it, then on to 3. The same happens on the
    // first dot before the slide really starts.
    const sw::Vec2 pastOne{one.x - 90, one.y};
    const sw::Vec2 pastTwo{two.x + (two.x - one.x) * 0.5f, two.y + (two.y - one.y) * 0.5f};
    drag(game, {one, pastOne, one, two, pastTwo, two, three});
    game.settle();
    EXPECT_FALSE(game.data().isfail);
    EXPECT_EQ(game.data().nLink, 1);
    EXPECT_TRUE(sameColour(game.barImage("linkLine_2_3").color, walked()));
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(3)));
}

TEST(Drag, ASlideStartingOffEveryDotWalksNothing) {
    PuzzleFixture game;
    game.play(0);
    const sw::Vec2 one = centreOf(game, 1);
    std::vector<sw::Vec2> points{{one.x - 150, one.y - 150}};
    for (const sw::Vec2 dot : through(game, {1, 2, 3})) {
        points.push_back(dot);
    }
    drag(game, points);
    game.settle();
    EXPECT_FALSE(PyloNode::currentNode());
    EXPECT_EQ(game.data().nLink, 3);
    for (int dot : {1, 2, 3}) {
        EXPECT_TRUE(sameColour(game.dotImage(dot).color, nodeWhite())) << dot;
    }
}

TEST(Drag, APressAndReleaseOnOneDotIsStillATapAndAPressOffItStillNothing) {
    PuzzleFixture game;
    game.play(0);
    const sw::Vec2 one = centreOf(game, 1);
    // A little wobble inside the dot is no slide.
    drag(game, {one, {one.x + 5, one.y + 4}, one});
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(1)));
    EXPECT_EQ(game.data().nLink, 3);
    game.tapPath({2});
    EXPECT_EQ(game.data().nLink, 2);
}

}  // namespace
