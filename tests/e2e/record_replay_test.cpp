// A session recorded in a window (SDL's dummy video driver) replays headless to the same state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/e2e/run_game.h"

namespace {

using json = nlohmann::json;

// A file that cannot be opened reads as an empty string, so the searches for recorded commands
// below would fail.
std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(RecordReplay, AWindowSessionReplaysHeadlessToTheSameFrameSceneAndGameData) {
    const json levels =
        json::parse(readText(std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json"));
    // Into level 1 through the menus, its answer, the back key on the win panel, a swipe.
    std::string session = "wait 4.5\ntap btnStart\nwait 2.2\ntap levelButton(Clone)\nwait 2.5\n";
    // Unlike the other menu tests, this one needs every step to be a number; get<int>() throws on
    // a string.
    for (const auto& node : levels[0][2]) {
        session += "tap node_" + std::to_string(node.get<int>()) + "\n";
    }
    session += "wait 1.5\nkey escape\nwait 0.7\nswipe 600 600 100 600\nwait 1\ndump\nquit\n";

    const std::string dir = e2e::freshDir("record");
    const std::string recording = dir + "/session.txt";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Runs without --headless, so the session goes through a window. The video driver is set
    // around this call only and is removed before the replay.
    const auto window = e2e::runGame({"--record", recording}, session);
    ::unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(window.status, 0) << window.err;
    ASSERT_EQ(window.dumps().size(), 1u);

    const std::string recorded = readText(recording);
    // The leading line break in these searches makes sure the word begins a line and is not part
    // of another command.
    EXPECT_NE(recorded.find("\nwallclock "), std::string::npos);
    EXPECT_NE(recorded.find("\npress "), std::string::npos);
    EXPECT_NE(recorded.find("\ndrag "), std::string::npos);
    EXPECT_NE(recorded.find("\nkeypress escape\n"), std::string::npos);
    EXPECT_EQ(recorded.find("tap "), std::string::npos) << "taps are written as canvas points";

    // The dump and quit are added here; the single dump expected below also shows that the
    // recording holds no dump command of its own.
    const auto replay = e2e::runGame({"--headless"}, recorded + "dump\nquit\n");
    ASSERT_EQ(replay.status, 0) << replay.err;
    ASSERT_EQ(replay.dumps().size(), 1u);
    const json before = json::parse(window.dumps()[0]);
    const json after = json::parse(replay.dumps()[0]);
    EXPECT_EQ(after["frame"], before["frame"]);
    EXPECT_EQ(after["scene"], before["scene"]);
    EXPECT_EQ(after["gameData"], before["gameData"]);
    EXPECT_EQ(after["wallClock"], before["wallClock"]);
    // Two sessions that both did nothing would match as well, so this makes sure there was a win
    // to reproduce.
    EXPECT_EQ(before["gameData"]["levelPassed"], 1) << "the session won level 1";
}

}  // namespace
