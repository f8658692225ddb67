/*
 * Checks how JSON texts are merged into one settings tree, how values are read back by dotted
 * path, and how saved preferences behave. Merges run in order, and a later text wins member by
 * member; reading a missing or wrongly typed member gives the caller's default. Faults surface
 * apart from reading: mergeText returns an error for bad text, while checkMembers and
 * unknownMembers compare the merged tree with a list of declared members. SettingFields produces
 * that list from a struct's fields and also fills the struct. The preferences part covers typed
 * defaults and writes that are held until a flush.
 */
#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "engine/settings.h"

namespace {

TEST(Settings, LaterFilesReplaceMembersAndBadTextNamesWhereItWentWrong) {
    sw::Settings settings;
    // mergeText returns an error when it fails and nothing when it succeeds, so ASSERT_FALSE here
    // means the text was taken.
    ASSERT_FALSE(
        settings.mergeText(R"({"ads": {"enabled": true, "gameId": "1"}, "reward": 2})", "a.json"));
    ASSERT_FALSE(settings.mergeText(R"({"reward": 3})", "b.json"));
    EXPECT_EQ(settings.getInt("reward"), 3);
    EXPECT_TRUE(settings.getBool("ads.enabled"));
    EXPECT_EQ(settings.getString("ads.gameId"), "1");
    EXPECT_EQ(settings.getString("ads.missing", "none"), "none");
    EXPECT_EQ(settings.getInt("ads.gameId", 7), 7) << "a text is not read as a number";

    // The stray word is on the third line, after a well-formed "reward": 4. A merge that stored
    // members while still parsing would leave 4 behind, so the check for 3 below shows that a text
    // is taken whole or not at all.
    auto error = settings.mergeText("{\n  \"reward\": 4,\n  oops\n}", "bad.json");
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("bad.json"), std::string::npos);
    EXPECT_NE(error->find("line 3"), std::string::npos) << *error;
    EXPECT_EQ(settings.getInt("reward"), 3) << "bad text changes nothing";
    // This is valid JSON, but its top level is a list, which has no members to merge, so it counts
    // as an error too.
    EXPECT_TRUE(settings.mergeText("[1, 2]", "list.json"));
}

TEST(Prefs, ReadsGiveTheDefaultForMissingKeysOrAnotherTypeAndWritesWaitForAFlush) {
    sw::MemoryPrefsStore prefs;
    EXPECT_EQ(prefs.getInt("tipRemain", 3), 3);
    EXPECT_EQ(prefs.getString("tipStart", "0"), "0");
    prefs.setInt("levelPassed", 4);
    prefs.setString("userName", "Ada");
    EXPECT_EQ(prefs.getInt("levelPassed"), 4);
    // The key exists but holds a text, so the typed read falls back to the default just as it does
    // for a missing key.
    EXPECT_EQ(prefs.getFloat("userName", 1.5f), 1.5f);
    EXPECT_EQ(prefs.getInt("userName", -1), -1);
    EXPECT_TRUE(prefs.hasPendingChanges());
    prefs.flushPending();
    EXPECT_FALSE(prefs.hasPendingChanges());
    // Two values were set before the flush, yet they go out in one save.
    EXPECT_EQ(prefs.saveCount(), 1);
    prefs.flushPending();
    EXPECT_EQ(prefs.saveCount(), 1) << "nothing changed, nothing written";
    prefs.deleteKey("userName");
    EXPECT_FALSE(prefs.hasKey("userName"));
}

}  // namespace

namespace {

TEST(Settings, ObjectsMergeMemberByMemberAndEachMemberRemembersItsFile) {
    sw::Settings settings;
    ASSERT_FALSE(settings.mergeText(R"({"Ads": {"level": 2, "enable": true}})", "shipped.json"));
    ASSERT_FALSE(settings.mergeText(R"({"Ads": {"level": "three"}})", "mine.json"));
    EXPECT_TRUE(settings.getBool("Ads.enable")) << "a member the later file leaves out stays";
    // The bad level came with the second text, so the fault must name mine.json even though
    // shipped.json was first to set that member. The untouched "enable" passes.
    const auto faults = settings.checkMembers(
        {{"Ads.level", sw::SettingKind::Integer}, {"Ads.enable", sw::SettingKind::Bool}});
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "mine.json: member Ads.level must be a whole number");
}

// Integer means a whole number that fits an int: 4294967296 is 2 to the 32nd and is refused, while
// the lowest int, -2147483648, passes. Number also takes whole values, and a list is refused for
// one wrong element.
TEST(Settings, EachKindAcceptsItsOwnValuesOnly) {
    struct Case {
        const char* value;
        sw::SettingKind kind;
        bool accepted;
    };
    const Case cases[] = {
        {"true", sw::SettingKind::Bool, true},
        {"1", sw::SettingKind::Bool, false},
        {"7", sw::SettingKind::Integer, true},
        {"7.5", sw::SettingKind::Integer, false},
        {"4294967296", sw::SettingKind::Integer, false},
        {"-2147483648", sw::SettingKind::Integer, true},
        {"7", sw::SettingKind::Number, true},
        {"\"7\"", sw::SettingKind::Number, false},
        {"\"x\"", sw::SettingKind::Text, true},
        {"null", sw::SettingKind::Text, false},
        {"[\"a\", \"b\"]", sw::SettingKind::TextList, true},
        {"[\"a\", 2]", sw::SettingKind::TextList, false},
        {"[1, 2]", sw::SettingKind::IntegerList, true},
        {"[1, 2.5]", sw::SettingKind::IntegerList, false},
        {"[1, 2.5]", sw::SettingKind::NumberList, true},
        {"{}", sw::SettingKind::Object, true},
        {"[]", sw::SettingKind::Object, false},
    };
    for (const auto& c : cases) {
        sw::Settings settings;
        // The value is pasted in as raw JSON, so the case "7.5" becomes {"A": {"m": 7.5}}. Fresh
        // settings for each case keep an earlier value from leaking in.
        ASSERT_FALSE(settings.mergeText(std::string(R"({"A": {"m": )") + c.value + "}}", "s.json"));
        EXPECT_EQ(settings.checkMembers({{"A.m", c.kind}}).empty(), c.accepted) << c.value;
    }
    // Here the parent itself has the wrong shape. The fault names A, not A.m, and a read through
    // it still gives the default.
    sw::Settings settings;
    ASSERT_FALSE(settings.mergeText(R"({"A": 3})", "s.json"));
    EXPECT_EQ(settings.checkMembers({{"A.m", sw::SettingKind::Integer}}),
              std::vector<std::string>{"s.json: member A must be an object"})
        << "a component that is not an object could never be read";
    EXPECT_EQ(settings.getInt("A.m", 5), 5);
}

TEST(Settings, UnknownMembersOfKnownComponentsAreNamed) {
    sw::Settings settings;
    ASSERT_FALSE(settings.mergeText(
        R"({"Ads": {"level": 1, "levle": 2, "table": {"x": 1}}, "Other": {"y": 1}})", "s.json"));
    // "Other" is not reported because no declared path starts with it. "x" is not reported either:
    // Ads.table is declared as a whole object, so what it holds is its own affair.
    EXPECT_EQ(settings.unknownMembers({{"Ads.level", sw::SettingKind::Integer},
                                       {"Ads.table", sw::SettingKind::Object}}),
              std::vector<std::string>{"s.json: unknown member Ads.levle"});
}

// A component's members declared once: the check's kinds follow the fields, and reading fills
// the fields whose members are present and of their kind while the rest keep their defaults.
struct Tunables {
    bool enabled = true;
    int level = 4;
    double seconds = 1.5;
    std::string name = "none";
    std::vector<int> levels = {1};
    std::vector<std::string> names = {"a"};
};

// Pairs each JSON name with a pointer to the field it fills. The kind to check follows from the
// field's type, so changing a field from int to double changes the check as well. A new field
// needs an entry here to be read or checked.
const sw::SettingFields<Tunables> kTunables{"Tunables",
                                            {{"enabled", &Tunables::enabled},
                                             {"level", &Tunables::level},
                                             {"seconds", &Tunables::seconds},
                                             {"name", &Tunables::name},
                                             {"levels", &Tunables::levels},
                                             {"names", &Tunables::names}}};

TEST(SettingFields, OneDeclarationGivesTheCheckAndTheReading) {
    const std::vector<std::pair<std::string, sw::SettingKind>> expected = {
        {"Tunables.enabled", sw::SettingKind::Bool},
        {"Tunables.level", sw::SettingKind::Integer},
        {"Tunables.seconds", sw::SettingKind::Number},
        {"Tunables.name", sw::SettingKind::Text},
        {"Tunables.levels", sw::SettingKind::IntegerList},
        {"Tunables.names", sw::SettingKind::TextList}};
    const std::vector<sw::SettingMember> members = kTunables.members();
    ASSERT_EQ(members.size(), expected.size());
    // Compared by index, so the members must come out in the order they were declared. The size is
    // asserted first to keep the index in range.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(members[i].path, expected[i].first);
        EXPECT_EQ(members[i].kind, expected[i].second) << members[i].path;
    }

    sw::Settings settings;
    // "name" and "names" are left out on purpose, to show below that a missing member keeps its
    // default and is no fault. "seconds" is a whole 2, which a Number accepts.
    ASSERT_FALSE(settings.mergeText(
        R"({"Tunables": {"enabled": false, "level": 9, "seconds": 2, "levels": [3, 5]}})",
        "t.json"));
    Tunables read;
    kTunables.read(settings, read);
    EXPECT_FALSE(read.enabled);
    EXPECT_EQ(read.level, 9);
    EXPECT_EQ(read.seconds, 2.0);
    EXPECT_EQ(read.levels, (std::vector<int>{3, 5}));
    EXPECT_EQ(read.name, "none") << "missing: the default";
    EXPECT_EQ(read.names, std::vector<std::string>{"a"}) << "a missing list keeps its default";
    EXPECT_TRUE(settings.checkMembers(members).empty());

    // This merges over the first text, so level 9 is replaced by "high" rather than kept beside
    // it.
    ASSERT_FALSE(
        settings.mergeText(R"({"Tunables": {"level": "high", "name": 7, "typo": 1}})", "bad.json"));
    // A fresh struct, so the 4 expected below is the field's own default and not the 9 read
    // earlier.
    Tunables kept;
    kTunables.read(settings, kept);
    EXPECT_EQ(kept.level, 4) << "a member of the wrong kind leaves the default";
    EXPECT_EQ(kept.name, "none");
    EXPECT_EQ(settings.checkMembers(members),
              (std::vector<std::string>{"bad.json: member Tunables.level must be a whole number",
                                        "bad.json: member Tunables.name must be a text"}));
    // The misspelt member shows up here and not in checkMembers, which looks at declared members
    // only. A full check needs both calls.
    EXPECT_EQ(settings.unknownMembers(members),
              std::vector<std::string>{"bad.json: unknown member Tunables.typo"});
}

TEST(Settings, HostileTextIsAnErrorNotACrash) {
    // Five thousand nested lists: a parser that recursed without a limit could run out of stack.
    // The other text, 1e999, is well-formed JSON but too large for a double.
    const std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    for (const std::string& text : {std::string(R"({"a": 1e999})"), deep}) {
        sw::Settings settings;
        auto error = settings.mergeText(text, "bad.json");
        ASSERT_TRUE(error) << text.substr(0, 20);
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with the file name.
        EXPECT_EQ(error->rfind("bad.json: ", 0), 0u) << *error;
        EXPECT_FALSE(settings.has("a"));
    }
    sw::Settings settings;
    ASSERT_FALSE(
        settings.mergeText(R"({"big": 9223372036854775807, "list": [1, 99999999999]})", "s.json"));
    EXPECT_EQ(settings.getInt("big", -1), -1) << "a number beyond an int is not wrapped";
    // The element beyond an int is left out and the one that fits stays, so one bad entry does not
    // empty the list.
    EXPECT_EQ(settings.getIntList("list"), std::vector<int>{1});
}

}  // namespace
