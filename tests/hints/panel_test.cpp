// The sliding tip panel: the slide in and out, the lock of the board, the panel's controls.
#include "tests/hints/hints_fixture.h"

namespace {

using hints_testing::HintsFixture;
using puzzle_testing::chain;

class TipPanelSlide : public HintsFixture {
  protected:
    void SetUp() override {
        saveHints(2);
        play(0, {{0, chain(6)}});
    }
    float height() { return find("TipPanel")->position().y; }
    // Looks only at clips playing at this moment, so a click is found just while it sounds.
    bool clickSounding() {
        for (const std::string& clip : runtime().audio().playingClips()) {
            if (clip == "click") {
                return true;
            }
        }
        return false;
    }
};

TEST_F(TipPanelSlide, WaitsAboveTheScreenAndSlidesInLockingTheBoard) {
    EXPECT_FLOAT_EQ(height(), TipPanel::hiddenHeight);
    tipPanel().showOrHideTipPanel();
    // No time is advanced between the call and these checks: the lock must hold from the start of
    // the slide, not from its end.
    EXPECT_TRUE(data().isLock);
    EXPECT_FALSE(interactable("btnRetryB"));
    EXPECT_FALSE(tipPanel().canShow);
    // The tap itself has to succeed, so that the empty current node below is due to the lock and
    // not to a missed dot.
    ASSERT_TRUE(tap("node_1"));
    EXPECT_EQ(PyloNode::currentNode().get(), nullptr) << "a locked board took a tap";
    seconds(1.1);
    EXPECT_NEAR(height(), TipPanel::shownHeight, 0.5f);
    EXPECT_TRUE(tipPanel().isShowed);
    EXPECT_TRUE(tipPanel().canShow);
    EXPECT_TRUE(data().isLock);
}

TEST_F(TipPanelSlide, NoDuringTheSlideInClicksButDoesNotMoveThePanel) {
    tipPanel().showOrHideTipPanel();
    seconds(0.5);
    // Makes sure that no earlier click is still sounding, which would let the check after the tap
    // pass for the wrong reason.
    ASSERT_FALSE(clickSounding());
    ASSERT_TRUE(tap("btnNo"));
    EXPECT_TRUE(clickSounding());
    // 1.5 seconds after opening, the slide in is over. A "No" that had been remembered would by
    // now have moved the panel off its shown height.
    seconds(1);
    EXPECT_NEAR(height(), TipPanel::shownHeight, 0.5f);
    EXPECT_TRUE(tipPanel().isShowed);
}

TEST_F(TipPanelSlide, TheBoardStaysLockedUntilTheSlideOutHasEnded) {
    tipPanel().showOrHideTipPanel();
    seconds(1.1);
    ASSERT_TRUE(tap("btnNo"));
    // The slide out is well under way but not finished at 1.5 seconds, and the lock still holds;
    // it has ended by 2.1 seconds.
    seconds(1.5);
    EXPECT_TRUE(data().isLock);
    EXPECT_FALSE(interactable("btnRetryB"));
    EXPECT_GT(height(), TipPanel::shownHeight + 100);
    seconds(0.6);
    EXPECT_NEAR(height(), TipPanel::hiddenHeight, 0.5f);
    EXPECT_FALSE(data().isLock);
    EXPECT_TRUE(interactable("btnRetryB"));
    EXPECT_FALSE(tipPanel().isShowed);
    ASSERT_TRUE(tap("node_1"));
    EXPECT_NE(PyloNode::currentNode().get(), nullptr);
}

TEST_F(TipPanelSlide, YesRevealsAndTheButtonFollowsTheCountWhenThePanelOpens) {
    tipPanel().showOrHideTipPanel();
    seconds(1.1);
    EXPECT_TRUE(interactable("btnYes"));
    // Two taps spend both saved hints, and by then the reveal has reached dot 6.
    ASSERT_TRUE(tap("btnYes"));
    ASSERT_TRUE(tap("btnYes"));
    EXPECT_EQ(steps(6), "6");
    EXPECT_EQ(data().tipRemain, 0);
    ASSERT_TRUE(tap("btnNo"));
    // Lets the slide out finish first, so that the next call opens the panel again.
    seconds(2.1);
    tipPanel().showOrHideTipPanel();
    EXPECT_FALSE(interactable("btnYes"));
    EXPECT_TRUE(countdown().has_value());
}

TEST_F(TipPanelSlide, TheHintButtonAsksForAHintThroughThePuzzleScreensHook) {
    // The puzzle screen calls in through its hooks: the reveal resets with every level load.
    ASSERT_TRUE(tap("btnTip"));
    // One hint moves the reveal on by three. Reloading the level puts this back to 0, but the hint
    // stays spent, leaving 1 of the 2 saved.
    EXPECT_EQ(TipPanel::nextTipToShow(), 3);
    GameData::getInstance().cLevel = 0;
    runtime().loadSceneNow("Game");
    frames(1);
    EXPECT_EQ(TipPanel::nextTipToShow(), 0);
    EXPECT_EQ(data().tipRemain, 1);
}

}  // namespace
