// Hints through the real program: numbers on the dots in a screenshot, the free-hint countdown
// across a restart on the wall clock, and hints for a rewarded house ad from the shop popup.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/e2e/run_game.h"

namespace {

using e2e::objectNamed;
using nlohmann::json;

// Plays the game through scripts that use up the hints and then checks what the dumps, a
// screenshot and the stored tipRemain say. Three tests share the same three taps that empty the
// stock, and then go on to a restart, a wait or the shop; the fourth looks at the badges those
// taps draw. Lookups return pointers into a parsed dump, so each dump is kept in a named json
// while its objects are read.
const json* objectAt(const json& dump, const std::string& path) {
    for (const json& object : dump["objects"]) {
        if (object["path"] == path) {
            return &object;
        }
    }
    return nullptr;
}

// The seconds of "Next Free Tip: N seconds", or -1 when the label is not shown.
long countdownSeconds(const json& dump) {
    const json* label = objectNamed(dump, "lb_notip");
    if (label == nullptr) {
        return -1;
    }
    const std::string text = (*label)["text"];
    const std::string head = "Next Free Tip: ", tail = " seconds";
    // The text must be longer than both fixed parts together, so at least one character is left
    // for the number and the subtraction below cannot wrap around.
    if (text.rfind(head, 0) != 0 || text.size() <= head.size() + tail.size() ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0) {
        ADD_FAILURE() << "countdown label reads \"" << text << "\"";
        return -1;
    }
    // With "Next Free Tip: 178 seconds" the head is 15 characters and the tail 8 of 26, so the 3
    // characters from index 15 are parsed.
    return std::stol(text.substr(head.size(), text.size() - head.size() - tail.size()));
}

// A new data folder holds enough hints for exactly these taps: tipRemain is 0 after them. A script
// must wait for the level before it adds them.
const std::string kThreeHints = "tap btnTip\ntap btnTip\ntap btnTip\n";

TEST(HintsEndToEnd, ThreeHintsPutYellowNumberBadgesBesideTheDots) {
    const std::string dir = e2e::freshDir("hints_badges");
    const std::string picturePath = dir + "/hints.png";
    const e2e::GameRun run = e2e::runGame(
        {"--headless", "--level", "12", "--data-dir", dir + "/data"},
        "frames 2\n" + kThreeHints + "wait 0.2\nscreenshot " + picturePath + "\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const json dump = json::parse(run.dumps().at(0));
    EXPECT_EQ(dump["gameData"]["tipRemain"], 0);
    EXPECT_EQ(e2e::storedInt(dir + "/data", "tipRemain"), 0);

    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> loaded(IMG_Load(picturePath.c_str()),
                                                                SDL_FreeSurface);
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // RGBA32 fixes the byte order as red, green, blue, alpha on every platform, so the pixel
    // indexes below do not depend on the format of the loaded file.
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> picture(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface);
    ASSERT_NE(picture, nullptr);
    int badges = 0;
    for (const json& object : dump["objects"]) {
        if (object["name"] != "lb_tip") {
            continue;
        }
        ++badges;
        SCOPED_TRACE(object["path"].get<std::string>() + " \"" + object["text"].get<std::string>() +
                     "\"");
        // The badge's own colour just inside its left end, clear of the digits.
        const float x = object["pos"][0].get<float>() - object["size"][0].get<float>() / 2 + 5;
        const float y = object["pos"][1].get<float>();
        const int column = static_cast<int>(std::lround(x));
        // Dumped heights grow upwards while picture rows grow downwards: in a picture 800 high, y
        // 600 is row 200.
        const int row = static_cast<int>(std::lround(picture->h - y));
        // Checked before the pointer is formed, since an object outside the picture would make the
        // read below run out of the pixel buffer.
        ASSERT_TRUE(column >= 0 && column < picture->w && row >= 0 && row < picture->h);
        // Rows are stepped by pitch, which counts bytes and may include padding beyond width times
        // 4.
        const auto* pixel =
            static_cast<const Uint8*>(picture->pixels) + row * picture->pitch + column * 4;
        EXPECT_GT(pixel[0], 200);
        EXPECT_GT(pixel[1], 160);
        EXPECT_LT(pixel[2], 130);
    }
    // Level 12's path visits six dots with eight steps: every dot is numbered.
    EXPECT_EQ(badges, 6);
    // Dot 3 is visited at steps 1 and 5, and its single badge lists both.
    const json* twice = objectAt(dump, "Canvas/gamePanel/node_3/lb_tip");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ((*twice)["text"], "1,5");
}

TEST(HintsEndToEnd, TheCountdownGoesOnAcrossARestartByTheWallClock) {
    const std::string dir = e2e::freshDir("hints_countdown");
    e2e::GameRun run = e2e::runGame(
        {"--headless", "--level", "100", "--data-dir", dir, "--wall-clock", "2026-05-03T15:00:00"},
        "frames 2\n" + kThreeHints + "quit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(e2e::storedInt(dir, "tipRemain"), 0);

    // Two minutes later the game starts again: the countdown has gone on meanwhile.
    run = e2e::runGame(
        {"--headless", "--level", "100", "--data-dir", dir, "--wall-clock", "2026-05-03T15:02:00"},
        "wait 1\ndump\nclock +150\nwait 1\ndump\nclock +40\nwait 1\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto dumps = run.dumps();
    ASSERT_EQ(dumps.size(), 3u);
    const long first = countdownSeconds(json::parse(dumps[0]));
    // Of the 300 seconds, 120 passed between the two wall clocks, which leaves 180; the range
    // allows for the second waited before the dump.
    EXPECT_GE(first, 178);
    EXPECT_LE(first, 180);
    // The clock jump of 150 and the wait of 1 both count: 179 would become 28. The next jump of 40
    // then passes zero.
    EXPECT_EQ(countdownSeconds(json::parse(dumps[1])), first - 151);
    const json last = json::parse(dumps[2]);
    EXPECT_EQ(last["gameData"]["tipRemain"], 1);
    EXPECT_EQ(countdownSeconds(last), -1) << "the label stays after the free hint";
    EXPECT_NE(run.err.find("info: startrefresh\n"), std::string::npos) << run.err;
    EXPECT_EQ(e2e::storedInt(dir, "tipRemain"), 1);
}

TEST(HintsEndToEnd, WaitingOutTheCountdownGivesTheFreeHint) {
    const std::string dir = e2e::freshDir("hints_wait");
    // No wall clock is given here, so the scripted waits alone move the countdown. The dump after
    // 299 seconds falls just before the free hint and the one 2 seconds later just after it.
    const e2e::GameRun run =
        e2e::runGame({"--headless", "--level", "100", "--data-dir", dir},
                     "frames 2\n" + kThreeHints + "wait 299\ndump\nwait 2\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto dumps = run.dumps();
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(json::parse(dumps[0])["gameData"]["tipRemain"], 0);
    EXPECT_EQ(json::parse(dumps[1])["gameData"]["tipRemain"], 1);
    EXPECT_EQ(e2e::storedInt(dir, "tipRemain"), 1);
}

TEST(HintsEndToEnd, AWatchedVideoInTheShopGivesThreeHints) {
    const std::string dir = e2e::freshDir("hints_video");
    // The house ad is ready a few seconds after start; the rewarded one runs 15 seconds.
    const e2e::GameRun run = e2e::runGame(
        {"--headless", "--level", "100", "--data-dir", dir},
        "wait 4\n" + kThreeHints +
            "tap btnTip\nwait 0.5\ndump\ntap btnVideo\nwait 16\ndump\ntap btnAdClose\nwait 0.5\n"
            "dump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto dumps = run.dumps();
    ASSERT_EQ(dumps.size(), 3u);
    const json shop = json::parse(dumps[0]);
    EXPECT_NE(objectNamed(shop, "ShopPopup(Clone)"), nullptr);
    EXPECT_EQ(shop["gameData"]["tipRemain"], 0);
    const json watching = json::parse(dumps[1]);
    // Game time stands still while the ad is shown, yet the ad itself runs on through the scripted
    // wait.
    EXPECT_EQ(watching["timeScale"], 0);
    // The 16 seconds outlast the ad, but the hints come only once btnAdClose is tapped.
    EXPECT_EQ(watching["gameData"]["tipRemain"], 0);
    const json after = json::parse(dumps[2]);
    EXPECT_EQ(after["gameData"]["tipRemain"], 3);
    EXPECT_EQ(after["timeScale"], 1);
    EXPECT_NE(objectNamed(after, "ShopPopup(Clone)"), nullptr) << "the popup stays after a reward";
    // The same label is read from two dumps, which shows that the open popup is updated in place.
    const json* before = objectAt(shop, "Canvas/ShopPopup(Clone)/card/lb_title");
    const json* now = objectAt(after, "Canvas/ShopPopup(Clone)/card/lb_title");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ((*before)["text"], "Out of hints");
    EXPECT_EQ((*now)["text"], "You have 3 hints") << "no longer out of hints";
    EXPECT_EQ(e2e::storedInt(dir, "tipRemain"), 3);
}

}  // namespace
