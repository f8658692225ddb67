// The once-a-day marks: first use, a mark taken, the reset at the first start after the saved
// midnight, long absences, a clock set back and saved days that do not read as dates.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "online/rewarded_invitation_controler.h"

namespace {

// Every test starts from empty keys at 15:00 on 3 May 2026, so the coming midnight is 05/04/2026
// 00:00:00 until a test moves the clock.
class DailyMarkTest : public ::testing::Test {
  protected:
    DailyMarkTest() {
        runtime.log().setEchoToStderr(false);
        setClock("2026-05-03T15:00:00");
    }
    // Sets the local wall clock to this local time.
    void setClock(const std::string& localTime) {
        auto epoch = sw::parseLocalTime(localTime);
        ASSERT_TRUE(epoch.has_value()) << localTime;
        // moveWallClock takes a distance, not a time, so the present clock is subtracted first:
        // from 15:00 to 23:59 that is +32340 s, and an earlier target gives a negative step. A
        // text that does not parse leaves this helper early and the clock where it was.
        runtime.time().moveWallClock(static_cast<double>(*epoch - runtime.time().wallClock()));
    }
    std::string savedDay(const std::string& prefix = "I") {
        // The fallbacks here and in mark() are values the tests do not expect to be stored, so a
        // missing key cannot pass for a saved day or for a mark of 0.
        return runtime.prefs().getString(prefix + "SavedDay", "<none>");
    }
    int mark(const std::string& prefix = "I") {
        return runtime.prefs().getInt(prefix + "IsRewardAvaiableToday", -1);
    }

    // Declared before the controller so that it is built first and destroyed last; the controller
    // keeps its keys in this runtime's prefs.
    sw::Runtime runtime;
    RewardedInvitationControler invites{"I"};
};

TEST_F(DailyMarkTest, AFreshInstallOpensTheDayAndStoresTheComingMidnight) {
    RewardedInvitationControler untouched("S");
    EXPECT_FALSE(runtime.prefs().hasKey("SSavedDay")) << "the constructor touches no key";
    invites.Init();
    // The stored number runs against the name of its key: 0 means the reward is still open and 1
    // means it was taken, while the method of the same name answers true for 0.
    EXPECT_EQ(mark(), 0);
    EXPECT_EQ(savedDay(), "05/04/2026 00:00:00");
    EXPECT_TRUE(invites.IsRewardAvaiableToday());
    EXPECT_FALSE(runtime.prefs().hasKey("SSavedDay"));
    EXPECT_FALSE(runtime.prefs().hasPendingChanges()) << "saved to storage";
}

TEST_F(DailyMarkTest, AMarkIsTakenOnceAndClearsAtTheFirstStartAfterMidnight) {
    invites.Init();
    invites.CheckInvitation();
    EXPECT_EQ(mark(), 1);
    invites.CheckInvitation();
    EXPECT_EQ(mark(), 1);
    EXPECT_FALSE(invites.IsRewardAvaiableToday());

    setClock("2026-05-03T23:59:00");
    invites.Init();
    EXPECT_EQ(mark(), 1) << "still the same day";
    EXPECT_EQ(savedDay(), "05/04/2026 00:00:00");

    // Two minutes of real distance from the last start, but past the saved midnight, so Init
    // clears the mark and saves the next one.
    setClock("2026-05-04T00:01:00");
    invites.Init();
    EXPECT_EQ(mark(), 0);
    EXPECT_EQ(savedDay(), "05/05/2026 00:00:00");
    EXPECT_TRUE(invites.IsRewardAvaiableToday());
}

TEST_F(DailyMarkTest, TenDaysAwayResetOnceToTheMidnightAfterToday) {
    invites.Init();
    invites.CheckInvitation();
    setClock("2026-05-13T09:30:00");
    invites.Init();
    EXPECT_EQ(mark(), 0);
    // The new midnight is counted from today. One day added to the old saved day would give 05/05,
    // and the next start would then reset again.
    EXPECT_EQ(savedDay(), "05/14/2026 00:00:00");
    invites.CheckInvitation();
    invites.Init();
    EXPECT_EQ(mark(), 1) << "one reset, not one a missed day";
    setClock("2026-12-31T20:00:00");
    invites.Init();
    EXPECT_EQ(savedDay(), "01/01/2027 00:00:00");
}

TEST_F(DailyMarkTest, AClockSetBackWaitsUntilItReachesTheSavedMidnight) {
    invites.Init();
    invites.CheckInvitation();
    // The saved midnight now lies two weeks ahead. Init leaves both keys alone, so the mark stays
    // taken until the clock passes 05/04 again.
    setClock("2026-04-20T12:00:00");
    invites.Init();
    EXPECT_EQ(mark(), 1);
    EXPECT_EQ(savedDay(), "05/04/2026 00:00:00");
    setClock("2026-05-03T23:00:00");
    invites.Init();
    EXPECT_EQ(mark(), 1);
    setClock("2026-05-04T00:00:01");
    invites.Init();
    EXPECT_EQ(mark(), 0);
}

TEST_F(DailyMarkTest, SavedDaysAreReadInTheirTextFormAndUnreadableOnesStartOver) {
    // markAfter is 1 where Init must keep the mark and 0 where it must start over; dayAfter shows
    // whether the saved text was rewritten.
    struct Case {
        std::string saved;
        int markAfter;
        std::string dayAfter;
    };
    // The clock stands at 3 May 15:00; the mark was taken (1) before each Init.
    const std::vector<Case> cases = {
        {"05/04/2026 00:00:00", 1, "05/04/2026 00:00:00"},  // tomorrow: nothing to do
        {"5/4/2026 0:00:00", 1, "5/4/2026 0:00:00"},        // the culture's short form
        {"05/03/2026 00:00:00", 0, "05/04/2026 00:00:00"},  // passed: reset
        {"04.05.2026 00:00:00", 0, "05/04/2026 00:00:00"},  // another culture: first use
        {"2026-05-04", 0, "05/04/2026 00:00:00"},
        {"02/30/2026 00:00:00", 0, "05/04/2026 00:00:00"},  // no such day
        {"05/04/2026 00:00:00 junk", 0, "05/04/2026 00:00:00"},
    };
    for (const Case& c : cases) {
        // Both keys are written afresh for each case, so a reset in one row cannot carry over into
        // the next.
        runtime.prefs().setString("ISavedDay", c.saved);
        runtime.prefs().setInt("IIsRewardAvaiableToday", 1);
        invites.Init();
        EXPECT_EQ(mark(), c.markAfter) << c.saved;
        EXPECT_EQ(savedDay(), c.dayAfter) << c.saved;
    }
}

TEST_F(DailyMarkTest, RefreshDayWritesTheDefaultsWithoutTheUpdateAndDeleteClearsBothKeys) {
    invites.RefreshDay();
    EXPECT_EQ(savedDay(), "05/03/2026 00:00:00") << "today's midnight, not yet moved on";
    // The first call only stored a default, 05/03 00:00, which has already passed at 15:00; this
    // second call finds it passed and moves it on to 05/04.
    invites.RefreshDay();
    EXPECT_EQ(savedDay(), "05/04/2026 00:00:00");
    invites.DeleteStoreKeys();
    EXPECT_FALSE(runtime.prefs().hasKey("ISavedDay"));
    EXPECT_FALSE(runtime.prefs().hasKey("IIsRewardAvaiableToday"));
    // With the mark's key gone the answer falls back to available, as on a new install.
    EXPECT_TRUE(invites.IsRewardAvaiableToday());
}

TEST(LocalDateTime, CalendarSteps) {
    EXPECT_EQ((LocalDateTime{2028, 2, 28, 0, 0, 0}.nextDay().text()), "02/29/2028 00:00:00");
    EXPECT_EQ((LocalDateTime{2026, 2, 28, 0, 0, 0}.nextDay().text()), "03/01/2026 00:00:00");
    // midnight() drops the 7:08:09 first, so the step lands on the start of 1 May.
    EXPECT_EQ((LocalDateTime{2026, 4, 30, 7, 8, 9}.midnight().nextDay().text()),
              "05/01/2026 00:00:00");
    EXPECT_TRUE(LocalDateTime::parse("02/29/2028 23:59:59").has_value());
    EXPECT_FALSE(LocalDateTime::parse("02/29/2026 00:00:00").has_value());
    EXPECT_FALSE(LocalDateTime::parse("").has_value());
    // The month comes first, so 13 is out of range here, just as hour 24 is below.
    EXPECT_FALSE(LocalDateTime::parse("13/01/2026 00:00:00").has_value());
    EXPECT_FALSE(LocalDateTime::parse("12/01/2026 24:00:00").has_value());
}

}  // namespace
