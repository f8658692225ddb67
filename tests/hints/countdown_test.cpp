// The free-hint countdown: its clock, its cadence, its label, and the free hint at the end.
#include <string>

#include "tests/hints/hints_fixture.h"

namespace {

using hints_testing::HintsFixture;
using puzzle_testing::chain;

TEST(TipClock, CountsLocalSecondsSinceYearOneLessFiftyDays) {
    // 2026-05-03 15:00 local is 739,738 days and 15 hours after 0001-01-01 00:00.
    const long long epoch = *sw::parseLocalTime("2026-05-03T15:00:00");
    EXPECT_EQ(tipClockSeconds(epoch), (739738LL - 50) * 86400 + 15 * 3600);
    EXPECT_EQ(tipClockSeconds(epoch + 3661), tipClockSeconds(epoch) + 3661);
    const long long newYear = *sw::parseLocalTime("2027-01-01T00:00:00");
    EXPECT_EQ(tipClockSeconds(newYear) - tipClockSeconds(epoch), 243 * 86400LL - 15 * 3600);
}

TEST_F(HintsFixture, TheLabelCountsDownFromTheSavedStartEvery21stFrame) {
    saveHints(0, startedAgo(100));
    play(0, {{0, chain(6)}});
    // The first frame has run; the countdown's first pass is on the 21st.
    frames(19);
    EXPECT_EQ(countdown(), "");
    frames(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 200 seconds");
    runtime().time().moveWallClock(55);
    frames(20);
    EXPECT_EQ(countdown(), "Next Free Tip: 200 seconds");
    frames(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 145 seconds");
    EXPECT_EQ(data().tipRemain, 0);
}

// In a window that sleeps between frames, one frame may stand for many sixtieths: the countdown
// keeps its beat of 21 sixtieths, not of 21 frames.
TEST_F(HintsFixture, AFrameAfterALongSleepCountsTheSixtiethsItStoodFor) {
    saveHints(0, startedAgo(100));
    play(0, {{0, chain(6)}});
    frames(20);
    EXPECT_EQ(countdown(), "Next Free Tip: 200 seconds");
    runtime().time().moveWallClock(30);
    runtime().runFrame(10.0 / 60);
    EXPECT_EQ(countdown(), "Next Free Tip: 200 seconds") << "ten sixtieths: not yet";
    runtime().runFrame(11.0 / 60);
    EXPECT_EQ(countdown(), "Next Free Tip: 170 seconds");
}

TEST_F(HintsFixture, AfterFiveMinutesOneFreeHintIsGivenAndTheCountdownEnds) {
    saveHints(0, startedAgo(100));
    play(0, {{0, chain(6)}});
    ticks(1);
    EXPECT_FALSE(interactable("btnYes"));
    runtime().time().moveWallClock(199);
    ticks(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 1 seconds");
    EXPECT_FALSE(logged("startrefresh"));
    runtime().time().moveWallClock(1);
    ticks(1);
    EXPECT_EQ(data().tipRemain, 1);
    EXPECT_EQ(data().tickStartTime, "0");
    EXPECT_EQ(prefs().getInt("tipRemain", -1), 1);
    EXPECT_EQ(prefs().getString("tipStart", ""), "0");
    EXPECT_TRUE(interactable("btnYes"));
    EXPECT_EQ(countdown(), std::nullopt) << "the countdown label stays on screen";
    EXPECT_TRUE(logged("startrefresh"));
    // The free hint is a hint like any other: it reveals and starts a new countdown.
    ASSERT_TRUE(tap("btnTip"));
    EXPECT_EQ(steps(1), "1");
    EXPECT_EQ(prefs().getString("tipStart", ""), std::to_string(tipNow()));
    ticks(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 300 seconds");
}

TEST_F(HintsFixture, AStartLongAgoGrantsTheFreeHintOnTheFirstPass) {
    saveHints(0, startedAgo(3 * 86400));
    play(0, {{0, chain(6)}});
    ticks(1);
    EXPECT_EQ(data().tipRemain, 1);
    EXPECT_EQ(prefs().getString("tipStart", ""), "0");
}

TEST_F(HintsFixture, TheLastHintShowsTheCountdownAndHintsFromElsewhereHideIt) {
    saveHints(1);
    play(0, {{0, chain(9)}});
    ticks(1);
    EXPECT_EQ(countdown(), std::nullopt);
    ASSERT_TRUE(tap("btnTip"));
    ticks(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 300 seconds");
    // Hints from a video: the label goes within one pass, the saved start stays.
    const std::string start = prefs().getString("tipStart", "");
    data().tipRemain = 3;
    ticks(1);
    EXPECT_EQ(countdown(), std::nullopt);
    EXPECT_EQ(prefs().getString("tipStart", ""), start);
}

TEST_F(HintsFixture, HintsFromAVideoDoNotRestartTheCountdown) {
    // The stored start is kept when hints come another way; running out again continues it.
    saveHints(0, startedAgo(250));
    play(0, {{0, chain(12)}});
    data().tipRemain = 1;
    data().saveData();
    ASSERT_TRUE(tap("btnTip"));
    ticks(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 50 seconds");
}

TEST_F(HintsFixture, AStartThatIsNoNumberStartsTheCountdownAgain) {
    saveHints(0, "soon");
    play(0, {{0, chain(6)}});
    ticks(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 300 seconds");
    EXPECT_EQ(data().tipRemain, 0);
    EXPECT_EQ(prefs().getString("tipStart", ""), std::to_string(tipNow()));
    EXPECT_TRUE(logged("tipStart \"soon\" is not a second count: the countdown starts again"));
}

struct AheadCase {
    const char* name;
    std::int64_t secondsAhead;
};

class StartAheadOfTheClock : public HintsFixture,
                             public ::testing::WithParamInterface<AheadCase> {};

// The clock set back (or a summer-time change): a saved start in the future counts as now, so
// the wait is never more than the whole five minutes.
TEST_P(StartAheadOfTheClock, CountsAsNowAndTheFreeHintComesAfterFiveMinutes) {
    saveHints(0, startedAgo(-GetParam().secondsAhead));
    play(0, {{0, chain(6)}});
    ticks(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 300 seconds");
    EXPECT_EQ(prefs().getString("tipStart", ""), std::to_string(tipNow()));
    EXPECT_EQ(data().tickStartTime, std::to_string(tipNow()));
    runtime().time().moveWallClock(120);
    ticks(1);
    EXPECT_EQ(countdown(), "Next Free Tip: 180 seconds");
    runtime().time().moveWallClock(180);
    ticks(1);
    EXPECT_EQ(data().tipRemain, 1);
    EXPECT_EQ(prefs().getString("tipStart", ""), "0");
}

INSTANTIATE_TEST_SUITE_P(Hints, StartAheadOfTheClock,
                         ::testing::Values(AheadCase{"OneSecond", 1},
                                           AheadCase{"AnHourLess300", 3420},
                                           AheadCase{"TenYears", 10LL * 365 * 86400}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
