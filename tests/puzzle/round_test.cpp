// One round on the puzzle screen: the clock, the stars and what a win stores, retry, leaving the
// screen, and the fades.
#include <gtest/gtest.h>

#include "core/game_manager.h"
#include "puzzle/puzzle_hooks.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_testing;

// Plays the chain level on index 0 and makes the last walk when `used` seconds have gone.
void winChainAfter(PuzzleFixture& game, int links, int used) {
    game.play(0, {{0, chain(links)}});
    // Tapping dots 1 to `links` walks all bars but the last, since the first tap just sets the
    // start. With 10 links that is nine bars, and the tap on dot 11 after the wait wins.
    for (int i = 1; i <= links; ++i) {
        game.tap("node_" + std::to_string(i));
    }
    // The clock starts at 120, so `used` = 11 waits until it reads 109. The asserts in here return
    // from this helper alone; the calling test runs on after a failed one.
    game.runClockTo(120 - used);
    game.tap("node_" + std::to_string(links + 1));
    ASSERT_TRUE(game.data().isWin);
}

TEST(Clock, CountsDownOnceASecondAndStopsAtZero) {
    PuzzleFixture game;
    game.play(0);
    // The reference stays good because this test never reloads the screen, so later checks read
    // the live text through it.
    const sw::Text& label = *game.find("timeTxt")->getComponent<sw::Text>();
    EXPECT_EQ(label.text, "120");
    game.seconds(1);
    EXPECT_EQ(game.main().timeCount, 119);
    EXPECT_EQ(label.text, "119");
    // A failed attempt does not stop it.
    game.tapPath({1, 2, 1});
    ASSERT_TRUE(game.data().isfail);
    // 125 seconds are more than the 119 left, so a clock without a floor would end at -6.
    game.seconds(125);
    EXPECT_EQ(game.main().timeCount, 0);
    EXPECT_EQ(label.text, "0");
    EXPECT_EQ(game.runtime().sceneName(), "Game");  // running out ends nothing
}

// The last ten seconds read red, and the clock's pill turns red once the time is up.
TEST(Clock, WarnsInTheLastTenSecondsAndShowsWhenTimeIsUp) {
    PuzzleFixture game;
    game.play(0);
    const sw::Text& label = *game.find("timeTxt")->getComponent<sw::Text>();
    const sw::Image& pill = *game.find("clock")->getComponent<sw::Image>();
    const sw::Color calm = label.color;
    const sw::Color pillCalm = pill.color;
    // Exact comparison, unlike sameColour() with its tolerance: a colour nobody touched must keep
    // the very same floats.
    auto same = [](sw::Color a, sw::Color b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    // 120 - 109 = 11 is the last value in the calm colour; one second more gives 10, the first in
    // the warning colour. The pill keeps its own colour until 0.
    game.seconds(109);
    EXPECT_EQ(label.text, "11");
    EXPECT_TRUE(same(label.color, calm));
    game.seconds(1);
    EXPECT_EQ(label.text, "10");
    EXPECT_FALSE(same(label.color, calm)) << "the last ten seconds";
    EXPECT_GT(label.color.r, label.color.g);
    EXPECT_TRUE(same(pill.color, pillCalm));
    game.seconds(10);
    EXPECT_EQ(label.text, "0");
    EXPECT_FALSE(same(pill.color, pillCalm)) << "time is up";
    EXPECT_GT(pill.color.r, pill.color.b);
}

TEST(Clock, StopsAtTheWin) {
    PuzzleFixture game;
    game.play(0);
    game.seconds(3);
    game.tapPath({1, 2, 3, 1});
    // Taken right after the winning tap. A clock still running would be five lower at the second
    // reading.
    const int atWin = game.main().timeCount;
    game.seconds(5);
    EXPECT_EQ(game.main().timeCount, atWin);
}

TEST(Score, StarsFollowTheLinksAndTheSecondsUsed) {
    struct Case {
        int links;
        int used;
        // The cases sit on both sides of each limit. With k = 8, 10 seconds (k + 2) still give
        // three stars and 11 give two; 30 (k + 22) still give one and 31 none. With k = 14 the
        // first limit is 16; were k 15, the case of 17 seconds would earn three stars.
        int stars;
    };
    // 10 links: k = 8; 18 links: k = 14 in single precision (not 15).
    const std::vector<Case> cases = {
        {10, 10, 3}, {10, 11, 2}, {10, 15, 2}, {10, 25, 1},
        {10, 30, 1}, {10, 31, 0}, {18, 16, 3}, {18, 17, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.links) + " links after " + std::to_string(c.used) + " s");
        // A fresh fixture for each case, because a lower score is not stored over a better one:
        // the 109 of the second case would be lost behind the 110 of the first.
        PuzzleFixture game;
        winChainAfter(game, c.links, c.used);
        EXPECT_EQ(game.main().timeCount, 120 - c.used);
        // The default of -1 tells a missing key from a stored 0, which the case with 31 seconds
        // must write.
        EXPECT_EQ(game.prefs().getInt("levelStar_0", -1), c.stars);
        EXPECT_EQ(game.prefs().getInt("levelScore_0", -1), 120 - c.used);
        EXPECT_EQ(game.data().lvStar.at(0), c.stars);
        for (int picture = 0; picture <= 3; ++picture) {
            EXPECT_EQ(game.pictureShown(picture), picture == c.stars) << "star" << picture;
        }
    }
}

TEST(Score, AWinUnlocksTheNextLevelAndStoresANewBest) {
    PuzzleFixture game;
    // A best score on another level, in place before the screen opens, so that the total checked
    // below has to add it to the new one: 118 + 40 = 158.
    game.prefs().setInt("levelScore_7", 40);
    int reports = 0;
    GameManager::getInstance().submitScoreHook = [&reports] { ++reports; };
    std::vector<int> tracked;
    game.runtime().singleton<PuzzleHooks>().trackLevelProgression = [&tracked](std::int32_t level) {
        tracked.push_back(level);
    };
    game.play(0);
    game.seconds(2);
    game.tapPath({1, 2, 3, 1});
    // Winning index 0 raises the unlocked level to 1, in memory and in the saved value alike.
    EXPECT_EQ(game.data().levelPassed, 1);
    EXPECT_EQ(game.prefs().getInt("levelPassed"), 1);
    EXPECT_EQ(game.prefs().getInt("levelScore_0"), 118);
    EXPECT_EQ(game.prefs().getInt("levelStar_0"), 3);
    EXPECT_EQ(game.data().bestScore, 118 + 40);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(tracked, std::vector<int>{0});
    EXPECT_FALSE(game.find("btnTip")->getComponent<sw::Button>()->interactable);
}

TEST(Score, AWinWithTheClockAtZeroStoresNothingButUnlocks) {
    PuzzleFixture game;
    // The score is what the clock shows, here 0, which does not beat a level without a best. So no
    // score or stars are saved, yet the next level opens.
    winChainAfter(game, 10, 120);
    // hasKey() instead of getInt(), which could not tell a missing entry from a saved 0.
    EXPECT_FALSE(game.prefs().hasKey("levelScore_0"));
    EXPECT_FALSE(game.prefs().hasKey("levelStar_0"));
    EXPECT_EQ(game.prefs().getInt("levelPassed"), 1);
    EXPECT_TRUE(game.pictureShown(0));
}

TEST(Score, TheLastLevelLeavesTheUnlockedLevelAlone) {
    PuzzleFixture game;
    game.prefs().setInt("levelPassed", 5);
    // Index 259 has no level after it to unlock, so the 5 saved beforehand must survive. The score
    // is still stored, at 120 because the win comes within the first second.
    game.play(GameData::totalLevel - 1);
    game.tapPath({1, 2, 3, 1});
    ASSERT_TRUE(game.data().isWin);
    EXPECT_EQ(game.data().levelPassed, 5);
    EXPECT_EQ(game.prefs().getInt("levelPassed"), 5);
    EXPECT_EQ(game.prefs().getInt("levelScore_259"), 120);
}

TEST(Score, AnEqualOrLowerScoreStoresNothingButStillReports) {
    // 120 equals the score about to be made and 200 lies above it; neither counts as beaten.
    for (const int stored : {120, 200}) {
        SCOPED_TRACE(stored);
        PuzzleFixture game;
        game.prefs().setInt("levelScore_0", stored);
        game.prefs().setInt("levelStar_0", 1);
        int reports = 0;
        GameManager::getInstance().submitScoreHook = [&reports] { ++reports; };
        int tracked = 0;
        game.runtime().singleton<PuzzleHooks>().trackLevelProgression = [&tracked](std::int32_t) {
            ++tracked;
        };
        game.play(0);
        game.tapPath({1, 2, 3, 1});  // within the first second: the clock shows 120
        ASSERT_EQ(game.main().timeCount, 120);
        // A saved score beyond the clock's 120 is read (and kept) as 120 when progress loads.
        EXPECT_EQ(game.prefs().getInt("levelScore_0"), std::min(stored, 120));
        EXPECT_EQ(game.prefs().getInt("levelStar_0"), 1);
        // The two hooks part ways here: the score hook stays silent without a new best, while the
        // level tracking hook still fires once for the win.
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(tracked, 1);
        // The picture follows this attempt's three stars, although the saved count stays at 1.
        EXPECT_TRUE(game.pictureShown(3));
        game.seconds(1.1);
        EXPECT_TRUE(game.winPanel().isShowed);
    }
}

bool sounding(PuzzleFixture& game, const std::string& clip) {
    // Lists what is playing at this moment, so a test has to ask soon after the event, before a
    // short clip has run out.
    const std::vector<std::string> playing = game.runtime().audio().playingClips();
    return std::find(playing.begin(), playing.end(), clip) != playing.end();
}

TEST(Sound, TheWinSoundsAndTheControlsClick) {
    PuzzleFixture game;
    game.play(0);
    // Three dots are just two of the triangle's three bars; the tap back on dot 1 closes it and
    // wins.
    game.tapPath({1, 2, 3});
    EXPECT_FALSE(sounding(game, "win"));
    game.tapPath({1});
    EXPECT_TRUE(sounding(game, "win"));
    game.seconds(1.1);
    EXPECT_FALSE(sounding(game, "click"));
    game.tap("btnContinue");
    EXPECT_TRUE(sounding(game, "click"));
}

TEST(Sound, RetryAndNavigationClick) {
    // Each control gets its own screen, since the two navigation buttons start leaving the one
    // they are pressed on.
    for (const char* control : {"btnRetryB", "btnMain", "btnMenu"}) {
        SCOPED_TRACE(control);
        PuzzleFixture game;
        game.play(0);
        game.seconds(3);  // the start is quiet by now
        ASSERT_FALSE(sounding(game, "click"));
        game.tap(control);
        EXPECT_TRUE(sounding(game, "click"));
    }
}

TEST(Retry, RebuildsTheLevelAndTheClockGoesOn) {
    PuzzleFixture game;
    game.play(0);
    game.tapPath({1, 2, 1});
    ASSERT_TRUE(game.data().isfail);
    game.runClockTo(80);
    game.tap("btnRetryB");
    EXPECT_FALSE(game.data().isfail);
    EXPECT_EQ(game.data().nLink, 3);
    EXPECT_NE(game.node(1), nullptr);
    // With no current node the next tap starts a new stroke. A leftover head from the failed
    // attempt would make that tap a walk instead.
    EXPECT_FALSE(PyloNode::currentNode());
    EXPECT_EQ(game.main().nodes->size(), 6u);
    EXPECT_EQ(game.main().timeCount, 80);
    // One match means the old board is gone and not lying under the new one.
    EXPECT_EQ(game.runtime().findAll("node_1").size(), 1u);
    game.settle();
    EXPECT_TRUE(sameColour(game.barImage("linkLine_1_2").color, nodeWhite()));
    game.seconds(1);
    EXPECT_EQ(game.main().timeCount, 79);
    // The fresh board plays to a win.
    game.tapPath({1, 2, 3, 1});
    EXPECT_TRUE(game.data().isWin);
}

// Counts the loads of the two menus (their own scenes are not the subject here).
struct MenuLoads {
    int mainMenu = 0;
    int levelMenu = 0;
    // Call it before the scenes are needed. The builders keep a pointer to this object, so it must
    // stay alive and in place while they can run. They still build the real menus, so a test can
    // go on after the load.
    void install(sw::Runtime& runtime) {
        runtime.registerScene("MainMenu", [this](sw::Runtime& rt) {
            ++mainMenu;
            buildMainMenuScene(rt);
        });
        runtime.registerScene("LevelMenu", [this](sw::Runtime& rt) {
            ++levelMenu;
            buildLevelMenuScene(rt);
        });
    }
};

TEST(Leave, MainButtonTwiceLoadsTheMainMenuOnce) {
    PuzzleFixture game;
    MenuLoads loads;
    loads.install(game.runtime());
    game.play(0);
    game.seconds(1.1);  // the opening fade is over
    game.tap("btnMain");
    game.tap("btnMain");
    // The load waits for the closing fade: after 0.5 s the game scene is still up, after 1.1 s the
    // menu is there. The count of one shows that the second press started no load of its own.
    game.seconds(0.5);
    EXPECT_EQ(game.runtime().sceneName(), "Game");
    game.seconds(0.6);
    EXPECT_EQ(game.runtime().sceneName(), "MainMenu");
    EXPECT_EQ(loads.mainMenu, 1);
}

TEST(Leave, ANavigationPressDuringTheOpeningFadeIsDropped) {
    PuzzleFixture game;
    MenuLoads loads;
    loads.install(game.runtime());
    game.play(0);
    game.seconds(0.5);
    game.tap("btnMenu");
    // Two seconds is long enough for a remembered press to take effect after the fade, so this
    // tells dropped from delayed. The same button then works on the second try.
    game.seconds(2);
    EXPECT_EQ(game.runtime().sceneName(), "Game");
    EXPECT_EQ(loads.levelMenu, 0);
    game.tap("btnMenu");
    game.seconds(1.1);
    EXPECT_EQ(game.runtime().sceneName(), "LevelMenu");
    EXPECT_EQ(loads.levelMenu, 1);
}

TEST(Leave, EscapeActsAsTheLevelMenuButton) {
    PuzzleFixture game;
    MenuLoads loads;
    loads.install(game.runtime());
    game.play(0);
    game.seconds(1.1);
    game.runtime().pushKey("escape");
    game.seconds(1.1);
    EXPECT_EQ(game.runtime().sceneName(), "LevelMenu");
    EXPECT_EQ(loads.mainMenu, 0);
}

TEST(Leave, TheDirectLoadsSwitchTheParticleOffAndLoadAtOnce) {
    for (const bool toMain : {true, false}) {
        PuzzleFixture game;
        MenuLoads loads;
        loads.install(game.runtime());
        game.play(0);
        sw::GameObject* particle = game.find("particle");
        ASSERT_NE(particle, nullptr);
        if (toMain) {
            game.main().loadMainScene();
        } else {
            game.main().loadLevelScene();
        }
        // Checked before the next frame, because the load replaces the screen that this pointer
        // belongs to.
        EXPECT_FALSE(particle->activeSelf());
        game.frames(1);
        EXPECT_EQ(game.runtime().sceneName(), toMain ? "MainMenu" : "LevelMenu");
    }
}

TEST(Fade, TheScreenOpensFromBlack) {
    PuzzleFixture game;
    game.play(0);  // the fade was made in this frame
    const sw::GameObject* mask = game.find("mask");
    ASSERT_NE(mask, nullptr);
    EXPECT_FLOAT_EQ(mask->getComponent<sw::Image>()->color.a, 1.0f);
    game.frames(30);
    // 30 frames are half of the one-second fade. The alpha is then (1/2) to the fifth power, 1/32,
    // where a linear fade would still be at 0.5.
    EXPECT_NEAR(mask->getComponent<sw::Image>()->color.a, 1.0f / 32, 1e-4);
    game.frames(31);
    EXPECT_EQ(game.find("mask"), nullptr);
}

}  // namespace
