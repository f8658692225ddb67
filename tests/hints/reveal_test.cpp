// The answer reveal: which steps each hint numbers, what it costs, and what is saved.
#include <string>
#include <vector>

#include "tests/hints/hints_fixture.h"

namespace {

using hints_testing::HintsFixture;
using puzzle_testing::chain;

// Node 4 is visited as steps 2 and 5: the path 1-4-2-3-4-5.
const std::string kTwiceThroughFour =
    R"([[[1,0,0],[2,4,2],[3,4,0],[4,2,1],[5,0,2]],[[1,4],[4,2],[2,3],[3,4],[4,5]],[1,4,2,3,4,5]])";

// Both vectors hold one entry per hint and must have the same length: the test loops over
// lastStepShown and reads buttonAfter at the same index. A chain of n links has n + 1 nodes, hence
// TenNodes with 9 links.
struct PathCase {
    const char* name;
    int links;
    // After each hint: the highest step shown, and whether the hint button can still be pressed.
    std::vector<int> lastStepShown;
    std::vector<bool> buttonAfter;
};

class RevealPaths : public HintsFixture, public ::testing::WithParamInterface<PathCase> {};

// The hints are saved before the screen opens, and 10 is more than the longest case needs, so the
// button goes off because the path has ended and not because the hints ran out.
TEST_P(RevealPaths, HintsWalkThePathInThreesAndTheOneThatEndsItDisablesTheButton) {
    const PathCase& c = GetParam();
    saveHints(10);
    play(0, {{0, chain(c.links)}});
    for (std::size_t hint = 0; hint < c.lastStepShown.size(); ++hint) {
        SCOPED_TRACE("hint " + std::to_string(hint + 1));
        ASSERT_TRUE(interactable("btnTip"));
        ASSERT_TRUE(tap("btnTip"));
        // Nodes are visited in order: node k is step k.
        for (int k = 1; k <= c.links + 1; ++k) {
            // Nodes past the revealed part are checked as well, so a hint that shows too much
            // fails too. TenNodes after hint 2: nodes 1 to 6 carry their own number, 7 to 10 are
            // still empty.
            EXPECT_EQ(steps(k), k <= c.lastStepShown[hint] ? std::to_string(k) : "")
                << "node " << k;
        }
        EXPECT_EQ(interactable("btnTip"), c.buttonAfter[hint]);
        // The loop index starts at 0, so the first hint leaves 10 - 0 - 1 = 9. The cast keeps the
        // subtraction signed.
        EXPECT_EQ(data().tipRemain, 10 - static_cast<int>(hint) - 1);
        EXPECT_EQ(prefs().getInt("tipRemain", -1), 10 - static_cast<int>(hint) - 1);
    }
    // The position stops at the number of nodes, not at a multiple of three: TenNodes ends at 10
    // although four hints of three would reach 12.
    EXPECT_EQ(TipPanel::nextTipToShow(), c.links + 1);
    EXPECT_TRUE(tipPanel().wholeAnswerShown());
    // Nothing is left to reveal: asking anyway (the panel's own path) spends no hint.
    const int left = data().tipRemain;
    tipPanel().showTipPanel();
    tipPanel().showTip();
    EXPECT_EQ(data().tipRemain, left);
    EXPECT_EQ(prefs().getInt("tipRemain", -1), left);
    EXPECT_TRUE(logged("The whole answer is shown: the hint is kept"));
    EXPECT_FALSE(interactable("btnTip"));
}

// The last argument names the instances after their cases. Googletest takes only letters, digits
// and underscores there, and two cases may not share a name.
INSTANTIATE_TEST_SUITE_P(
    Hints, RevealPaths,
    ::testing::Values(
        // 10 nodes: the fourth hint shows step 10 alone.
        PathCase{"TenNodes", 9, {3, 6, 9, 10}, {true, true, true, false}},
        // 9 nodes, a multiple of three: the third hint ends the path, so there is no fourth.
        PathCase{"NineNodes", 8, {3, 6, 9}, {true, true, false}},
        PathCase{"SixNodes", 5, {3, 6}, {true, false}}, PathCase{"TwoNodes", 1, {2}, {false}}),
    [](const auto& test) { return std::string(test.param.name); });

// The first hint covers steps 1 to 3, which are nodes 1, 4 and 2; the second covers steps 4 to 6,
// nodes 3, 4 and 5.
TEST_F(HintsFixture, ADotOnTwoStepsShowsBothInOrder) {
    saveHints(3);
    play(0, {{0, kTwiceThroughFour}});
    ASSERT_TRUE(tap("btnTip"));
    EXPECT_EQ(steps(1), "1");
    // Step 5 belongs to the next hint, so node 4 must not give it away yet.
    EXPECT_EQ(steps(4), "2");
    EXPECT_EQ(steps(2), "3");
    ASSERT_TRUE(tap("btnTip"));
    EXPECT_EQ(steps(3), "4");
    EXPECT_EQ(steps(4), "2,5");
    EXPECT_EQ(steps(5), "6");
}

TEST_F(HintsFixture, OnlyTheFirstOfThreeHintsStartsTheCountdown) {
    saveHints(3, "0");
    play(0, {{0, chain(12)}});
    // Read before the first tap, as this is the moment the countdown has to start from.
    const std::string firstUse = std::to_string(tipNow());
    ASSERT_TRUE(tap("btnTip"));
    EXPECT_EQ(prefs().getString("tipStart", ""), firstUse);
    EXPECT_EQ(data().tickStartTime, firstUse);
    // Without moving the clock between taps, a countdown that started anew would store the same
    // value and go unnoticed.
    runtime().time().moveWallClock(40);
    ASSERT_TRUE(tap("btnTip"));
    runtime().time().moveWallClock(40);
    ASSERT_TRUE(tap("btnTip"));
    EXPECT_EQ(prefs().getString("tipStart", ""), firstUse);
    EXPECT_EQ(data().tickStartTime, firstUse);
    EXPECT_EQ(data().tipRemain, 0);
}

TEST_F(HintsFixture, RetryKeepsTheRevealedStepsAndTheNextHintGoesOnFromThere) {
    saveHints(3);
    play(0, {{0, chain(12)}});
    ASSERT_TRUE(tap("btnTip"));
    ASSERT_TRUE(tap("btnTip"));
    tapPath({1, 3, 2, 1});  // a broken stroke
    ASSERT_TRUE(data().isfail);
    ASSERT_TRUE(tap("btnRetryB"));
    ASSERT_FALSE(data().isfail);
    // Two hints had shown 6 of the 13 nodes before the retry. The third hint must then reach 9,
    // not begin again at 1.
    for (int k = 1; k <= 13; ++k) {
        EXPECT_EQ(steps(k), k <= 6 ? std::to_string(k) : "") << "node " << k << " after the retry";
    }
    EXPECT_EQ(data().tipRemain, 1) << "a retry gives no hint back and takes none";
    EXPECT_TRUE(interactable("btnTip"));
    ASSERT_TRUE(tap("btnTip"));
    for (int k = 1; k <= 13; ++k) {
        EXPECT_EQ(steps(k), k <= 9 ? std::to_string(k) : "") << "node " << k;
    }
    EXPECT_EQ(data().tipRemain, 0);
}

TEST_F(HintsFixture, RetryAfterTheWholeAnswerKeepsEveryNumberAndTheButtonOff) {
    // The dot on two steps gets both numbers back, in order.
    saveHints(5);
    // Six steps take two hints, which leaves 5 - 2 = 3 and switches the button off before the
    // retry.
    play(0, {{0, kTwiceThroughFour}});
    ASSERT_TRUE(tap("btnTip"));
    ASSERT_TRUE(tap("btnTip"));
    ASSERT_FALSE(interactable("btnTip"));
    ASSERT_TRUE(tap("btnRetryB"));
    EXPECT_EQ(steps(1), "1");
    EXPECT_EQ(steps(4), "2,5");
    EXPECT_EQ(steps(5), "6");
    EXPECT_FALSE(interactable("btnTip"));
    EXPECT_EQ(data().tipRemain, 3);
}

TEST_F(HintsFixture, ANewVisitOfTheScreenStartsTheRevealAgain) {
    saveHints(3);
    play(0, {{0, chain(12)}});
    ASSERT_TRUE(tap("btnTip"));
    // Loading the scene again, unlike a retry, puts the position back to 0. Showing steps 1 to 3 a
    // second time costs another hint: 3 - 2 = 1.
    runtime().loadSceneNow("Game");
    frames(1);
    EXPECT_EQ(steps(1), "");
    EXPECT_EQ(TipPanel::nextTipToShow(), 0);
    ASSERT_TRUE(tap("btnTip"));
    EXPECT_EQ(steps(1), "1");
    EXPECT_EQ(data().tipRemain, 1);
}

TEST_F(HintsFixture, ALevelWithoutABoardKeepsTheHint) {
    saveHints(2);
    // The link and the path name node 2, but the node list holds node 1 alone, so the answer
    // cannot be walked.
    play(0, {{0, R"([[[1,0,0]],[[1,2]],[1,2]])"}});
    ASSERT_TRUE(tap("btnTip"));
    EXPECT_EQ(data().tipRemain, 2);
    EXPECT_EQ(prefs().getInt("tipRemain", -1), 2);
    EXPECT_TRUE(logged("No answer path on the board: the hint is kept"));
}

TEST_F(HintsFixture, TheBoardCanStillBePlayedAfterAHint) {
    saveHints(3);
    play(0, {{0, chain(3)}});
    ASSERT_TRUE(tap("btnTip"));
    tapPath({1, 2, 3, 4});
    EXPECT_TRUE(data().isWin);
}

}  // namespace
