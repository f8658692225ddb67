// The menus end to end: the real program from the logo through the main menu and level
// selection into level 1, won by its stored answer, on to level 2, back to level selection, and
// the same progress after a restart on the same saved data.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_game.h"
#include "tests/support/levels.h"

namespace {

using testing_support::answerPath;

using nlohmann::json;

// What a level button shows, read from a dump: its number (absent while locked), its stars and
// its lock. The dump lists active objects only, depth first, so a button's parts follow it.
struct ButtonView {
    std::string number;
    int stars = 0;
    bool locked = false;
};

// Walks the dump once and folds its flat list into one entry per button. A path that ends in the
// button name opens a new entry, and the paths after it fill the entry opened last. This works
// only because the dump is depth first: with a button's parts listed elsewhere, stars and locks
// would land on the wrong button.
std::vector<ButtonView> levelButtons(const json& dump) {
    const std::string button = "levelButton(Clone)";
    std::vector<ButtonView> buttons;
    for (const json& object : dump["objects"]) {
        const std::string path = object["path"];
        const std::size_t at = path.find(button);
        if (at == std::string::npos) {
            continue;
        }
        // What follows the button name tells the parts apart: nothing for the button itself,
        // "/star2" for a path ending in "levelButton(Clone)/star2". Deeper or other parts match no
        // branch and are ignored.
        const std::string part = path.substr(at + button.size());
        if (part.empty()) {
            buttons.emplace_back();
        } else if (buttons.empty()) {
            // back() on an empty vector is undefined, so a part seen before its button is skipped.
            continue;
        } else if (part == "/number") {
            buttons.back().number = object.value("text", "");
        } else if (part == "/star1" || part == "/star2" || part == "/star3") {
            // Counts presence, not state. Since inactive objects are absent from the dump, a level
            // with two stars lists two of the three parts and ends at 2.
            ++buttons.back().stars;
        } else if (part == "/lock") {
            buttons.back().locked = true;
        }
    }
    return buttons;
}

bool playing(const json& dump, const std::string& clip) {
    for (const json& name : dump["audio"]["playing"]) {
        if (name == clip) {
            return true;
        }
    }
    return false;
}

// Gives a null json when the run made no dump, which expectProgressShown turns into a plain
// failure.
json lastDump(const e2e::GameRun& run) {
    const auto dumps = run.dumps();
    return dumps.empty() ? json() : json::parse(dumps.back());
}

// Level 2 open, level 1 with the stars it earned, level 3 locked, on the level menu.
void expectProgressShown(const json& dump, long long stars) {
    // Indexing a const null json throws, so this check has to come before the lookups. ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_TRUE(dump.is_object());
    EXPECT_EQ(dump["scene"], "LevelMenu");
    const auto buttons = levelButtons(dump);
    // Must hold before buttons[0] to buttons[2] are read below.
    ASSERT_EQ(buttons.size(), 260u);
    EXPECT_EQ(buttons[0].number, "1");
    EXPECT_EQ(buttons[0].stars, stars);
    EXPECT_FALSE(buttons[0].locked);
    EXPECT_EQ(buttons[1].number, "2") << "level 2 is open";
    EXPECT_EQ(buttons[1].stars, 0);
    EXPECT_FALSE(buttons[1].locked);
    // A locked button lists no number part, so the entry keeps its initial empty string.
    EXPECT_EQ(buttons[2].number, "") << "level 3 is still locked";
    EXPECT_TRUE(buttons[2].locked);
    EXPECT_EQ(dump["gameData"]["levelPassed"], 1);
}

TEST(MenuFlow, FromTheLogoIntoLevelOneAndBackWithItsStarsKeptAcrossARestart) {
    // Levels are counted from 0 here, so 0 is level 1; cLevel and the levelStar_ keys below count
    // the same way.
    const std::vector<std::string> answer = answerPath(0);
    ASSERT_GE(answer.size(), 2u)
        << "assets/levels.json is missing or holds no answer path for level 1";

    // One command per line. The five dump commands are read back by position as dumps[0] to
    // dumps[4], so adding or moving one shifts the indexes below.
    std::string script =
        "wait 3.5\n"
        "dump\n"  // the main menu
        "wait 1.0\n"
        "tap btnStart\n"
        "wait 2.2\n"
        "dump\n"                    // the level menu
        "tap levelButton(Clone)\n"  // the first button is level 1's
        "wait 2.5\n";
    for (const std::string& node : answer) {
        script += "tap node_" + node + "\n";
    }
    script +=
        "wait 1.5\n"
        "dump\n"  // the win panel has arrived
        "tap btnContinue\n"
        "wait 3.5\n"
        "dump\n"  // level 2
        "tap btnMenu\n"
        "wait 2.5\n"
        "dump\n"
        "quit\n";

    // Both runs use this directory, which is how the second one finds the first one's progress.
    const std::string dataDir = e2e::freshDir("menu-flow");
    const auto first = e2e::runGame({"--headless", "--data-dir", dataDir}, script);
    ASSERT_EQ(first.status, 0) << first.err;
    const auto dumps = first.dumps();
    ASSERT_EQ(dumps.size(), 5u) << first.err;

    const json menu = json::parse(dumps[0]);
    EXPECT_EQ(menu["scene"], "MainMenu");
    EXPECT_EQ(menu["audio"]["playing"], json::array({"bgmusic"}));
    const json levels = json::parse(dumps[1]);
    EXPECT_EQ(levels["scene"], "LevelMenu");
    const json won = json::parse(dumps[2]);
    EXPECT_EQ(won["scene"], "Game");
    EXPECT_EQ(won["gameData"]["cLevel"], 0);
    EXPECT_EQ(won["gameData"]["isWin"], true) << first.err;
    const json next = json::parse(dumps[3]);
    EXPECT_EQ(next["scene"], "Game");
    EXPECT_EQ(next["gameData"]["cLevel"], 1);
    EXPECT_EQ(next["gameData"]["isWin"], false);

    const auto stars = e2e::storedInt(dataDir, "levelStar_0");
    // Stops here if nothing was stored, because *stars is dereferenced below.
    ASSERT_TRUE(stars.has_value());
    EXPECT_GE(*stars, 1) << "a quick win earns stars";
    EXPECT_EQ(e2e::storedInt(dataDir, "levelPassed"), 1);
    // A missing score becomes 0 and fails the comparison as well.
    EXPECT_GT(e2e::storedInt(dataDir, "levelScore_0").value_or(0), 0);
    {
        SCOPED_TRACE("back on the level menu");
        expectProgressShown(json::parse(dumps[4]), *stars);
    }

    // This run plays no level, so the stars it shows can come only from what the first run saved.
    const auto again = e2e::runGame({"--headless", "--data-dir", dataDir},
                                    "wait 4.2\ntap btnStart\nwait 2.5\ndump\nquit\n");
    ASSERT_EQ(again.status, 0) << again.err;
    {
        SCOPED_TRACE("after a restart");
        expectProgressShown(lastDump(again), *stars);
    }
    // Compares optionals: the value must still be there and be unchanged by the second run.
    EXPECT_EQ(e2e::storedInt(dataDir, "levelStar_0"), stars);
}

TEST(MenuFlow, MutedMusicStaysMutedAfterARestart) {
    const std::string dataDir = e2e::freshDir("menu-mute");
    const auto first = e2e::runGame({"--headless", "--data-dir", dataDir},
                                    "wait 4.2\ntap ToggleMusic\nframes 2\ndump\nquit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_FALSE(playing(lastDump(first), "bgmusic"));
    // The stored 1 goes with silent music, as does isSoundOn in the second run.
    EXPECT_EQ(e2e::storedInt(dataDir, "sound"), 1);

    // No toggle is tapped this time, so the silence and the ticked box must come from the saved
    // value.
    const auto again =
        e2e::runGame({"--headless", "--data-dir", dataDir}, "wait 4.2\ndump\nquit\n");
    ASSERT_EQ(again.status, 0) << again.err;
    const json dump = lastDump(again);
    EXPECT_EQ(dump["scene"], "MainMenu");
    EXPECT_EQ(dump["gameData"]["isSoundOn"], 1);
    EXPECT_FALSE(playing(dump, "bgmusic"));
    // Starts false, so a toggle missing from the dump, or one without isOn, fails the test too.
    bool ticked = false;
    for (const json& object : dump["objects"]) {
        if (object["name"] == "ToggleMusic") {
            ticked = object.value("isOn", false);
        }
    }
    EXPECT_TRUE(ticked);
}

TEST(MenuFlow, EscapeOnTheMainMenuQuitsTheGame) {
    // There is no quit command: the game has to end by itself on Escape. If the key did nothing,
    // the second dump would run and the count below would be 2 instead of 1.
    const auto run =
        e2e::runGame({"--headless"}, "wait 4.2\ndump\nkey escape\nframes 2\ndump\nwait 5\n");
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.dumps().size(), 1u) << "the script ends with the game";
    EXPECT_EQ(json::parse(run.dumps()[0])["scene"], "MainMenu");
}

}  // namespace
