// Saved progress loaded into the game's record, once per process.
#include <gtest/gtest.h>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "tests/support/play.h"

namespace {

using testing_support::PlayFixture;

// Checks how GameData's record and the stored preferences exchange values at three points.
// GameManager's init loads scores, stars, passed level and sound flags once; resetData clears an
// attempt and loads the hint state; saveData writes the hint state back. The tests build a
// PlayFixture before touching the singletons, and those about loading seed its preferences before
// the call that reads them. The last two tests cover object lookup by name and the JSON dump of
// the record.
TEST(GameState, FreshInstallValues) {
    PlayFixture game;
    GameData& data = GameData::getInstance();
    EXPECT_EQ(data.tickStartTime, "0");
    EXPECT_TRUE(data.lvStar.empty());
    // Room for 260 entries is reserved while the vector is still empty; the entries themselves
    // appear only with init.
    EXPECT_GE(data.lvStar.capacity(), 260u);
    GameManager::getInstance().init();
    EXPECT_EQ(data.levelPassed, 0);
    EXPECT_EQ(data.cLevel, 0);
    EXPECT_EQ(data.bestScore, 0);
    EXPECT_EQ(data.lvStar, std::vector<std::int32_t>(260, 0));
    EXPECT_EQ(data.isSoundOn, 0);
    EXPECT_EQ(data.isSfxOn, 0);
    EXPECT_EQ(data.tipRemain, 0) << "hints load with the first reset";
    data.resetData();
    // With no "tipRemain" stored, the reset falls back to 3 hints.
    EXPECT_EQ(data.tipRemain, 3);
    EXPECT_EQ(data.tickStartTime, "0");
    EXPECT_TRUE(game.runtime().log().contains("bestScore is:0"));
    EXPECT_TRUE(game.runtime().log().contains("current passed level = 0"));
}

TEST(GameState, InitSumsStoredScoresAndReadsFlagsOnce) {
    PlayFixture game;
    game.prefs().setInt("levelScore_3", 95);
    game.prefs().setInt("levelScore_10", 40);
    game.prefs().setInt("levelStar_3", 2);
    game.prefs().setInt("levelPassed", 11);
    game.prefs().setInt("sound", 1);
    game.prefs().setInt("sfx", 1);
    GameManager& manager = GameManager::getInstance();
    EXPECT_FALSE(GameManager::inited());
    manager.init();
    EXPECT_TRUE(GameManager::inited());
    GameData& data = GameData::getInstance();
    // The total is summed from the per-level keys: 95 + 40 = 135, with levels that have no stored
    // score adding nothing.
    EXPECT_EQ(data.bestScore, 135);
    EXPECT_TRUE(game.runtime().log().contains("bestScore is:135"));
    EXPECT_EQ(data.levelPassed, 11);
    EXPECT_EQ(data.cLevel, 11);
    EXPECT_EQ(data.lvStar[3], 2);
    EXPECT_EQ(data.isSoundOn, 1) << "music starts off";
    EXPECT_EQ(data.isSfxOn, 1);

    const auto linesBefore = game.runtime().log().captured().size();
    game.prefs().setInt("levelPassed", 50);
    // Neither 50 in the store nor -1 here matches what the first init left, so a second load would
    // show up in either field.
    data.cLevel = -1;
    manager.init();
    EXPECT_EQ(data.levelPassed, 11) << "a second init reloads nothing";
    EXPECT_EQ(data.cLevel, -1);
    // Appending another set of stars on the second call would give 520 entries.
    EXPECT_EQ(data.lvStar.size(), 260u);
    EXPECT_EQ(game.runtime().log().captured().size(), linesBefore) << "and logs nothing";
}

TEST(GameState, ResetClearsTheAttemptButKeepsProgressAndTheLinkCount) {
    PlayFixture game;
    GameData& data = GameData::getInstance();
    data.isWin = data.isfail = data.isLock = true;
    data.nLink = 4;
    // Set to a non-zero value so that a reset which cleared it would be noticed.
    data.levelPassed = 9;
    data.cLevel = 5;
    game.prefs().setInt("tipRemain", 1);
    game.prefs().setString("tipStart", "1767225600");
    data.resetData();
    EXPECT_FALSE(data.isWin);
    EXPECT_FALSE(data.isfail);
    EXPECT_FALSE(data.isLock);
    EXPECT_EQ(data.nLink, 4);
    EXPECT_EQ(data.levelPassed, 9);
    EXPECT_EQ(data.cLevel, 5);
    EXPECT_EQ(data.tipRemain, 1);
    EXPECT_EQ(data.tickStartTime, "1767225600");
}

TEST(GameState, SaveDataWritesTheHintStateAtOnce) {
    PlayFixture game;
    GameData& data = GameData::getInstance();
    data.tipRemain = 7;
    data.tickStartTime = "42";
    // Taken just before the call, so the check below proves exactly one save.
    const int savesBefore = game.prefs().saveCount();
    data.saveData();
    EXPECT_EQ(game.prefs().getInt("tipRemain", 0), 7);
    EXPECT_EQ(game.prefs().getString("tipStart", ""), "42");
    EXPECT_EQ(game.prefs().saveCount(), savesBefore + 1);
    EXPECT_FALSE(game.prefs().hasPendingChanges());
}

TEST(GameState, GetObjectByNameAnswersTheLastActiveMatch) {
    PlayFixture game;
    sw::Runtime& runtime = game.runtime();
    sw::GameObject& first = runtime.createObject("twin");
    sw::GameObject& second = runtime.createObject("twin");
    // The newest twin is inactive and must be passed over, which leaves the second as the last
    // active match.
    runtime.createObject("twin").setActive(false);
    EXPECT_EQ(GameManager::getInstance().getObjectByName("twin"), &second);
    second.setActive(false);
    EXPECT_EQ(GameManager::getInstance().getObjectByName("twin"), &first);
    EXPECT_EQ(GameManager::getInstance().getObjectByName("nobody"), nullptr);
}

TEST(GameState, EveryFieldButMainIsInTheDump) {
    PlayFixture game;
    GameData::getInstance().cLevel = 12;
    const std::string json = GameData::getInstance().toJson();
    // "cLevel" is matched together with its value, which also fixes the dump's compact form,
    // without a space after the colon.
    for (const char* field : {"\"nLink\"", "\"levelPassed\"", "\"cLevel\":12", "\"bestScore\"",
                              "\"isSoundOn\"", "\"isSfxOn\"", "\"tipRemain\"", "\"isWin\"",
                              "\"isLock\"", "\"tickStartTime\"", "\"lvStar\"", "\"isfail\""}) {
        EXPECT_NE(json.find(field), std::string::npos) << field;
    }
    EXPECT_EQ(json.find("\"main\""), std::string::npos);
}

}  // namespace
