// Ads in the real program with the shipped settings: the interstitial after the fourth win in a
// row, the game standing still under it, the close button after its countdown; and no ad at all
// with interstitials switched off.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/run_game.h"
#include "tests/platform/picture.h"
#include "tests/support/levels.h"

namespace {

using e2e::objectNamed;
using nlohmann::json;

std::string textOf(const json& dump, const std::string& name) {
    const json* object = objectNamed(dump, name);
    return object != nullptr && object->contains("text") ? (*object)["text"].get<std::string>()
                                                         : std::string();
}

// Wins levels 1 to `wins` one after another from --level 1, with a dump after each win panel has
// arrived (and the ad decision been made).
std::string winInARow(int wins) {
    std::string script = "frames 2\n";
    for (int level = 0; level < wins; ++level) {
        const std::vector<std::string> path = testing_support::answerPath(level);
        EXPECT_GE(path.size(), 2u) << "level " << level + 1;
        for (const std::string& node : path) {
            script += "tap node_" + node + "\n";
        }
        script += "wait 1.5\ndump\n";
        if (level + 1 < wins) {
            script += "tap btnContinue\nwait 2.5\n";
        }
    }
    return script;
}

TEST(Ads, TheFourthWinInARowShowsTheHouseAdAndTheGameStandsStillUnderIt) {
    const std::string dir = e2e::freshDir("ads_shown");
    const std::string locked = dir + "/locked.png";
    const std::string closable = dir + "/closable.png";
    const std::string after = dir + "/after.png";
    const std::string script =
        winInARow(4) +
        // Two seconds into the ad: a dump; a press on Close too early.
        "wait 2\ndump\nscreenshot " + locked + "\ntap btnAdClose\nframes 1\ndump\n" +
        // After the countdown: Close ends it and time comes back.
        "wait 3\ndump\nscreenshot " + closable + "\ntap btnAdClose\nframes 1\ndump\nwait 1\n" +
        "dump\nscreenshot " + after + "\ntap btnContinue\nwait 2.5\ndump\nquit\n";
    const e2e::GameRun run = e2e::runGame({"--headless", "--level", "1"}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.dumps();
    ASSERT_EQ(lines.size(), 10u) << run.out;
    std::vector<json> dumps;
    for (const std::string& line : lines) {
        dumps.push_back(json::parse(line));
    }
    // The first three wins: the policy refuses (counts 1, 2 and 3), no ad, time runs.
    for (int win = 0; win < 3; ++win) {
        EXPECT_EQ(dumps[win]["gameData"]["isWin"], true) << "win " << win + 1;
        EXPECT_EQ(objectNamed(dumps[win], "HouseAd"), nullptr) << "win " << win + 1;
        EXPECT_EQ(dumps[win]["timeScale"], 1) << "win " << win + 1;
        EXPECT_EQ(dumps[win]["ads"]["level"], win + 1);
    }
    // The fourth: an interstitial over the win panel, game time stopped.
    const json& shown = dumps[3];
    EXPECT_EQ(shown["gameData"]["cLevel"], 3);
    EXPECT_EQ(shown["ads"]["level"], 4);
    EXPECT_EQ(shown["ads"]["pendingAds"], 1);
    ASSERT_NE(objectNamed(shown, "HouseAd"), nullptr) << run.err;
    ASSERT_NE(objectNamed(shown, "btnAdClose"), nullptr);
    EXPECT_EQ(shown["objects"].back()["path"].get<std::string>().rfind("HouseAd", 0), 0u)
        << "the ad is drawn last, over everything";
    EXPECT_EQ(shown["adNetwork"]["showing"]["kind"], "interstitial");
    EXPECT_EQ(shown["timeScale"], 0);
    EXPECT_NE(run.err.find("info: Desktop ad network: showing a house ad (interstitial)"),
              std::string::npos);

    const json& later = dumps[4];
    EXPECT_EQ(later["gameTime"], shown["gameTime"]);
    EXPECT_EQ(textOf(later, "timeTxt"), textOf(shown, "timeTxt"));
    EXPECT_EQ(later["tweens"], shown["tweens"]);
    EXPECT_EQ(objectNamed(later, "PanelWin")->at("pos"), objectNamed(shown, "PanelWin")->at("pos"));
    EXPECT_GT(later["realTime"].get<double>(), shown["realTime"].get<double>() + 1.9);
    EXPECT_NE(textOf(later, "adCountdown"), textOf(shown, "adCountdown"));  // on real time
    EXPECT_EQ(objectNamed(later, "btnAdClose")->at("interactable"), false);

    // Close before the countdown has ended does nothing.
    EXPECT_NE(objectNamed(dumps[5], "HouseAd"), nullptr);
    EXPECT_EQ(dumps[5]["timeScale"], 0);

    EXPECT_EQ(textOf(dumps[6], "adCountdown"), "You can close this now");
    EXPECT_EQ(objectNamed(dumps[6], "btnAdClose")->at("interactable"), true);
    EXPECT_EQ(dumps[6]["gameTime"], shown["gameTime"]);

    // Closed: the ad is gone, time runs again from where it stood.
    EXPECT_EQ(objectNamed(dumps[7], "HouseAd"), nullptr);
    EXPECT_EQ(dumps[7]["timeScale"], 1);
    EXPECT_EQ(dumps[7]["ads"]["pendingAds"], 0);
    EXPECT_NEAR(dumps[8]["gameTime"].get<double>() - dumps[7]["gameTime"].get<double>(), 1.0, 1e-6);
    EXPECT_NE(run.err.find("info: AdvertisementManager.ShowInterstitial: timeScale restored to 1, "
                           "result = Finished"),
              std::string::npos)
        << run.err;
    // What the player sees: the ad over the whole screen, the win panel's button hidden under it
    // and there again afterwards; the close button brighter once it can be pressed.
    const picture::Picture lockedShot(locked);
    const picture::Picture closableShot(closable);
    const picture::Picture afterShot(after);
    ASSERT_TRUE(lockedShot.loaded() && closableShot.loaded() && afterShot.loaded());
    const picture::Rgb accent{38, 209, 171};  // the "Next level" button
    const json* next = objectNamed(dumps[8], "btnContinue");
    ASSERT_NE(next, nullptr);
    // A point of the button left of its label.
    const float nextX = (*next)["pos"][0].get<float>() - 150;
    const float nextY = (*next)["pos"][1].get<float>();
    EXPECT_PRED3(picture::near, afterShot.at(nextX, nextY), accent, 12);
    EXPECT_FALSE(picture::near(lockedShot.at(nextX, nextY), accent, 60))
        << lockedShot.at(nextX, nextY);
    const json* close = objectNamed(dumps[6], "btnAdClose");
    ASSERT_NE(close, nullptr);
    const float closeX = (*close)["pos"][0].get<float>() - 65;  // inside the pill, off the label
    const float closeY = (*close)["pos"][1].get<float>();
    const picture::Rgb dim = lockedShot.at(closeX, closeY);
    const picture::Rgb bright = closableShot.at(closeX, closeY);
    EXPECT_GT(bright.r + bright.g + bright.b, dim.r + dim.g + dim.b + 15) << dim << " " << bright;
    // The emblem's first dot, white on the ad.
    const json* dot = objectNamed(dumps[4], "figureDot0");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ((*dot)["path"].get<std::string>().rfind("HouseAd", 0), 0u);
    const picture::Rgb white =
        lockedShot.at((*dot)["pos"][0].get<float>(), (*dot)["pos"][1].get<float>());
    EXPECT_PRED3(picture::near, white, (picture::Rgb{255, 255, 255}), 10);

    // And the game goes on to the fifth level.
    EXPECT_EQ(dumps[9]["scene"], "Game");
    EXPECT_EQ(dumps[9]["gameData"]["cLevel"], 4);
    EXPECT_EQ(dumps[9]["gameData"]["isWin"], false);
}

TEST(Ads, WithInterstitialsSwitchedOffNoAdAppears) {
    const std::string dir = e2e::freshDir("ads_off");
    const std::string settings = dir + "/settings.json";
    std::ofstream(settings) << R"({"AdvertisementManager": {"enableInterstitial": false}})";
    const e2e::GameRun run = e2e::runGame({"--headless", "--level", "1", "--settings", settings},
                                          winInARow(5) + "wait 3\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = run.dumps();
    ASSERT_EQ(lines.size(), 6u) << run.out;
    for (const std::string& line : lines) {
        const json dump = json::parse(line);
        EXPECT_EQ(objectNamed(dump, "HouseAd"), nullptr);
        EXPECT_EQ(dump["timeScale"], 1);
        EXPECT_EQ(dump["ads"]["level"], 0);  // the count does not move
    }
    EXPECT_EQ(run.err.find("showing a house ad"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("AdvertisementManager.ShowInterstitial"), std::string::npos);
}

TEST(Ads, ASettingOfTheWrongKindStopsTheGameNamingTheMember) {
    const std::string dir = e2e::freshDir("ads_bad");
    const std::string settings = dir + "/settings.json";
    std::ofstream(settings) << R"({"AdvertisementManager": {"level": "four"}})";
    const e2e::GameRun run = e2e::runGame({"--headless", "--settings", settings}, "quit\n");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("member AdvertisementManager.level must be"), std::string::npos)
        << run.err;
}

}  // namespace
