// The ad front: placement policy, prime test, adapter order, readiness, and game time while ads
// are on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/advertisement_manager.h"
#include "engine/runtime.h"
#include "tests/ads/fake_ad_network.h"

// Drives the ad front's static calls against a manager in a fresh runtime and a fake adapter that
// keeps each show's callback until the test answers it. A request first passes the front's own
// rules (switches, level or prime count, gap since the last interstitial), then goes to the first
// ready adapter. Game time stands at 0 from a taken request until its report, so a test must
// answer a show before it expects time to run again. The struct here only forwards to the
// manager's prime test; the cases below reach the rest through the static calls and the manager's
// own members.
struct AdvertisementManagerTestAccess {
    static bool isPrime(const AdvertisementManager& manager, int number) {
        return manager.IsPrimeNumber(number);
    }
};

namespace {

using ads_test::FakeAdapter;

// Base for the tests that need one working manager. Each test gets its own runtime, so level,
// saved data and registered adapters do not carry over from one test to the next.
class AdFront : public ::testing::Test {
  protected:
    AdFront() {
        // Capture has to be on before any request is made, because several tests look for the
        // front's messages with contains().
        runtime.log().setCapture(true);
        runtime.log().setEchoToStderr(false);
        manager =
            &runtime.createObject("AdvertisementManager").addComponent<AdvertisementManager>();
        // Both kinds are switched on here, so a refusal in a test comes from the rule under test.
        // Tests about the switches turn them off again.
        manager->enableInterstitial = true;
        manager->enableRewardedVideo = true;
    }
    float scale() const { return runtime.time().timeScale(); }

    sw::Runtime runtime;
    AdvertisementManager* manager = nullptr;
};

// The first manager becomes the instance and its object is made persistent. A later one marks its
// own object for destruction already during addComponent, with no frame in between, and leaves the
// instance as it was.
TEST_F(AdFront, TheFirstManagerIsTheInstanceAndADuplicateGoes) {
    EXPECT_EQ(AdvertisementManager::Instance(), manager);
    EXPECT_TRUE(manager->gameObject().persistent());
    sw::GameObject& second = runtime.createObject("AdvertisementManager");
    second.addComponent<AdvertisementManager>();
    EXPECT_TRUE(second.pendingDestroy());
    EXPECT_EQ(AdvertisementManager::Instance(), manager);
}

// Runs without the fixture, so no manager exists. The calls answer false and drop the callback,
// unlike a request that finds a manager but no ready adapter, which reports Failed to its
// callback.
TEST(AdFrontAbsent, EverythingAnswersNoAndNoCallbackRuns) {
    sw::Runtime runtime;
    int calls = 0;
    EXPECT_FALSE(AdvertisementManager::IsInterstitialReady());
    EXPECT_FALSE(AdvertisementManager::IsRewardedVideoReady());
    EXPECT_FALSE(AdvertisementManager::ShowInterstitial(7, [&](AdResult) { ++calls; }));
    EXPECT_FALSE(AdvertisementManager::ShowRewardedVideo([&](AdResult) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(runtime.time().timeScale(), 1);
}

// One row: the manager's settings, a run of requests made on the same manager, and what each must
// lead to. The requests build on each other, since the prime rule counts them in level.
struct PolicyCase {
    const char* name;
    bool enableInterstitial;
    bool usePrimesSelector;
    int level;
    std::vector<int> currentLevels;  // one request each
    // Expected answer for each request, read by the same index as currentLevels, so both lists
    // must have the same length.
    std::vector<bool> attempted;
    // With the primes selector level is a running count and grows by one per request. Without it
    // level is a fixed threshold and stays put, and with interstitials off nothing is counted.
    int levelAfter;
};

// AdFront already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class PlacementPolicy : public AdFront, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(PlacementPolicy, DecidesWhichRequestsReachTheAdapter) {
    const PolicyCase& c = GetParam();
    manager->enableInterstitial = c.enableInterstitial;
    manager->usePrimesSelector = c.usePrimesSelector;
    manager->level = c.level;
    FakeAdapter adapter;
    manager->RegisterAdManager(&adapter);
    for (std::size_t i = 0; i < c.currentLevels.size(); ++i) {
        // The adapter keeps the callbacks of earlier requests, so only the growth of the list
        // tells whether this request reached it.
        const std::size_t showsBefore = adapter.interstitials.size();
        int callbacks = 0;
        const bool taken = AdvertisementManager::ShowInterstitial(c.currentLevels[i],
                                                                  [&](AdResult) { ++callbacks; });
        EXPECT_EQ(taken, c.attempted[i]) << "request " << i + 1;
        EXPECT_EQ(adapter.interstitials.size() - showsBefore, c.attempted[i] ? 1u : 0u);
        // A refusal leaves time alone; a taken request stops it until the adapter reports.
        EXPECT_FLOAT_EQ(scale(), c.attempted[i] ? 0 : 1) << "request " << i + 1;
        if (taken) {
            // The report must come before the next turn of the loop: it sets the scale back to 1,
            // which the next refused request expects to find.
            adapter.interstitials.back()(AdResult::Finished);
            EXPECT_EQ(callbacks, 1);
        } else {
            EXPECT_EQ(callbacks, 0);
        }
        EXPECT_FLOAT_EQ(scale(), 1);
    }
    EXPECT_EQ(manager->Level(), c.levelAfter);
}

// With the selector on, a request shows when its count is not prime: from 0 the counts 1, 2 and 3
// pass as prime and show nothing, 4 shows, 5 does not, 6 does, and 8, 9 and 10 show in a row. From
// 10, count 11 is refused and 12 shows. The level passed in plays no part there: 200 with level 3
// shows because the count becomes 4. With the selector off, the level passed in must reach the
// threshold: against 5, requests 5 and 6 show while 4 and 0 do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementPolicy,
    ::testing::Values(
        PolicyCase{"PrimesFromZero",
                   true,
                   true,
                   0,
                   {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                   {false, false, false, true, false, true, false, true, true, true},
                   10},
        PolicyCase{"PrimesFromTen", true, true, 10, {0, 0}, {false, true}, 12},
        PolicyCase{"PrimesIgnoreTheLevel", true, true, 3, {200}, {true}, 4},
        PolicyCase{"ThresholdFive", true, false, 5, {4, 5, 6, 0}, {false, true, true, false}, 5},
        PolicyCase{"InterstitialsOff",
                   false,
                   true,
                   0,
                   {0, 0, 0, 0, 0},
                   {false, false, false, false, false},
                   0}),
    [](const auto& param) { return std::string(param.param.name); });

// Numbers below four, negative ones and 0 and 1 included, count as prime. The placement rule leans
// on this: a count starting at 0 gives no interstitial before the fourth request.
TEST_F(AdFront, PrimeTestTakesEverythingBelowFourAsPrime) {
    for (int number : {-7, 0, 1, 2, 3, 5, 7, 11, 13, 97}) {
        EXPECT_TRUE(AdvertisementManagerTestAccess::isPrime(*manager, number)) << number;
    }
    // The squares of primes matter most here: 25, 49, 121 and 169 have no divisor below their root
    // but 1, so a search that stops just short of the root would call them prime.
    for (int number : {4, 9, 25, 49, 6, 15, 121, 169}) {
        EXPECT_FALSE(AdvertisementManagerTestAccess::isPrime(*manager, number)) << number;
    }
}

// Order() is used as an insert position, limited to the current length of the list; it is not a
// sort key. For orders 5 then 3, the 5 goes to position 0 of the empty list and the 3 is cut to
// position 1, giving 5, 3. For 0, 0, 1 the second 0 goes in front of the first and the 1 lands
// between them.
TEST_F(AdFront, AdaptersAreInsertedAtTheirClampedOrder) {
    struct OrderCase {
        std::vector<int> orders;
        std::vector<int> listed;
    };
    const std::vector<OrderCase> cases = {{{1, 0}, {0, 1}},
                                          {{0, 1}, {0, 1}},
                                          {{5, 3}, {5, 3}},
                                          {{0, 0, 1}, {0, 1, 0}},
                                          {{-4, 2}, {-4, 2}}};
    for (const OrderCase& c : cases) {
        // The list holds plain pointers to the previous case's adapters, which are gone by now, so
        // it must be emptied before anything is inserted or read.
        manager->_adManagers.clear();
        std::vector<FakeAdapter> adapters;
        adapters.reserve(c.orders.size());
        for (int order : c.orders) {
            adapters.emplace_back(order);
        }
        // Registration waits until all adapters are built, since growing the vector would move
        // them and leave the registered pointers dangling.
        for (FakeAdapter& adapter : adapters) {
            manager->RegisterAdManager(&adapter);
        }
        std::vector<int> listed;
        for (IAdManager* adapter : manager->_adManagers) {
            listed.push_back(adapter->Order());
        }
        EXPECT_EQ(listed, c.listed);
    }
    manager->_adManagers.clear();
    FakeAdapter twice;
    // Registering does not look for duplicates: the same adapter twice gives two entries.
    manager->RegisterAdManager(&twice);
    manager->RegisterAdManager(&twice);
    EXPECT_EQ(manager->_adManagers.size(), 2u);
}

TEST_F(AdFront, TheFirstReadyAdapterShowsAndLaterOnesAreNotAsked) {
    FakeAdapter first(0);
    FakeAdapter second(1);
    manager->RegisterAdManager(&first);
    manager->RegisterAdManager(&second);
    manager->level = 3;  // the next request counts 4

    first.interstitialReady = false;
    first.rewardedReady = false;
    EXPECT_TRUE(AdvertisementManager::ShowInterstitial(0));
    EXPECT_TRUE(AdvertisementManager::ShowRewardedVideo([](AdResult) {}));
    EXPECT_TRUE(first.interstitials.empty());
    EXPECT_TRUE(first.rewarded.empty());
    EXPECT_EQ(second.interstitials.size(), 1u);
    EXPECT_EQ(second.rewarded.size(), 1u);
    second.interstitials.back()(AdResult::Finished);
    second.rewarded.back()(AdResult::Finished);

    first.interstitialReady = first.rewardedReady = true;
    // The counters are cleared because the first half asked the second adapter; from here on any
    // question to it would show up as more than 0.
    second.interstitialReadyAsked = second.rewardedReadyAsked = 0;
    // The earlier request raised the count to 4. Without this reset the next one would count 5, a
    // prime, and be refused before any adapter is asked.
    manager->level = 3;
    EXPECT_TRUE(AdvertisementManager::ShowInterstitial(0));
    EXPECT_TRUE(AdvertisementManager::ShowRewardedVideo([](AdResult) {}));
    EXPECT_EQ(first.interstitials.size(), 1u);
    EXPECT_EQ(first.rewarded.size(), 1u);
    EXPECT_EQ(second.interstitialReadyAsked + second.rewardedReadyAsked, 0);
    EXPECT_EQ(second.interstitials.size(), 1u);
}

// The front's IsInterstitialReady goes by the adapters' rewarded readiness, while ShowInterstitial
// goes by their interstitial readiness. The two can therefore disagree: here the query says no and
// the show still goes through.
TEST_F(AdFront, InterstitialReadinessAsksForARewardedVideo) {
    FakeAdapter adapter;
    adapter.interstitialReady = true;
    adapter.rewardedReady = false;
    manager->RegisterAdManager(&adapter);
    EXPECT_FALSE(AdvertisementManager::IsInterstitialReady());
    EXPECT_FALSE(AdvertisementManager::IsRewardedVideoReady());
    EXPECT_EQ(adapter.interstitialReadyAsked, 0);
    manager->level = 3;
    EXPECT_TRUE(AdvertisementManager::ShowInterstitial(0));
    EXPECT_EQ(adapter.interstitials.size(), 1u);

    adapter.rewardedReady = true;
    EXPECT_TRUE(AdvertisementManager::IsInterstitialReady());
    EXPECT_TRUE(AdvertisementManager::IsRewardedVideoReady());
}

TEST_F(AdFront, NoAdapterReadyRestoresTimeBeforeTheCallback) {
    FakeAdapter adapter;
    adapter.interstitialReady = adapter.rewardedReady = false;
    manager->RegisterAdManager(&adapter);
    // A scale other than 1 tells restoring the found value apart from simply setting time back to
    // normal speed.
    runtime.time().setTimeScale(0.5f);
    std::vector<AdResult> results;
    // Starts at a value no scale here takes, so a callback that never ran could not pass the check
    // below.
    float scaleInCallback = -1;
    EXPECT_FALSE(AdvertisementManager::ShowRewardedVideo([&](AdResult result) {
        results.push_back(result);
        scaleInCallback = scale();
    }));
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Failed});
    EXPECT_FLOAT_EQ(scaleInCallback, 0.5f);
    // Time is stopped even for a request that no adapter takes, so the front has to put it back
    // itself, and does so before the callback runs.
    EXPECT_TRUE(runtime.log().contains("AdvertisementManager.ShowRewardedVideo: timeScale = 0"));
    EXPECT_TRUE(runtime.log().contains(
        "AdvertisementManager.ShowRewardedVideo: timeScale restored to 0.5, result = Failed"));

    // Without a callback: time comes back and nothing else happens.
    manager->level = 3;
    EXPECT_FALSE(AdvertisementManager::ShowInterstitial(0));
    EXPECT_FLOAT_EQ(scale(), 0.5f);
    EXPECT_EQ(manager->pendingAds(), 0);
}

// A switched-off kind is refused outright: the callback is not called, not even with Failed, and
// time is not touched.
TEST_F(AdFront, RewardedVideosAreOffUnlessEnabled) {
    FakeAdapter adapter;
    manager->RegisterAdManager(&adapter);
    manager->enableRewardedVideo = false;
    int calls = 0;
    EXPECT_FALSE(AdvertisementManager::ShowRewardedVideo([&](AdResult) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(adapter.rewarded.empty());
    EXPECT_FLOAT_EQ(scale(), 1);
}

TEST_F(AdFront, TheRewardedResultReachesTheCallbackUnchanged) {
    FakeAdapter adapter;
    manager->RegisterAdManager(&adapter);
    for (AdResult sent :
         {AdResult::Finished, AdResult::Skipped, AdResult::Failed, AdResult::NotReady}) {
        std::vector<AdResult> got;
        ASSERT_TRUE(AdvertisementManager::ShowRewardedVideo([&](AdResult r) { got.push_back(r); }));
        EXPECT_FLOAT_EQ(scale(), 0);
        adapter.rewarded.back()(sent);
        EXPECT_EQ(got, std::vector<AdResult>{sent});
        EXPECT_FLOAT_EQ(scale(), 1);
    }
}

// A second request while the first ad is on screen would find the scale at 0; restoring what each
// request found would leave the game frozen for good. Time stays stopped until the last report
// and then comes back to what the first request found, in whatever order the ads report.
TEST_F(AdFront, OverlappingRequestsShareOnePause) {
    FakeAdapter adapter;
    manager->RegisterAdManager(&adapter);
    // Both report orders are tried on the same manager, which also shows that a finished pause
    // leaves nothing behind for the next one.
    for (bool firstReportsFirst : {true, false}) {
        runtime.time().setTimeScale(0.75f);
        manager->level = 3;
        ASSERT_TRUE(AdvertisementManager::ShowInterstitial(0));
        ASSERT_TRUE(AdvertisementManager::ShowRewardedVideo([](AdResult) {}));
        EXPECT_EQ(manager->pendingAds(), 2);
        // The adapter still holds the callbacks of the earlier round, so back() is needed to get
        // this round's.
        InterstitialCallback first = adapter.interstitials.back();
        RewardedAdCallback second = adapter.rewarded.back();
        if (firstReportsFirst) {
            first(AdResult::Finished);
        } else {
            second(AdResult::Finished);
        }
        EXPECT_FLOAT_EQ(scale(), 0);
        if (firstReportsFirst) {
            second(AdResult::Skipped);
        } else {
            first(AdResult::Skipped);
        }
        EXPECT_FLOAT_EQ(scale(), 0.75f);
        EXPECT_EQ(manager->pendingAds(), 0);
    }
    // This message comes from the first round, where the interstitial reports Finished while the
    // video is still open. In the second round it reports last, with Skipped.
    EXPECT_TRUE(
        runtime.log().contains("AdvertisementManager.ShowInterstitial: timeScale stays 0, 1 "
                               "more ad(s) to report, result = Finished"));
}

TEST_F(AdFront, AnAdapterReportingTwiceDoesNotEndAnotherAdsPause) {
    FakeAdapter adapter;
    manager->RegisterAdManager(&adapter);
    std::vector<AdResult> got;
    ASSERT_TRUE(AdvertisementManager::ShowRewardedVideo([&](AdResult r) { got.push_back(r); }));
    ASSERT_TRUE(AdvertisementManager::ShowRewardedVideo([](AdResult) {}));
    RewardedAdCallback first = adapter.rewarded.front();
    first(AdResult::Finished);
    // The repeated report reaches the caller again but must not be counted again: with two ads
    // pending, counting it would bring the number to 0 and start time under the second video.
    first(AdResult::Finished);
    EXPECT_FLOAT_EQ(scale(), 0);  // the second video is still on screen
    EXPECT_EQ(got.size(), 2u);    // the caller hears what the adapter said
    adapter.rewarded.back()(AdResult::Finished);
    EXPECT_FLOAT_EQ(scale(), 1);
}

// The gap after an interstitial: only one that was on screen starts it, it is counted on the
// wall clock from the saved end, and so it holds for a new run on the same saved data.
TEST_F(AdFront, AnInterstitialOnScreenStartsAGapThatTheSavedEndKeeps) {
    struct Case {
        AdResult result;
        bool startsGap;
    };
    const std::vector<Case> cases = {{AdResult::Finished, true},
                                     {AdResult::Skipped, true},
                                     {AdResult::Failed, false},
                                     {AdResult::NotReady, false}};
    for (const Case& c : cases) {
        // Each case needs its own saved data and clock. The fixture's runtime is still alive, but
        // the static calls must reach this run's manager, the only one with an adapter.
        sw::Runtime run;
        run.log().setCapture(true);
        run.log().setEchoToStderr(false);
        auto& front = run.createObject("AdvertisementManager").addComponent<AdvertisementManager>();
        front.enableInterstitial = true;
        // With the selector off, request 0 meets the default threshold every time, so only the gap
        // can refuse a request here.
        front.usePrimesSelector = false;
        front.interstitialGapSeconds = 150;
        FakeAdapter adapter;
        front.RegisterAdManager(&adapter);
        ASSERT_TRUE(AdvertisementManager::ShowInterstitial(0));
        adapter.interstitials.back()(c.result);
        // One second short of the gap: 150 - 149 leaves the 1 s named in the message. The further
        // second below makes it exactly 150, which is already enough.
        run.time().moveWallClock(149);
        EXPECT_EQ(AdvertisementManager::ShowInterstitial(0), !c.startsGap)
            << adResultName(c.result);
        if (!c.startsGap) {
            continue;
        }
        EXPECT_TRUE(
            run.log().contains("AdvertisementManager.ShowInterstitial: 1 s left of the gap since "
                               "the last interstitial"));
        EXPECT_EQ(adapter.interstitials.size(), 1u) << "a refused request reaches no adapter";
        EXPECT_FLOAT_EQ(run.time().timeScale(), 1);
        run.time().moveWallClock(1);
        EXPECT_TRUE(AdvertisementManager::ShowInterstitial(0)) << adResultName(c.result);
    }
}

// Stands for a new start of the game: the saved end is written before the manager exists, and no
// interstitial has been shown in this run. An end 149 s ago still refuses and one 150 s ago does
// not. An end that lies ahead of the clock or cannot be read as a number does not hold ads back.
TEST(AdFrontRestart, TheSavedEndOfTheLastInterstitialHoldsTheGap) {
    struct Case {
        const char* name;
        std::string savedEnd;  // relative to now when a number: seconds ago
        bool shown;
    };
    const std::vector<Case> cases = {
        {"ended 10 s ago", "10", false},
        {"ended 149 s ago", "149", false},
        {"ended 150 s ago", "150", true},
        {"ended a day ago", "86400", true},
        {"ahead of the clock", "-3600", true},
        {"not a time", "soon", true},
        {"never", "", true},
    };
    for (const Case& c : cases) {
        sw::Runtime run;
        run.log().setCapture(true);
        run.log().setEchoToStderr(false);
        if (!c.savedEnd.empty()) {
            const bool number = c.savedEnd != "soon";
            // The end is saved as text holding wall-clock seconds, so "10" becomes now minus 10
            // and "-3600" an hour ahead of now. When savedEnd is empty the key is not written at
            // all.
            run.prefs().setString(
                AdvertisementManager::kLastInterstitialEndKey,
                number ? std::to_string(run.time().wallClock() - std::stoll(c.savedEnd))
                       : c.savedEnd);
        }
        run.settings().mergeText(
            R"({"AdvertisementManager": {"enableInterstitial": true, "usePrimesSelector": false,
                "interstitialGapSeconds": 150}})",
            "test settings");
        auto& front = run.createObject("AdvertisementManager").addComponent<AdvertisementManager>();
        // The switches and the gap come from the settings text here rather than from the fields,
        // so the check on the next line also covers reading them.
        front.applySettings(run.settings());
        EXPECT_EQ(front.interstitialGapSeconds, 150) << c.name;
        FakeAdapter adapter;
        front.RegisterAdManager(&adapter);
        EXPECT_EQ(AdvertisementManager::ShowInterstitial(0), c.shown) << c.name;
        EXPECT_EQ(adapter.interstitials.size(), c.shown ? 1u : 0u) << c.name;
    }
}

}  // namespace
