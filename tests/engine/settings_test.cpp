#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "engine/settings.h"

namespace {

TEST(Settings, LaterFilesReplaceMembersAndBadTextNamesWhereItWentWrong) {
    sw::Settings settings;
    ASSERT_FALSE(
        settings.mergeText(R"({"ads": {"enabled": true, "gameId": "1"}, "reward": 2})", "a.json"));
    ASSERT_FALSE(settings.mergeText(R"({"reward": 3})", "b.json"));
    EXPECT_EQ(settings.getInt("reward"), 3);
    EXPECT_TRUE(settings.getBool("ads.enabled"));
    EXPECT_EQ(settings.getString("ads.gameId"), "1");
    EXPECT_EQ(settings.getString("ads.missing", "none"), "none");
    EXPECT_EQ(settings.getInt("ads.gameId", 7), 7) << "a text is not read as a number";

    auto error = settings.mergeText("{\n  \"reward\": 4,\n  oops\n}", "bad.json");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("bad.json"), std::string::npos);
    EXPECT_NE(error->find("line 3"), std::string::npos) << *error;
    EXPECT_EQ(settings.getInt("reward"), 3) << "bad text changes nothing";
    EXPECT_TRUE(settings.mergeText("[1, 2]", "list.json"));
}

TEST(Prefs, ReadsGiveTheDefaultForMissingKeysOrAnotherTypeAndWritesWaitForAFlush) {
    sw::MemoryPrefsStore prefs;
    EXPECT_EQ(prefs.getInt("tipRemain", 3), 3);
    EXPECT_EQ(prefs.getString("tipStart", "0"), "0");
    prefs.setInt("levelPassed", 4);
    prefs.setString("userName", "Ada");
    EXPECT_EQ(prefs.getInt("levelPassed"), 4);
    EXPECT_EQ(prefs.getFloat("levelPassed", 1.5f), 1.5f);
    EXPECT_EQ(prefs.getInt("userName", -1), -1);
    EXPECT_TRUE(prefs.hasPendingChanges());
    prefs.flushPending();
    EXPECT_FALSE(prefs.hasPendingChanges());
    EXPECT_EQ(prefs.saveCount(), 1);
    prefs.flushPending();
    EXPECT_EQ(prefs.saveCount(), 1) << "nothing changed, nothing written";
    prefs.deleteKey("userName");
    EXPECT_FALSE(prefs.hasKey("userName"));
}

}  // namespace
