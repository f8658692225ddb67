// The network adapter over a fake network, through the front as the game uses it, and the ad
// button.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ads/ad_button.h"
#include "ads/ad_network_manager.h"
#include "ads/advertisement_manager.h"
#include "engine/runtime.h"
#include "tests/ads/fake_ad_network.h"

namespace {

using ads_test::FakeAdNetwork;

// Gives each test its own runtime with a captured log and a fake network installed as the service.
// Placing the components is left to the test, so that it can first change how the fake will
// answer.
class Adapter : public ::testing::Test {
  protected:
    Adapter() {
        runtime.log().setCapture(true);
        runtime.log().setEchoToStderr(false);
        auto owned = std::make_unique<FakeAdNetwork>();
        // Taken before the move: the runtime owns the fake from then on, and this pointer only
        // lets the test steer and inspect it.
        network = owned.get();
        runtime.provideService<sw::AdNetwork>(std::move(owned));
    }
    // The front and its adapter on one object, as the game places them.
    void place() {
        // Held until the fields below are set, so that the components do not start with default
        // ids and switches.
        runtime.holdLifecycle();
        sw::GameObject& object = runtime.createObject("AdvertisementManager");
        manager = &object.addComponent<AdvertisementManager>();
        manager->enableInterstitial = true;
        manager->enableRewardedVideo = true;
        manager->level = 3;  // the next interstitial request counts 4 and passes
        adapter = &object.addComponent<AdNetworkManager>();
        adapter->googleGameId = "1234567";
        adapter->appleGameId = "7654321";
        runtime.releaseLifecycle();
    }
    void frames(int count) {
        // Sixty frames make one second of unscaled time.
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }

    sw::Runtime runtime;
    FakeAdNetwork* network = nullptr;
    AdvertisementManager* manager = nullptr;
    AdNetworkManager* adapter = nullptr;
};

TEST_F(Adapter, StartsTheNetworkWithTheGameIdAndRegistersOnce) {
    place();
    EXPECT_EQ(network->initializedWith, std::vector<std::string>{"1234567"});
    ASSERT_EQ(manager->_adManagers.size(), 1u);
    EXPECT_EQ(manager->_adManagers[0], adapter);
}

TEST_F(Adapter, ANetworkThatDidNotStartIsNeverAsked) {
    network->startsUp = false;
    place();
    EXPECT_TRUE(manager->_adManagers.empty());
    network->startsUp = true;  // starting later changes nothing: the adapter asked only once
    // Cleared so that the check below sees just the questions asked after the failed start.
    network->readyAsked.clear();
    std::vector<AdResult> got;
    EXPECT_FALSE(AdvertisementManager::ShowRewardedVideo([&](AdResult r) { got.push_back(r); }));
    // The callback hears of the failure even though the call itself returns false.
    EXPECT_EQ(got, std::vector<AdResult>{AdResult::Failed});
    EXPECT_FALSE(AdvertisementManager::IsRewardedVideoReady());
    EXPECT_TRUE(network->readyAsked.empty());
    // A show that never began must not leave game time stopped.
    EXPECT_FLOAT_EQ(runtime.time().timeScale(), 1);
}

TEST_F(Adapter, TheNetworksOutcomesBecomeAdResults) {
    place();
    struct OutcomeCase {
        // Plain numbers are cast to the enum, so the test also pins the network's numbering and
        // not just the names.
        int networkNumber;
        AdResult expected;
    };
    for (const OutcomeCase& c : std::vector<OutcomeCase>{
             {2, AdResult::Finished}, {1, AdResult::Skipped}, {0, AdResult::Failed}}) {
        const auto outcome = static_cast<sw::AdShowOutcome>(c.networkNumber);
        std::vector<AdResult> rewarded;
        ASSERT_TRUE(
            AdvertisementManager::ShowRewardedVideo([&](AdResult r) { rewarded.push_back(r); }));
        EXPECT_EQ(network->shows.back().first, "rewardedVideo");
        // The front stops time while the ad is up, and the reported outcome must set it running
        // again, whichever outcome it is.
        EXPECT_FLOAT_EQ(runtime.time().timeScale(), 0);
        network->report(outcome);
        EXPECT_EQ(rewarded, std::vector<AdResult>{c.expected}) << c.networkNumber;
        EXPECT_FLOAT_EQ(runtime.time().timeScale(), 1);

        std::vector<AdResult> interstitial;
        // Put back in each round, because an interstitial request advances the count and passes
        // when it reaches 4.
        manager->level = 3;
        ASSERT_TRUE(AdvertisementManager::ShowInterstitial(
            0, [&](AdResult r) { interstitial.push_back(r); }));
        EXPECT_EQ(network->shows.back().first, "");  // the default placement
        network->report(outcome);
        EXPECT_EQ(interstitial, std::vector<AdResult>{c.expected}) << c.networkNumber;
        EXPECT_FLOAT_EQ(runtime.time().timeScale(), 1);
    }
}

// The not-ready answer sets wasNotReady, and the next readiness query uses it up: it returns false
// and clears the flag even though an ad is available by then. The query after that reaches the
// network again.
TEST_F(Adapter, ARewardedShowWithoutAnAdAnswersNotReadyOnceMore) {
    place();
    network->placementReady = false;
    std::vector<AdResult> got;
    adapter->ShowRewardedVideo([&](AdResult r) { got.push_back(r); });
    EXPECT_EQ(got, std::vector<AdResult>{AdResult::NotReady});
    EXPECT_TRUE(adapter->wasNotReady);
    EXPECT_TRUE(network->shows.empty());

    network->placementReady = true;
    network->readyAsked.clear();
    EXPECT_FALSE(adapter->IsRewardedVideoReady());  // without asking the network
    EXPECT_TRUE(network->readyAsked.empty());
    EXPECT_FALSE(adapter->wasNotReady);
    EXPECT_TRUE(adapter->IsRewardedVideoReady());
    EXPECT_EQ(network->readyAsked, std::vector<std::string>{"rewardedVideo"});
}

TEST_F(Adapter, AnInterstitialWithoutAnAdAnswersBeforeTheLogLine) {
    place();
    network->defaultReady = false;
    const char* line = "Interstitial ad not ready at the moment! Please try again later!";
    std::vector<AdResult> got;
    // Starts as true so that the check below fails if the callback never runs.
    bool loggedBeforeCallback = true;
    adapter->ShowInterstitial([&](AdResult r) {
        got.push_back(r);
        // Looks at the log from inside the callback, which is the one moment that shows which of
        // the two came first.
        loggedBeforeCallback = runtime.log().contains(line);
    });
    EXPECT_EQ(got, std::vector<AdResult>{AdResult::NotReady});
    EXPECT_FALSE(loggedBeforeCallback);
    EXPECT_EQ(runtime.log().count(line), 1);
    // Unlike the rewarded case, a missing interstitial leaves the flag alone.
    EXPECT_FALSE(adapter->wasNotReady);
}

TEST_F(Adapter, TheOutcomeGoesToTheLatestRequestsCallback) {
    place();
    std::vector<int> heard;
    adapter->ShowRewardedVideo([&](AdResult) { heard.push_back(1); });
    adapter->ShowRewardedVideo([&](AdResult) { heard.push_back(2); });
    // The outcome arrives through the first show, yet the second request's callback hears it: a
    // newer request replaces the callback that was waiting.
    network->shows.front().second.resultCallback(sw::AdShowOutcome::Finished);
    EXPECT_EQ(heard, std::vector<int>{2});
}

TEST_F(Adapter, ADuplicateFrontGoesWithItsAdapterUnregistered) {
    // The second place() points `manager` at the duplicate, so the original is remembered here.
    place();
    AdvertisementManager* first = manager;
    place();
    EXPECT_TRUE(manager->gameObject().pendingDestroy());
    EXPECT_EQ(AdvertisementManager::Instance(), first);
    EXPECT_EQ(first->_adManagers.size(), 1u);
    // One start in total shows that the duplicate's adapter never reached the network.
    EXPECT_EQ(network->initializedWith.size(), 1u);
}

TEST_F(Adapter, GameTimeStandsStillWhileTheAdShowsAndRunsAfterwards) {
    place();
    frames(1);
    ASSERT_TRUE(AdvertisementManager::ShowInterstitial(0));
    const double before = runtime.time().gameTime();
    frames(30);
    // Thirty frames at a time scale of 0 add nothing to game time.
    EXPECT_DOUBLE_EQ(runtime.time().gameTime(), before);
    network->report(sw::AdShowOutcome::Finished);
    frames(30);
    // Thirty frames of 1/60 s add 0.5 s; the tolerance absorbs rounding in the sum.
    EXPECT_NEAR(runtime.time().gameTime() - before, 0.5, 1e-9);
}

// Places the button apart from the front, so a test can have one without the other.
class AdButtonCheck : public Adapter {
  protected:
    sw::GameObject& placeButton() {
        sw::GameObject& canvas = runtime.createObject("Canvas");
        sw::GameObject& button = runtime.createObject("btnAd", &canvas);
        button.addComponent<AdButton>();
        return button;
    }
};

TEST_F(AdButtonCheck, HiddenWhileThereIsNoFront) {
    sw::GameObject& button = placeButton();
    frames(1);
    EXPECT_FALSE(button.activeSelf());
    // Two seconds leave room for several of the button's checks, none of which may show it.
    frames(120);
    EXPECT_FALSE(button.activeSelf());
}

// The button has to go on checking while it is hidden, or it could not come back by itself.
TEST_F(AdButtonCheck, ComesBackWithinAFifthOfASecondOfAReadyVideo) {
    place();
    network->placementReady = false;
    sw::GameObject& button = placeButton();
    frames(1);
    EXPECT_FALSE(button.activeSelf());
    frames(60);
    EXPECT_FALSE(button.activeSelf());
    network->placementReady = true;
    frames(12);  // 0.2 s of game time
    EXPECT_TRUE(button.activeSelf());

    // The check waits on game time: while an ad holds time still, the button is not refreshed.
    ASSERT_TRUE(AdvertisementManager::ShowRewardedVideo([](AdResult) {}));
    // The video is gone from here on, but the button stays visible because its next check falls
    // due in game time, which is stopped.
    network->placementReady = false;
    frames(60);
    EXPECT_TRUE(button.activeSelf());
    network->report(sw::AdShowOutcome::Finished);
    // Thirteen frames are about 0.217 s of game time, just over the 0.2 s between checks.
    frames(13);
    EXPECT_FALSE(button.activeSelf());
}

}  // namespace
