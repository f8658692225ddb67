// The states read without colour: a failed bar is drawn broken, and the head of the stroke
// carries a ring that moves with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "puzzle/board_lessons.h"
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

namespace {

using namespace puzzle_testing;

bool brokenLineShown(PuzzleFixture& game) {
    return game.find("strokeBroken") != nullptr;
}

float retryScale(PuzzleFixture& game) {
    return game.find("btnRetryB")->localScale().x;
}

struct StrokeCase {
    const char* name;
    std::vector<int> taps;
    bool told;
    int index = 0;                // the first level shows its instruction on the message line
    const char* level = nullptr;  // the triangle unless told
};

// An "L" taller than wide, so its top dots stand at the top of the board's area.
constexpr const char* kTall = R"([[[1,0,0],[2,0,3],[3,2,3]],[[1,2],[2,3]],[1,2,3]])";

// The highest point any dot, ring or step label of the board reaches.
float boardTop(PuzzleFixture& game) {
    float top = -1e9f;
    game.runtime().visitActive([&](sw::GameObject& object) {
        if (object.name() == "dot" || object.name() == "ring" || object.name() == "shadow") {
            top = std::max(top, object.position().y + object.size().y * object.worldScale().y / 2);
        }
    });
    return top;
}

class BrokenStroke : public ::testing::TestWithParam<StrokeCase> {};

// The line, the first level's instruction and the free-hint countdown share the message line
// under the title row: the line first, then the instruction, the countdown only when both are
// away. The line never goes to the foot, under the thumb and over Retry's pulse.
TEST_P(BrokenStroke, TheLineAndThePulseComeOnlyWithAFailure) {
    PuzzleFixture game;
    game.prefs().setInt(BoardLessons::strokeKey, 1);  // past the first start's lesson
    const StrokeCase& c = GetParam();
    if (c.level != nullptr) {
        game.play(c.index, {{c.index, c.level}});
    } else {
        game.play(c.index);
    }
    for (int dot : c.taps) {
        game.tapPath({dot});
    }
    game.seconds(0.5);
    EXPECT_EQ(brokenLineShown(game), c.told);
    EXPECT_EQ(game.find("retryHalo") != nullptr, c.told);
    const bool instruction = game.find("lb_ins") != nullptr;
    EXPECT_EQ(instruction, !c.told && c.index == 0) << "the instruction makes way for the line";
    const sw::Text* countdown = game.find("Canvas")->child("lb_notip")->getComponent<sw::Text>();
    EXPECT_EQ(countdown->enabled(), !c.told && !instruction);
    // At least 16 CSS px on a 390-px phone, where 720 canvas units span 390 px.
    constexpr float kPhonePixelsPerUnit = 390.0f / 720;
    EXPECT_GE(countdown->fontSize * kPhonePixelsPerUnit, 16);
    if (c.told) {
        const sw::Text& words = *game.find("strokeBroken")->child("Text")->getComponent<sw::Text>();
        EXPECT_GE(words.fontSize * kPhonePixelsPerUnit, 16);
        const sw::GameObject& line = *game.find("strokeBroken");
        const float y = line.position().y;
        EXPECT_GT(y, game.runtime().canvasHeight() / 2) << "line at " << y;
        EXPECT_GT(y - line.size().y / 2, boardTop(game)) << "the board keeps clear of the line";
        const sw::GameObject& retry = *game.find("retryHalo");
        EXPECT_GT(y - line.size().y / 2, retry.position().y + retry.size().y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StateCue, BrokenStroke,
    ::testing::Values(
        StrokeCase{"NoTapYet", {}, false}, StrokeCase{"NoTapYetOnALaterLevel", {}, false, 1},
        StrokeCase{"Walking", {1, 2}, false}, StrokeCase{"BackAlongAWalkedBar", {1, 2, 1}, true},
        StrokeCase{"AroundTwice", {1, 2, 3, 2}, true}, StrokeCase{"Won", {1, 2, 3, 1}, false},
        StrokeCase{"TallBoardHeadOnTheTopDot", {1, 2, 1}, true, 1, kTall},
        StrokeCase{"TallBoardHeadAtTheFoot", {2, 1, 2}, true, 1, kTall}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(StateCue, ABrokenStrokeIsToldUntilRetryAndTheRulesStay) {
    PuzzleFixture game;
    game.play(0);
    game.tapPath({1, 2, 1});
    ASSERT_TRUE(game.data().isfail);
    game.frames(1);
    ASSERT_TRUE(brokenLineShown(game));
    EXPECT_EQ(game.find("strokeBroken")->child("Text")->getComponent<sw::Text>()->text,
              "Stroke broken: tap Retry");

    // Retry breathes: it grows a little and comes back, again and again, never much.
    float smallest = 2, largest = 0;
    for (int frame = 0; frame < 60 * 3; ++frame) {
        game.frames(1);
        smallest = std::min(smallest, retryScale(game));
        largest = std::max(largest, retryScale(game));
    }
    EXPECT_LT(smallest, 1.01f);
    EXPECT_GT(largest, 1.04f);
    EXPECT_LE(largest, 1.08f);

    // The board still ignores taps and the clock runs on.
    const int clock = game.main().timeCount;
    game.tapPath({3});
    EXPECT_TRUE(sameColour(game.dotImage(3).color, nodeWhite()));
    game.seconds(2);
    EXPECT_LT(game.main().timeCount, clock);
    EXPECT_TRUE(brokenLineShown(game));

    ASSERT_TRUE(game.tap("btnRetryB"));
    game.frames(1);
    EXPECT_FALSE(brokenLineShown(game));
    EXPECT_EQ(game.find("retryHalo"), nullptr);
    EXPECT_FLOAT_EQ(retryScale(game), 1);
    EXPECT_NE(game.find("lb_ins"), nullptr) << "the first level's instruction is back";
    EXPECT_FALSE(game.find("Canvas")->child("lb_notip")->getComponent<sw::Text>()->enabled())
        << "and holds the message line again";
}

}  // namespace
