// The real program driven by a script: the runner's commands, its errors, and start-up faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/e2e/run_game.h"

namespace {

using nlohmann::json;

// Follows one script through three dumps and checks that frames, both clocks and the wall clock
// move together. The comment and the blank line at its start must be accepted, and the frames
// after quit must add no output.
TEST(ScriptRunner, FramesWaitDumpAndQuitWorkEndToEnd) {
    const auto run = e2e::runGame(
        {"--headless", "--wall-clock", "2026-05-03T15:00:00"},
        "# a comment\n\nframes 30\ndump\nwait 1.5\ndump\nclock +3600\ndump\nquit\nframes 5\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto dumps = run.dumps();
    // Fatal, because the lines below index the three dumps directly.
    ASSERT_EQ(dumps.size(), 3u) << run.out;
    const json first = json::parse(dumps[0]);
    const json second = json::parse(dumps[1]);
    const json third = json::parse(dumps[2]);
    EXPECT_EQ(first["frame"], 30);
    // The wait of 1.5 seconds takes 90 frames at 60 a second, so 30 + 90 = 120 frames, which is
    // 2.0 seconds of game time.
    EXPECT_EQ(second["frame"], 120);
    EXPECT_NEAR(second["gameTime"].get<double>(), 2.0, 1e-9);
    EXPECT_NEAR(second["realTime"].get<double>(), 2.0, 1e-9);
    EXPECT_EQ(second["wallClock"], "2026-05-03T15:00:02");
    // Only the clock command lies between the second and third dumps, so the wall clock differs by
    // exactly its 3600 seconds.
    EXPECT_EQ(third["wallClock"], "2026-05-03T16:00:02");
    EXPECT_EQ(first["timeScale"], 1);
    EXPECT_TRUE(first["scene"].is_string());
    EXPECT_TRUE(first["gameData"].contains("levelPassed"));
    EXPECT_TRUE(first["audio"]["playing"].is_array());
    ASSERT_TRUE(first["objects"].is_array());
    ASSERT_FALSE(first["objects"].empty());
    bool canvas = false;
    for (const auto& object : first["objects"]) {
        canvas =
            canvas || (object["path"] == "Canvas" && object["size"] == json::array({720, 1280}));
    }
    EXPECT_TRUE(canvas) << "the screen's root is listed with its size";
}

TEST(ScriptRunner, ABadLineStopsTheRunWithStatusTwoAndNamesTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"frames 2\nfly away\n", ":2: unknown command \"fly\""},
        {"frames many\n", ":1: frames takes a whole number"},
        {"wait -1\n", ":1: wait takes"},
        {"tap nobodyHere\n", ":1: no active object named \"nobodyHere\""},
        {"tapat 10\n", ":1: tapat takes two numbers"},
        {"key space\n", ":1: unknown key \"space\""},
        {"clock 5\n", ":1: clock takes"},
        {"frames 1\ndump extra\n", ":2: dump takes no argument"},
    };
    for (const auto& [script, message] : cases) {
        const auto run = e2e::runGame({"--headless"}, script);
        EXPECT_EQ(run.status, 2) << script;
        EXPECT_NE(run.err.find(message), std::string::npos) << script << "\n" << run.err;
    }
}

// The script itself is valid, so status 2 can only come from the level that is not a number.
TEST(ScriptRunner, BadOptionsExitWithStatusTwo) {
    const auto run = e2e::runGame({"--headless", "--level", "zero"}, "quit\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--level"), std::string::npos) << run.err;
}

TEST(StartUp, ASettingsFileThatIsNotJsonStopsWithTheFileAndPosition) {
    const std::string dir = e2e::freshDir("settings");
    const std::string path = dir + "/broken.json";
    std::ofstream(path) << "{\n  \"ads\": {\"enabled\": true,}\n}\n";
    const auto run = e2e::runGame({"--headless", "--settings", path}, "dump\nquit\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("line 2, column"), std::string::npos) << run.err;
    // The script asks for a dump, so an empty list shows that the game stopped before running it.
    EXPECT_TRUE(run.dumps().empty());
}

// Damaged saved data must not keep the player out: the run still ends with status 0 and gives its
// dump, while the log reports the error and the old file stays in the folder under a new name.
TEST(StartUp, UnreadableSavedDataIsMovedAsideAndTheGameGoesOnFresh) {
    const std::string data = e2e::freshDir("corrupt");
    std::ofstream(data + "/prefs.sqlite3") << "garbage, not a database";
    const auto run = e2e::runGame({"--headless", "--data-dir", data}, "frames 2\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("error: Saved data at"), std::string::npos) << run.err;
    EXPECT_EQ(run.dumps().size(), 1u);
    bool aside = false;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        // A match at position 0 means the name starts with this prefix; what follows it is left
        // open.
        aside = aside || entry.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0;
    }
    EXPECT_TRUE(aside);
}

}  // namespace
