// The rate prompt: when it asks (play time across runs, the level rule of release builds, the
// rated mark), what its form does, and the play time kept when the game is sent away.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/analytics_manager.h"
#include "core/game_data.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "engine/url_opener.h"
#include "puzzle/puzzle_hooks.h"
#include "rate/rate_manager.h"
#include "rate/store_review.h"
#include "screens/menu_hooks.h"

// Declared by hand because the tests include no header for it. The parameter type has to match the
// definition, or the test program will not link.
void placeRateObjects(sw::Runtime& runtime);  // scenes/rate_objects.cpp

namespace {

// The runtime counts frames in seconds, so 16 * kMinute is one frame of 960 seconds.
constexpr double kMinute = 60;

// A fresh Runtime with the game's rate object and its form, a recording URL opener, and saved
// values from an earlier run.
struct RateRun {
    // The order matters: the build kind, settings, opener and saved values are all in place before
    // the rate objects are made, because the manager reads them on the first frame. A value set
    // later would not be seen by that start.
    explicit RateRun(bool development, const std::string& settings = "{}",
                     const std::vector<std::pair<std::string, float>>& savedFloats = {},
                     const std::vector<std::pair<std::string, int>>& savedInts = {}) {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.setDevelopmentBuild(development);
        // mergeText gives a value only on failure, so broken JSON in a test is reported here
        // instead of the test running on default settings. A constructor cannot use the ASSERT
        // form, which returns from its function.
        EXPECT_FALSE(runtime.settings().mergeText(settings, "test settings").has_value());
        auto recording = std::make_unique<sw::RecordingUrlOpener>();
        // The plain pointer is taken before the move, since the runtime owns the opener
        // afterwards. It stays usable as long as the runtime does.
        opener = recording.get();
        runtime.provideService<sw::UrlOpener>(std::move(recording));
        for (const auto& [key, value] : savedFloats) {
            runtime.prefs().setFloat(key, value);
        }
        for (const auto& [key, value] : savedInts) {
            runtime.prefs().setInt(key, value);
        }
        placeRateObjects(runtime);
        runtime.runFrame(1.0 / 60);  // the manager starts and reads what was saved
    }
    RateManager& manager() { return *RateManager::Instance(); }
    // Runs a single frame of this length, not many short ones, so hours of play cost a test
    // nothing.
    void play(double seconds) { runtime.runFrame(seconds); }
    // Tells only that an object of this name exists. Whether it is also active has to be asked
    // separately with activeSelf().
    bool formShown() { return runtime.find("RateDialog(Clone)") != nullptr; }
    // The frame after the press lets the form's closing take effect before the caller checks
    // anything. A missing button fails the test but returns only from this helper, so the caller's
    // later lines still run.
    void press(const std::string& button) {
        sw::GameObject* object = runtime.find(button);
        ASSERT_NE(object, nullptr) << button;
        object->getComponent<sw::Button>()->press();
        runtime.runFrame(1.0 / 60);
    }
    sw::Runtime runtime;
    sw::RecordingUrlOpener* opener = nullptr;
};

// With 0 here the level rule holds from the start, which leaves play time as the only thing that
// decides in a release build.
const char* kRelease0 = R"({"RateManager": {"afterLevel": 0}})";

TEST(RateManager, RatingOpensTheStorePageOnceAndStopsOnlyTheAutomaticPrompt) {
    RateRun run(true, R"({"RateManager": {"rateDesktopURL": "https://strokewise.example/"}})");
    // 960 seconds are enough in a development build, where ten seconds count as a minute: 96
    // counted minutes against a first threshold of 90.
    run.play(16 * kMinute);
    ASSERT_TRUE(run.manager().tryToShowRate());
    ASSERT_TRUE(run.formShown());
    run.press("btnRateNow");
    EXPECT_EQ(run.runtime.prefs().getInt("RateManager::rated"), 1);
    EXPECT_EQ(run.opener->opened, std::vector<std::string>{"https://strokewise.example/"});
    EXPECT_FALSE(run.formShown());

    // This adds 1200 counted minutes, far past any threshold reached so far, so only the rated
    // mark can be holding the prompt back.
    run.play(200 * kMinute);
    EXPECT_FALSE(run.manager().tryToShowRate()) << "never asked again automatically";
    EXPECT_FALSE(run.formShown());
    // The menu's hook skips the checks made by tryToShowRate, so neither the mark nor the play
    // time matters here.
    run.runtime.singleton<MenuHooks>().showRateFormNow();
    EXPECT_TRUE(run.formShown()) << "the main menu's button still shows it";
    run.press("btnNotNow");
    EXPECT_EQ(run.opener->opened.size(), 1u);
}

TEST(RateManager, TheStorePageFollowsThePlatform) {
    const struct {
        RateManager::Store store;
        const char* url;
    } cases[] = {{RateManager::Store::Android, "market://details?id=com.strokewise.game"},
                 {RateManager::Store::IOS, "https://apps.apple.com/app/id42"},
                 {RateManager::Store::Desktop, "https://strokewise.example/"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // All three addresses are set in each round, so a wrong choice shows up as another store's
        // page and not as an empty list.
        RateRun run(true,
                    R"({"RateManager": {"rateAndroidURL": "market://details?id=com.strokewise.game",
            "rateIOSURL": "https://apps.apple.com/app/id42", "rateDesktopURL": "https://strokewise.example/"}})");
        // Set after the manager has started, so the page has to be chosen from this field when the
        // form is used, not fixed at the start.
        run.manager().store = c.store;
        run.manager().showRate();
        run.press("btnRateNow");
        EXPECT_EQ(run.opener->opened, std::vector<std::string>{c.url});
    }
}

TEST(RateManager, AReleaseBuildAsksAfter95MinutesAndRaisesTheThresholdTo110) {
    RateRun run(false, kRelease0);
    EXPECT_EQ(run.manager()._nextInterval, 90);
    run.play(95 * kMinute);
    EXPECT_TRUE(run.manager().tryToShowRate());
    EXPECT_TRUE(run.formShown());
    // Showing the form moves the threshold on by 20 minutes, from 90 to 110. The 95 minutes played
    // are then too few for another prompt.
    EXPECT_EQ(run.manager()._nextInterval, 110);
}

TEST(RateManager, LongPlayAsksAtEveryCheckUntilTheThresholdPassesIt) {
    // The play time is saved in seconds and the threshold in minutes: 12000 seconds are 200
    // minutes, against a threshold of 90.
    RateRun run(false, kRelease0, {{"RateManager::gameTime", 200 * 60.0f}},
                {{"RateManager::nextInterval", 90}});
    std::vector<int> thresholds;
    // Each prompt adds 20. The checks at 90, 110, 130, 150, 170 and 190 all lie below 200 minutes
    // and ask; the sixth prompt sets 210, and the next check refuses.
    while (run.manager().tryToShowRate()) {
        thresholds.push_back(run.manager()._nextInterval);
        run.press("btnNotNow");
        // Stops the loop if the threshold ever fails to rise, which would otherwise keep the test
        // running for good.
        ASSERT_LT(thresholds.size(), 20u);
    }
    EXPECT_EQ(thresholds, (std::vector<int>{110, 130, 150, 170, 190, 210}));
    EXPECT_FALSE(run.formShown());
}

TEST(RateManager, AThresholdSavedAtTheFarEndStaysThereOnceTheFormIsShown) {
    // Adding 20 to the largest int would overflow. A threshold that wrapped to a negative number
    // would lie below any play time, and the prompt would come up at every check.
    RateRun run(false, kRelease0, {}, {{"RateManager::nextInterval", INT32_MAX}});
    run.manager().showRate();  // shown by hand: the threshold moves on
    EXPECT_EQ(run.manager()._nextInterval, INT32_MAX);
    run.press("btnNotNow");
    run.play(30 * kMinute);
    EXPECT_FALSE(run.manager().tryToShowRate()) << "never asked at every check";
}

TEST(RateManager, ADevelopmentBuildIgnoresLevelsAndCountsAMinuteEveryTenSeconds) {
    RateRun run(true);  // afterLevel stays 20, no level passed
    // The frame run by the constructor can add 1/60 of a second, so the total is still about
    // 899.52 here. The next half second takes it past 900, which is 90 counted minutes.
    run.play(900 - 0.5);
    EXPECT_LT(run.manager().playSeconds(), 900.0f);
    EXPECT_FALSE(run.manager().tryToShowRate());
    run.play(0.5);
    EXPECT_GE(run.manager().playSeconds(), 900.0f);
    EXPECT_TRUE(run.manager().tryToShowRate());
}

TEST(RateManager, TheLevelRuleFollowsTheLevelsPassed) {
    RateRun run(false);                           // afterLevel 20
    // 99 is above the required 20, so the first check below would wrongly pass if this key were
    // read.
    run.runtime.prefs().setInt("OpenLevel", 99);  // nothing writes it; it is not read either
    // 100 minutes already pass the threshold of 90, so the two checks differ only in the level.
    run.play(100 * kMinute);
    GameData::getInstance().levelPassed = 19;
    EXPECT_FALSE(run.manager().tryToShowRate());
    GameData::getInstance().levelPassed = 20;
    // The limit itself counts as passed. This also shows that the refusal above left the threshold
    // alone: at 110, the 100 minutes played would no longer be enough.
    EXPECT_TRUE(run.manager().tryToShowRate());
}

TEST(RateManager, ClosingCallsTheCallbackIfAnyAndMarksNothing) {
    for (const bool withCallback : {false, true}) {
        SCOPED_TRACE(withCallback ? "a callback" : "no callback");
        RateRun run(true);
        run.play(16 * kMinute);
        int closed = 0;
        // Stays empty in the first round, so closing the form has to cope with having nothing to
        // call.
        CloseCallback callback;
        if (withCallback) {
            callback = [&closed] { ++closed; };
        }
        ASSERT_TRUE(run.manager().tryToShowRate(callback));
        run.press("btnNotNow");
        EXPECT_FALSE(run.formShown());
        EXPECT_EQ(closed, withCallback ? 1 : 0);
        EXPECT_EQ(run.runtime.prefs().getInt("RateManager::rated"), 0);
        EXPECT_TRUE(run.opener->opened.empty());
    }
}

// Hears the keys that reach the screen beneath the form.
class KeyWitness : public sw::ComponentOf<KeyWitness> {
  public:
    int escapes = 0;
    void onKey(std::string_view key) override { escapes += key == "escape" ? 1 : 0; }
};

TEST(RateManager, EscapeClosesTheFormAsNotNowAndTheScreenBeneathDoesNotHearIt) {
    RateRun run(true);
    KeyWitness& beneath = run.runtime.createObject("screen").addComponent<KeyWitness>();
    run.play(16 * kMinute);
    int closed = 0;
    ASSERT_TRUE(run.manager().tryToShowRate([&closed] { ++closed; }));
    run.play(1.0 / 60);  // the form is up and takes the keys
    // The key is only queued here; the frame that follows delivers it.
    run.runtime.pushKey("escape");
    run.play(1.0 / 60);
    EXPECT_FALSE(run.formShown());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(beneath.escapes, 0);
    EXPECT_EQ(run.runtime.prefs().getInt("RateManager::rated"), 0);
    // Shows that the witness does hear keys, so the count of zero above means the form kept the
    // first one to itself.
    run.runtime.pushKey("escape");
    run.play(1.0 / 60);
    EXPECT_EQ(beneath.escapes, 1) << "once the form has gone";
}

TEST(RateManager, ACloseCallbackThatShowsTheFormAgainLeavesOneFreshForm) {
    RateRun run(true);
    int closed = 0;
    // The form is asked for again while the old one is still closing. The inner call passes no
    // callback, otherwise each close would open yet another form.
    CloseCallback again = [&run, &closed] {
        ++closed;
        run.manager().showRate();
    };
    run.manager().showRate(again);
    run.press("btnNotNow");
    EXPECT_EQ(closed, 1);
    ASSERT_TRUE(run.formShown());
    // A form that was found but inactive would be the old one on its way out, not one the player
    // can use.
    EXPECT_TRUE(run.runtime.find("RateDialog(Clone)")->activeSelf());
    run.press("btnNotNow");  // the fresh form closes as any other
    EXPECT_FALSE(run.formShown());
    EXPECT_EQ(closed, 1) << "the form shown from the callback was shown without one";
}

TEST(RateManager, AFormWithoutTheTaggedButtonCanOnlyBeClosed) {
    RateRun run(true);
    // Changed before the form is shown, since the rate button is recognised by this tag. Without a
    // match a press closes the form but neither opens the store page nor sets the rated mark.
    run.manager().OK_button_tag = "another_tag";  // the form's button keeps "OK_button"
    run.manager().showRate();
    run.press("btnRateNow");
    EXPECT_FALSE(run.formShown());
    EXPECT_EQ(run.runtime.prefs().getInt("RateManager::rated"), 0);
    EXPECT_TRUE(run.opener->opened.empty());
}

TEST(RateManager, TheRateButtonReportsARateToAnalytics) {
    RateRun run(true, R"({"AnalyticsManager": {"rate": true}})");
    // Only TrackRate records anything; the other methods are there because the interface requires
    // them.
    struct Rates final : IAnalyticsController {
        void TrackBase() override {}
        void TrackScreen(const std::string&) override {}
        void TrackLogin(const std::string&) override {}
        void TrackInvite(std::int32_t, const std::string&) override {}
        void TrackShare(const std::string&) override {}
        void TrackLevelProgression(std::int32_t) override {}
        void TrackMovesAdded() override {}
        void TrackRate(const std::string& origin) override { origins.push_back(origin); }
        void TrackShowRatePopup(const std::string&) override {}
        void TrackInterstitial() override {}
        void TrackRewardedVideo() override {}
        std::vector<std::string> origins;
    } rates;
    run.runtime.createObject("AnalyticsManager")
        .addComponent<AnalyticsManager>()
        .RegisterAnalyticsController(rates);
    // Closing with the other button comes first, to show that showing and dismissing the form is
    // not reported as a rate.
    run.manager().showRate();
    run.press("btnNotNow");
    EXPECT_TRUE(rates.origins.empty());
    run.manager().showRate();
    run.press("btnRateNow");
    EXPECT_EQ(rates.origins, std::vector<std::string>{"level"});
}

TEST(RateManager, ASecondManagerRemovesItselfAndTheFirstKeepsItsCounters) {
    // Both values differ from a fresh start, which has a threshold of 90, so a second manager that
    // reset the counters would be noticed.
    RateRun run(false, kRelease0, {{"RateManager::gameTime", 30 * 60.0f}},
                {{"RateManager::nextInterval", 130}});
    RateManager* first = &run.manager();
    placeRateObjects(run.runtime);
    // The second manager starts on this frame, finds the first one in place and removes itself.
    run.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(RateManager::Instance(), first);
    EXPECT_EQ(run.runtime.findAll("RateManager").size(), 1u);
    EXPECT_EQ(first->_nextInterval, 130);
    // Frames have passed since the start, yet this is still the saved 1800 seconds: the time of
    // the current run is not added to this field as it goes.
    EXPECT_FLOAT_EQ(first->_gameTime, 30 * 60.0f);
}

TEST(RateManager, ThePlayTimeIsKeptWhenTheGameIsSentAwayAndAtTheEnd) {
    RateRun run(false, "{}", {{"RateManager::gameTime", 1000.0f}},
                {{"RateManager::nextInterval", 130}});
    run.play(120);
    run.runtime.setApplicationPaused(true);
    // A phone may now end the process without disabling anything: what is stored must count.
    const float atPause = run.runtime.prefs().getFloat("RateManager::gameTime");
    // The tolerance covers the short frames of 1/60 second, which count as play time too.
    EXPECT_NEAR(atPause, 1000 + 120, 0.1);
    EXPECT_EQ(run.runtime.prefs().getInt("RateManager::nextInterval"), 130);

    run.runtime.setApplicationPaused(false);
    run.play(30);
    run.runtime.quit();
    // 1000 saved, 120 before the pause and 30 after it make 1150. Adding the whole run again to
    // what the pause had stored would give 1270.
    EXPECT_NEAR(run.runtime.prefs().getFloat("RateManager::gameTime"), 1000 + 150, 0.1)
        << "the pause counted nothing twice";
}

TEST(RateManager, TheWinPanelAndTheMainMenuReachTheManagerThroughTheirHooks) {
    RateRun run(true);
    // Taken by reference from the shared hooks object. The manager has to have filled it by the
    // end of its first frame, and the check below stops the test before an empty hook is called.
    auto& tryHook = run.runtime.singleton<PuzzleHooks>().tryToShowRate;
    ASSERT_TRUE(tryHook);
    EXPECT_FALSE(tryHook()) << "too early";
    run.play(16 * kMinute);
    EXPECT_TRUE(tryHook());
    EXPECT_TRUE(run.formShown());
}

TEST(StoreReview, AsksForTheReviewWithThePlatformsOpener) {
    RateRun run(false);
    // Goes through the same opener service as the form's button, but needs no form and sets no
    // mark.
    StoreReview::AskForReview("https://strokewise.example/review");
    EXPECT_EQ(run.opener->opened, std::vector<std::string>{"https://strokewise.example/review"});
    EXPECT_GT(StoreReview::GetBuildNumber(), 0);
}

}  // namespace
