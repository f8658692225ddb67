// The analytics front and the social network's back end: the event catalogue, the switches, the
// order of several back ends, app activation around the SDK's initialisation, and a won level.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/analytics_manager.h"
#include "analytics/facebook_analytics_controller.h"
#include "engine/runtime.h"
#include "puzzle/puzzle_hooks.h"
#include "tests/analytics/fake_social_network.h"

namespace {

using testing_support::FakeSocialNetwork;

// Writes each call it hears into a journal shared with other back ends, tagged with its name.
class JournalController final : public IAnalyticsController {
  public:
    // The journal is held by reference and must outlive the controller. Sharing one between
    // controllers is what makes the order of their calls visible.
    JournalController(std::string tag, std::vector<std::string>& journal)
        : tag_(std::move(tag)), journal_(journal) {}
    void TrackBase() override { note("TrackBase"); }
    void TrackScreen(const std::string& s) override { note("TrackScreen " + s); }
    void TrackLogin(const std::string& s) override { note("TrackLogin " + s); }
    void TrackInvite(std::int32_t n, const std::string& s) override {
        note("TrackInvite " + std::to_string(n) + " " + s);
    }
    void TrackShare(const std::string& s) override { note("TrackShare " + s); }
    void TrackLevelProgression(std::int32_t level) override {
        note("TrackLevelProgression " + std::to_string(level));
    }
    void TrackMovesAdded() override { note("TrackMovesAdded"); }
    void TrackRate(const std::string& s) override { note("TrackRate " + s); }
    void TrackShowRatePopup(const std::string& s) override { note("TrackShowRatePopup " + s); }
    void TrackInterstitial() override { note("TrackInterstitial"); }
    void TrackRewardedVideo() override { note("TrackRewardedVideo"); }

  private:
    // The tag comes first, so an entry from back end A reads like "A: TrackShare FB".
    void note(const std::string& call) { journal_.push_back(tag_ + ": " + call); }
    std::string tag_;
    std::vector<std::string>& journal_;
};

// Fails only in TrackBase, the one operation without a switch, so a test can reach the failure
// with default settings.
class ThrowingController final : public IAnalyticsController {
  public:
    void TrackBase() override { throw std::runtime_error("back end down"); }
    void TrackScreen(const std::string&) override {}
    void TrackLogin(const std::string&) override {}
    void TrackInvite(std::int32_t, const std::string&) override {}
    void TrackShare(const std::string&) override {}
    void TrackLevelProgression(std::int32_t) override {}
    void TrackMovesAdded() override {}
    void TrackRate(const std::string&) override {}
    void TrackShowRatePopup(const std::string&) override {}
    void TrackInterstitial() override {}
    void TrackRewardedVideo() override {}
};

// A fresh Runtime with the fake SDK, the settings given as JSON text, and the analytics object
// as the game places it (the front, then the social network's back end).
struct AnalyticsRun {
    // Settings go in before place() is called, because the manager has taken its switches from
    // them by the time place() returns. A merge that reports an error fails the test.
    explicit AnalyticsRun(const std::string& settings = "{}") {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        auto fake = std::make_unique<FakeSocialNetwork>();
        // The pointer is taken before the move; from then on the Runtime owns the fake, and sdk
        // only borrows it.
        sdk = fake.get();
        runtime.provideService<sw::SocialNetwork>(std::move(fake));
        EXPECT_FALSE(runtime.settings().mergeText(settings, "test settings").has_value());
    }
    // The order of the two components matters: the back end registers itself as it is made, so the
    // front has to be there first.
    AnalyticsManager& place() {
        sw::GameObject& object = runtime.createObject("AnalyticsManager");
        AnalyticsManager& manager = object.addComponent<AnalyticsManager>();
        object.addComponent<FacebookAnalyticsController>();
        return manager;
    }
    // Event names in the order the SDK received them, so a test can compare a whole sequence at
    // once.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& event : sdk->events) {
            out.push_back(event.name);
        }
        return out;
    }
    sw::Runtime runtime;
    FakeSocialNetwork* sdk = nullptr;
};

const char* kEverySwitchOn = R"({"AnalyticsManager": {"homeScreen": true, "login": true,
    "share": true, "invite": true, "rate": true, "levelProgression": true, "movesAdded": true,
    "interstitial": true, "rewardedVideo": true}})";

// One operation with the event it should leave behind. The toggle is a pointer to member, so a
// test can apply it to whichever manager it has just placed.
struct CatalogueRow {
    const char* call;
    std::function<void()> track;
    const char* eventName;  // empty: nothing is recorded
    float value;
    bool AnalyticsManager::*toggle;  // none for TrackBase
};

// The calls are static and reach whatever manager is current when track runs, so the rows can be
// built before or after one exists. The invite count 3 becomes the value, while level 12 goes into
// the event name with value 1. Both kinds of rating give the same event, and the three rating rows
// share one switch.
std::vector<CatalogueRow> catalogue() {
    using M = AnalyticsManager;
    return {
        {"TrackBase", [] { M::TrackBase(); }, "", 0, nullptr},
        {"TrackScreen", [] { M::TrackScreen("Home"); }, "Home", 1, &M::homeScreen},
        {"TrackLogin", [] { M::TrackLogin("FB"); }, "Login", 1, &M::login},
        {"TrackInvite", [] { M::TrackInvite(3, "FB"); }, "Friends_Invited", 3, &M::invite},
        {"TrackShare", [] { M::TrackShare("FB"); }, "Share", 1, &M::share},
        {"TrackLevelProgression", [] { M::TrackLevelProgression(12); }, "Progress_Level_12", 1,
         &M::levelProgression},
        {"TrackMovesAdded", [] { M::TrackMovesAdded(); }, "Moves_Added", 1, &M::movesAdded},
        {"TrackRate level", [] { M::TrackRate("level"); }, "fb_mobile_rate", 1, &M::rate},
        {"TrackRate button", [] { M::TrackRate("button"); }, "fb_mobile_rate", 1, &M::rate},
        {"TrackShowRatePopup", [] { M::TrackShowRatePopup("level"); }, "Rate_Popup", 1, &M::rate},
        {"TrackInterstitial", [] { M::TrackInterstitial(); }, "Ads_Interstitial", 1,
         &M::interstitial},
        {"TrackRewardedVideo", [] { M::TrackRewardedVideo(); }, "Ads_Rewarded", 1,
         &M::rewardedVideo},
    };
}

TEST(Analytics, EachOperationRecordsItsCatalogueEventWithNoParameters) {
    for (const CatalogueRow& row : catalogue()) {
        SCOPED_TRACE(row.call);
        // A new Runtime for each row keeps earlier events out of the count below.
        AnalyticsRun run(kEverySwitchOn);
        run.place();
        row.track();
        if (std::string(row.eventName).empty()) {
            EXPECT_TRUE(run.sdk->events.empty());
            continue;
        }
        // The count and the value are asserted, not just expected, because the lines after them
        // index the list and dereference the optional.
        ASSERT_EQ(run.sdk->events.size(), 1u);
        EXPECT_EQ(run.sdk->events[0].name, row.eventName);
        ASSERT_TRUE(run.sdk->events[0].value.has_value());
        EXPECT_FLOAT_EQ(*run.sdk->events[0].value, row.value);
        EXPECT_FALSE(run.sdk->events[0].hasParameters);
    }
}

TEST(Analytics, EachSwitchGuardsItsOwnEventsOnly) {
    for (const CatalogueRow& row : catalogue()) {
        if (row.toggle == nullptr) {
            continue;
        }
        SCOPED_TRACE(row.call);
        AnalyticsRun run(kEverySwitchOn);
        AnalyticsManager& manager = run.place();
        // The switch is changed after the manager was placed, so this also shows that it is read
        // at each call.
        manager.*row.toggle = false;
        row.track();
        EXPECT_TRUE(run.sdk->events.empty()) << "dropped with its switch off";
        // The other switches are still on: every other family still records.
        int recorded = 0;
        // Rows that share the switch are left out, not just the row itself. Eleven rows have a
        // switch: with rate off, its three drop out and 8 events are expected; with any other
        // switch off, 10 are.
        for (const CatalogueRow& other : catalogue()) {
            if (other.toggle != nullptr && other.toggle != row.toggle) {
                other.track();
                ++recorded;
            }
        }
        // Nothing had been recorded before the loop, so the total is exactly what the other rows
        // added.
        EXPECT_EQ(static_cast<int>(run.sdk->events.size()), recorded);
    }
}

TEST(Analytics, SwitchesAreOffUnlessSetAndTheShippedSettingsTurnOnFive) {
    AnalyticsRun bare;
    AnalyticsManager& manager = bare.place();
    for (const CatalogueRow& row : catalogue()) {
        row.track();
    }
    EXPECT_TRUE(bare.sdk->events.empty()) << "every switch defaults to off";
    EXPECT_FALSE(manager.homeScreen || manager.login || manager.share || manager.invite ||
                 manager.rate || manager.levelProgression || manager.movesAdded ||
                 manager.interstitial || manager.rewardedVideo);

    // This reads the real settings file from the source tree, so changing an analytics switch
    // there changes the list expected below.
    auto shipped = sw::Files::readAll(std::string(STROKEWISE_SOURCE_DIR) + "/assets/settings.json");
    ASSERT_TRUE(shipped.has_value());
    // The first Runtime is still alive here, so the static calls have to reach the manager of the
    // newer one for this list to come out.
    AnalyticsRun run(*shipped);
    run.place();
    for (const CatalogueRow& row : catalogue()) {
        row.track();
    }
    // Five switches give seven events: login, invite, share and level progression give one each,
    // and rate gives three.
    EXPECT_EQ(run.names(),
              (std::vector<std::string>{"Login", "Friends_Invited", "Share", "Progress_Level_12",
                                        "fb_mobile_rate", "fb_mobile_rate", "Rate_Popup"}));
}

// The list is read from the settings, but levels 12 and 0 are both recorded although it names only
// 5. The switch alone decides.
TEST(Analytics, LevelsToTrackDoesNotLimitLevelProgression) {
    AnalyticsRun run(R"({"AnalyticsManager": {"levelProgression": true, "levelsToTrack": [5]}})");
    AnalyticsManager& manager = run.place();
    EXPECT_EQ(manager.levelsToTrack, std::vector<std::int32_t>{5});
    AnalyticsManager::TrackLevelProgression(12);
    AnalyticsManager::TrackLevelProgression(0);
    EXPECT_EQ(run.names(), (std::vector<std::string>{"Progress_Level_12", "Progress_Level_0"}));
}

TEST(Analytics, BackEndsHearEveryEventInRegistrationOrder) {
    AnalyticsRun run(kEverySwitchOn);
    AnalyticsManager& manager = run.place();
    std::vector<std::string> journal;
    JournalController first("A", journal);
    JournalController second("B", journal);
    // Both join behind the social network's back end, which place() has already registered.
    manager.RegisterAnalyticsController(first);
    manager.RegisterAnalyticsController(second);
    AnalyticsManager::TrackInvite(3, "FB");
    AnalyticsManager::TrackLevelProgression(4);
    EXPECT_EQ(journal, (std::vector<std::string>{"A: TrackInvite 3 FB", "B: TrackInvite 3 FB",
                                                 "A: TrackLevelProgression 4",
                                                 "B: TrackLevelProgression 4"}));
    // The social network's back end registered first, when it was made.
    EXPECT_EQ(run.names(), (std::vector<std::string>{"Friends_Invited", "Progress_Level_4"}));

    journal.clear();
    // A second registration is added at the end and the first one stays, so A is heard before and
    // after B.
    manager.RegisterAnalyticsController(first);
    AnalyticsManager::TrackShare("FB");
    EXPECT_EQ(journal, (std::vector<std::string>{"A: TrackShare FB", "B: TrackShare FB",
                                                 "A: TrackShare FB"}))
        << "registered twice, heard twice";
}

TEST(Analytics, TrackBaseWithEverySwitchOffReachesEveryBackEndAndRecordsNothing) {
    AnalyticsRun run;
    AnalyticsManager& manager = run.place();
    std::vector<std::string> journal;
    JournalController first("A", journal);
    JournalController second("B", journal);
    manager.RegisterAnalyticsController(first);
    manager.RegisterAnalyticsController(second);
    AnalyticsManager::TrackBase();
    // With its switch off the login never reaches the journals, which shows that the front drops
    // it before the walk and leaves no filtering to the back ends.
    AnalyticsManager::TrackLogin("FB");
    EXPECT_EQ(journal, (std::vector<std::string>{"A: TrackBase", "B: TrackBase"}));
    EXPECT_TRUE(run.sdk->events.empty());
}

TEST(Analytics, AThrowingBackEndEndsTheWalkAndTheCallerSeesIt) {
    AnalyticsRun run;
    AnalyticsManager& manager = run.place();
    std::vector<std::string> journal;
    ThrowingController broken;
    JournalController later("B", journal);
    // The walk meets the social network's back end, then the broken one, then B. The exception
    // leaves the loop at the second, so B's journal stays empty.
    manager.RegisterAnalyticsController(broken);
    manager.RegisterAnalyticsController(later);
    EXPECT_THROW(AnalyticsManager::TrackBase(), std::runtime_error);
    EXPECT_TRUE(journal.empty());
}

TEST(Analytics, WithoutAManagerEventsAreDropped) {
    AnalyticsRun run(kEverySwitchOn);
    // place() is not called, so every switch is on in the settings but no manager exists to read
    // them. The calls must simply return.
    for (const CatalogueRow& row : catalogue()) {
        row.track();
    }
    EXPECT_EQ(AnalyticsManager::Instance(), nullptr);
    EXPECT_TRUE(run.sdk->events.empty());
}

TEST(Analytics, ASecondManagerRemovesItselfAndItsBackEnd) {
    AnalyticsRun run(kEverySwitchOn);
    AnalyticsManager& first = run.place();
    // Weak handles are taken before the frame, because the plain reference to the second manager
    // is no longer usable once its object is destroyed.
    sw::Weak<sw::GameObject> firstObject(&first.gameObject());
    AnalyticsManager& second = run.place();
    sw::Weak<sw::GameObject> secondObject(&second.gameObject());
    // Removal is deferred, and running one frame carries it out.
    run.runtime.runFrame(1.0 / 60);
    EXPECT_FALSE(secondObject) << "destroyed";
    ASSERT_TRUE(firstObject);
    EXPECT_TRUE(firstObject->persistent());
    EXPECT_EQ(AnalyticsManager::Instance(), &first);
    // One controller is left, so the second object's back end did not stay registered with the
    // first manager; if it had, the share below would be recorded twice.
    EXPECT_EQ(first.controllers().size(), 1u);
    AnalyticsManager::TrackShare("FB");
    EXPECT_EQ(run.names(), std::vector<std::string>{"Share"}) << "recorded once";
}

TEST(Analytics, AWonLevelReportsThroughThePuzzleHook) {
    AnalyticsRun run(R"({"AnalyticsManager": {"levelProgression": true}})");
    run.place();
    // Placing the analytics object fills this hook, which lets the puzzle report a won level
    // without calling the analytics front itself.
    auto& hook = run.runtime.singleton<PuzzleHooks>().trackLevelProgression;
    // An empty hook must stop the test here, before it is called.
    ASSERT_TRUE(hook);
    // Level 0 is reported like any other and not taken for a missing level.
    hook(0);
    hook(12);
    EXPECT_EQ(run.names(), (std::vector<std::string>{"Progress_Level_0", "Progress_Level_12"}));
}

TEST(Analytics, ResumeBeforeInitialisationInitialisesThenActivates) {
    AnalyticsRun run;
    run.place();
    // Placing the object does not start the SDK; the first frame does. Initialisation stays open
    // until the test completes it, which leaves room to check that no activation comes early.
    run.runtime.runFrame(1.0 / 60);  // start: the application is in the front
    EXPECT_EQ(run.sdk->initializeCalls, 1);
    EXPECT_EQ(run.sdk->activations, 0) << "not before the SDK is ready";
    EXPECT_FALSE(run.sdk->lastHideGame) << "only the completion is passed";
    // Finishing the initialisation delivers the activation that was waiting, with no further frame
    // or resume.
    run.sdk->completeInit();
    EXPECT_EQ(run.sdk->activations, 1);

    // Once initialised, a return from the background activates at once; a pause does nothing.
    run.runtime.setApplicationPaused(true);
    EXPECT_EQ(run.sdk->activations, 1);
    // Activations go from 1 to 2 while the initialise count stays at 1: a later resume uses the
    // SDK that is already running.
    run.runtime.setApplicationPaused(false);
    EXPECT_EQ(run.sdk->activations, 2);
    EXPECT_EQ(run.sdk->initializeCalls, 1);
}

TEST(Analytics, ResumeAfterInitialisationActivatesAtOnce) {
    AnalyticsRun run;
    // Set before the first frame, where the check is made; the SDK then counts as ready, so
    // activation comes without an initialise call.
    run.sdk->initialized = true;
    run.place();
    run.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(run.sdk->initializeCalls, 0);
    EXPECT_EQ(run.sdk->activations, 1);
}

}  // namespace
