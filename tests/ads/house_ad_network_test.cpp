// The house ads in the real game screens, as a player meets them: game time, the round
// clock and tweens stand still while an ad shows; the close button, Escape, the countdown on real
// time; the outcome reported once; the network's test switches.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/advertisement_manager.h"
#include "core/game_data.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "platform/stand_ins/house_ad_network.h"
#include "puzzle/main_script.h"
#include "scenes/ads_objects.h"
#include "scenes/scenes.h"
#include "tests/support/play.h"

namespace {

using sw::platform::HouseAdNetwork;
using sw::platform::HouseAdSettings;

class HouseAds : public ::testing::Test {
  protected:
    // The puzzle screen on level 1 with the shipped settings (first ad ready after 3 s, a 5-s
    // interstitial, a 15-s rewarded video), unless a test changes them first; the first
    // interstitial does not wait its five minutes here (its own tests see to that).
    void start() {
        HouseAdSettings shipped = sw::platform::houseAdSettings(game.runtime().settings());
        shipped.firstInterstitialSeconds = 0;
        start(shipped);
    }
    void start(HouseAdSettings settings) {
        auto owned = std::make_unique<HouseAdNetwork>(game.runtime(), settings, buildHouseAd);
        network = owned.get();
        game.runtime().provideService<sw::AdNetwork>(std::move(owned));
        startAtLevel(game.runtime(), 0);
        game.frames(2);
    }
    std::string clockText() {
        sw::GameObject* label = game.find("timeTxt");
        return label != nullptr ? label->getComponent<sw::Text>()->text : "";
    }
    std::string countdownText() {
        sw::GameObject* label = game.find("adCountdown");
        return label != nullptr ? label->getComponent<sw::Text>()->text : "";
    }
    double gameTime() { return game.runtime().time().gameTime(); }
    std::vector<double> tweenTimes() {
        std::vector<double> times;
        for (const auto& tween : game.runtime().tweener().progress()) {
            times.push_back(tween.elapsed);
        }
        return times;
    }
    bool adShown() { return game.find("HouseAd") != nullptr; }
    // Walks the first link of the level's answer, which starts that link's colour tween.
    void walkFirstLink() {
        const std::vector<std::string>& answer = GameData::getInstance().main->lvAnswerData;
        ASSERT_GE(answer.size(), 2u);
        ASSERT_TRUE(game.tap("node_" + answer[0]));
        ASSERT_TRUE(game.tap("node_" + answer[1]));
    }

    testing_support::PlayFixture game;
    HouseAdNetwork* network = nullptr;
};

TEST_F(HouseAds, ARewardedVideoMidRoundStopsTheClockAndTheTweensUntilItEnds) {
    start();
    EXPECT_FALSE(AdvertisementManager::IsRewardedVideoReady());  // not yet three seconds in
    game.seconds(3.2);
    ASSERT_TRUE(AdvertisementManager::IsRewardedVideoReady());
    walkFirstLink();
    std::vector<AdResult> results;
    ASSERT_TRUE(AdvertisementManager::ShowRewardedVideo([&](AdResult r) { results.push_back(r); }));
    game.frames(1);
    ASSERT_TRUE(adShown());
    EXPECT_FLOAT_EQ(game.runtime().time().timeScale(), 0);
    const std::string clock = clockText();
    const double frozen = gameTime();
    const std::vector<double> tweens = tweenTimes();
    ASSERT_FALSE(tweens.empty());
    EXPECT_EQ(countdownText(), "Reward in 15 s");

    game.seconds(4);
    EXPECT_EQ(clockText(), clock);
    EXPECT_DOUBLE_EQ(gameTime(), frozen);
    EXPECT_EQ(tweenTimes(), tweens);
    EXPECT_EQ(countdownText(), "Reward in 11 s");  // the ad's own countdown runs on real time
    EXPECT_NE(game.find("adReward"), nullptr) << "the player is told to watch on";
    EXPECT_FALSE(AdvertisementManager::IsRewardedVideoReady());  // one ad at a time
    // Taps land on the ad, not on the board or the buttons below it.
    const int nLink = GameData::getInstance().nLink;
    ASSERT_TRUE(game.tap("btnRetryB"));
    EXPECT_EQ(GameData::getInstance().nLink, nLink);
    EXPECT_TRUE(results.empty());

    game.seconds(11.5);
    EXPECT_EQ(countdownText(), "Reward earned!");
    EXPECT_EQ(game.find("adReward"), nullptr) << "no call to watch on once it is earned";
    ASSERT_TRUE(game.tap("btnAdClose"));
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Finished});
    EXPECT_FLOAT_EQ(game.runtime().time().timeScale(), 1);
    game.frames(1);
    EXPECT_FALSE(adShown());
    game.seconds(1.1);
    EXPECT_NE(clockText(), clock);  // the round goes on
    EXPECT_GT(gameTime(), frozen + 1);
    EXPECT_TRUE(tweenTimes().empty());  // the colour tween has run to its end

    // The next video is ready again some seconds after this one ended.
    EXPECT_FALSE(AdvertisementManager::IsRewardedVideoReady());
    game.seconds(8);
    EXPECT_TRUE(AdvertisementManager::IsRewardedVideoReady());
}

TEST_F(HouseAds, ARewardedVideoClosedEarlyIsSkippedAndEscapeClosesOnlyTheAd) {
    start();
    game.seconds(3.2);
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "the close button");
        std::vector<AdResult> results;
        ASSERT_TRUE(
            AdvertisementManager::ShowRewardedVideo([&](AdResult r) { results.push_back(r); }));
        game.seconds(2);
        if (byEscape) {
            game.runtime().pushKey("escape");
            game.frames(1);
        } else {
            ASSERT_TRUE(game.tap("btnAdClose"));
        }
        EXPECT_EQ(results, std::vector<AdResult>{AdResult::Skipped});
        EXPECT_FLOAT_EQ(game.runtime().time().timeScale(), 1);
        game.seconds(9);  // ready again
        // Escape closed the ad and nothing else: the puzzle screen stays where it was.
        EXPECT_EQ(game.runtime().sceneName(), "Game");
        EXPECT_EQ(results.size(), 1u);
    }
    // Without an ad on screen, Escape is the puzzle screen's again.
    game.runtime().pushKey("escape");
    game.seconds(1.5);
    EXPECT_EQ(game.runtime().sceneName(), "LevelMenu");
}

TEST_F(HouseAds, AnInterstitialClosesOnlyOnceItsCountdownHasEnded) {
    start();
    game.seconds(3.2);
    ASSERT_TRUE(network->isReady());
    std::vector<AdResult> results;
    AdvertisementManager::Instance()->level = 3;
    ASSERT_TRUE(
        AdvertisementManager::ShowInterstitial(0, [&](AdResult r) { results.push_back(r); }));
    game.frames(1);
    EXPECT_EQ(countdownText(), "You can close this in 5 s");
    EXPECT_FALSE(game.find("btnAdClose")->getComponent<sw::Button>()->interactable);
    ASSERT_TRUE(game.tap("btnAdClose"));
    game.runtime().pushKey("escape");
    game.seconds(4.8);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(adShown());
    game.seconds(0.3);
    EXPECT_EQ(countdownText(), "You can close this now");
    ASSERT_TRUE(game.tap("btnAdClose"));
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Finished});
    EXPECT_FLOAT_EQ(game.runtime().time().timeScale(), 1);
    EXPECT_FALSE(game.tap("btnAdClose"));  // the ad is gone
    game.runtime().pushKey("escape");
    game.frames(1);
    EXPECT_EQ(results.size(), 1u);  // reported once
}

// The bar under the countdown moves ten times a second, not in every frame, and ends full.
TEST_F(HouseAds, TheCountdownsBarMovesInTenthsOfASecondAndEndsFull) {
    start();
    game.seconds(3.2);
    ASSERT_TRUE(network->isReady());
    AdvertisementManager::Instance()->level = 3;
    ASSERT_TRUE(AdvertisementManager::ShowInterstitial(0, [](AdResult) {}));
    game.frames(1);
    auto width = [&] {
        sw::GameObject* bar = game.find("adProgress");
        return bar != nullptr ? bar->size().x : 0.0f;
    };
    std::vector<float> widths;
    for (int frame = 0; frame < 120; ++frame) {
        game.frames(1);
        if (widths.empty() || widths.back() != width()) {
            widths.push_back(width());
        }
    }
    // Two seconds of frames: twenty steps, give or take the frame the count starts in.
    EXPECT_GE(widths.size(), 19u);
    EXPECT_LE(widths.size(), 21u);
    for (std::size_t i = 1; i < widths.size(); ++i) {
        EXPECT_GT(widths[i], widths[i - 1]);
    }
    game.seconds(3.1);
    EXPECT_FLOAT_EQ(width(), 520);
    EXPECT_EQ(countdownText(), "You can close this now");
}

TEST_F(HouseAds, AScreenLoadedUnderTheAdLeavesItOnTopAndReporting) {
    start();
    game.seconds(3.2);
    std::vector<AdResult> results;
    ASSERT_TRUE(AdvertisementManager::ShowRewardedVideo([&](AdResult r) { results.push_back(r); }));
    game.runtime().loadScene("LevelMenu");
    game.frames(2);
    ASSERT_TRUE(adShown());
    EXPECT_EQ(game.runtime().roots().back()->name(), "HouseAd");
    ASSERT_TRUE(game.tap("btnAdClose"));
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Skipped});
}

TEST_F(HouseAds, TheTestSwitchesMakeTheNetworkNeverReadyOrFailEveryShow) {
    HouseAdSettings settings;
    settings.firstReadySeconds = 0;
    settings.neverReady = true;
    start(settings);
    game.seconds(5);
    EXPECT_FALSE(network->isReady());
    EXPECT_FALSE(AdvertisementManager::IsRewardedVideoReady());
    std::vector<AdResult> results;
    EXPECT_FALSE(
        AdvertisementManager::ShowRewardedVideo([&](AdResult r) { results.push_back(r); }));
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Failed});
    EXPECT_FLOAT_EQ(game.runtime().time().timeScale(), 1);
}

TEST_F(HouseAds, FailingEveryShowReportsFailedAtOnceAndShowsNothing) {
    HouseAdSettings settings;
    settings.firstReadySeconds = 0;
    settings.failEveryShow = true;
    start(settings);
    std::vector<AdResult> results;
    EXPECT_TRUE(AdvertisementManager::ShowRewardedVideo([&](AdResult r) { results.push_back(r); }));
    EXPECT_EQ(results, std::vector<AdResult>{AdResult::Failed});
    EXPECT_FLOAT_EQ(game.runtime().time().timeScale(), 1);
    game.frames(1);
    EXPECT_FALSE(adShown());
}

TEST(HouseAdSettingsRead, MissingMembersKeepTheirDefaultsAndNegativeTimesAreZero) {
    sw::Settings settings;
    ASSERT_FALSE(settings.mergeText(
        R"({"DesktopAdNetwork": {"rewardedSeconds": -4, "neverReady": true}})", "test.json"));
    const HouseAdSettings read = sw::platform::houseAdSettings(settings);
    EXPECT_DOUBLE_EQ(read.rewardedSeconds, 0);
    EXPECT_TRUE(read.neverReady);
    EXPECT_DOUBLE_EQ(read.firstReadySeconds, HouseAdSettings{}.firstReadySeconds);
    EXPECT_DOUBLE_EQ(read.interstitialSpacingSeconds, 150);
    EXPECT_DOUBLE_EQ(read.firstInterstitialSeconds, 0);
    EXPECT_FALSE(read.failEveryShow);
}

// Before the first interstitial's time only rewarded videos are ready; after it, both are.
TEST_F(HouseAds, TheFirstInterstitialWaitsForItsTimeAndRewardedVideosDoNot) {
    HouseAdSettings settings;
    settings.firstReadySeconds = 3;
    settings.firstInterstitialSeconds = 300;
    start(settings);
    game.seconds(4);
    EXPECT_FALSE(network->isReady());
    EXPECT_TRUE(network->isReady("rewardedVideo"));
    EXPECT_TRUE(AdvertisementManager::IsRewardedVideoReady());
    game.seconds(290);
    EXPECT_FALSE(network->isReady());
    game.seconds(7);
    EXPECT_TRUE(network->isReady());
}

struct SpacingCase {
    const char* name;
    double spacing;       // the setting; negative: the shipped settings
    double requestEvery;  // seconds between two interstitial requests (a quick win each)
    double expectedGap;   // the least time between the starts of two interstitials
    std::size_t fewestShows, mostShows;  // in ten minutes
    double firstShowFrom;  // real seconds from start-up before the first interstitial shows
};

class InterstitialSpacing : public HouseAds, public ::testing::WithParamInterface<SpacingCase> {};

// The placement policy decides as before (every request counts); the network's readiness spaces
// the interstitials that pass it.
TEST_P(InterstitialSpacing, InterstitialsKeepTheirSpacingAndRewardedVideosDoNotWait) {
    const SpacingCase& c = GetParam();
    HouseAdSettings settings = sw::platform::houseAdSettings(game.runtime().settings());
    if (c.spacing >= 0) {
        settings.interstitialSpacingSeconds = c.spacing;
        settings.firstInterstitialSeconds = c.firstShowFrom;
    }
    start(settings);
    ASSERT_NE(AdvertisementManager::Instance(), nullptr);
    AdvertisementManager::Instance()->enableInterstitial = true;
    AdvertisementManager::Instance()->usePrimesSelector = true;
    AdvertisementManager::Instance()->level = 0;
    if (c.spacing >= 0) {
        // The front's own gap after an interstitial is set alike, so the network's shows here.
        AdvertisementManager::Instance()->interstitialGapSeconds = c.spacing;
    }
    std::vector<double> starts;
    int requests = 0;
    bool rewardedChecked = false;
    const double realStart = game.runtime().time().realTime();
    while (game.runtime().time().realTime() - realStart < 600) {
        game.seconds(c.requestEvery);
        if (adShown() && game.find("btnAdClose")->getComponent<sw::Button>()->interactable) {
            ASSERT_TRUE(game.tap("btnAdClose"));
            if (!rewardedChecked) {
                // A rewarded video is ready again as soon as an ad has loaded.
                game.seconds(settings.readyAgainSeconds + 0.1);
                EXPECT_TRUE(AdvertisementManager::IsRewardedVideoReady());
                rewardedChecked = true;
            }
        }
        if (adShown()) {
            continue;
        }
        ++requests;
        const bool wasShown = adShown();
        AdvertisementManager::ShowInterstitial(0, {});
        game.frames(1);
        if (!wasShown && adShown()) {
            starts.push_back(game.runtime().time().realTime());
        }
    }
    EXPECT_EQ(AdvertisementManager::Instance()->level, requests) << "every request is counted";
    ASSERT_FALSE(starts.empty());
    EXPECT_GE(starts.front() - realStart, c.firstShowFrom);
    EXPECT_GE(starts.size(), c.fewestShows);
    EXPECT_LE(starts.size(), c.mostShows);
    ASSERT_GE(starts.size(), 2u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], c.expectedGap)
            << "interstitials " << i << ", " << i + 1;
    }
    EXPECT_TRUE(rewardedChecked);
}

INSTANTIATE_TEST_SUITE_P(
    HouseAds, InterstitialSpacing,
    // The shipped settings hold the first interstitial back for the first five minutes.
    ::testing::Values(SpacingCase{"ShippedSettingsQuickWins", -1, 6, 150, 2, 3, 300},
                      SpacingCase{"ShippedSettingsSlowWins", -1, 40, 150, 2, 3, 300},
                      SpacingCase{"NoSpacingOnlyTheLoadTime", 0, 6, 8, 20, 60, 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
