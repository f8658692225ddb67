// The level packs file: what it must hold to be read, and the game's way without it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "core/level_packs.h"
#include "engine/runtime.h"

namespace {

using LevelPacks::parsePacks;

// The second argument is the number of levels to cover: 1 to 3, 4 alone and 5 to 7 make up all 7.
// packOf returns a pointer into the list it is given, so the result lasts no longer than that
// list; levels outside 1 to 7 give null.
TEST(LevelPacks, PacksThatCoverEveryLevelInOrderAreRead) {
    const auto parsed = parsePacks(R"({"packs": [{"name": "Flags", "first": 1, "last": 3},
                                                 {"name": "Boats", "first": 4, "last": 4},
                                                 {"name": "Birds", "first": 5, "last": 7}]})",
                                   7);
    // An empty problem is the sign of success, so the packs are looked at only after this check.
    ASSERT_EQ(parsed.problem, "");
    ASSERT_EQ(parsed.packs.size(), 3u);
    EXPECT_EQ(parsed.packs[1].name, "Boats");
    EXPECT_EQ(parsed.packs[1].first, 4);
    EXPECT_EQ(parsed.packs[1].last, 4);
    EXPECT_EQ(LevelPacks::packOf(parsed.packs, 6), &parsed.packs[2]);
    EXPECT_EQ(LevelPacks::packOf(parsed.packs, 8), nullptr);
    EXPECT_EQ(LevelPacks::packOf(parsed.packs, 0), nullptr);
}

TEST(LevelPacks, AFileThatDoesNotCoverTheLevelsInOrderIsRefused) {
    struct Case {
        const char* name;
        const char* text;
        const char* problem;  // a piece of the reason
    };
    // Every case is read against 7 levels. A pack must begin one past the end of the pack before:
    // after level 3 the next must start at 4, so 5 leaves a gap, and after level 4 a start at 4
    // overlaps. The huge last level does not fit a 32-bit int and must be refused, not wrapped
    // into range.
    const Case cases[] = {
        {"not JSON", "{\"packs\": [", "not valid JSON"},
        {"no array", R"({"packs": {}})", "no \"packs\" array"},
        {"top is an array", R"([])", "no \"packs\" array"},
        {"a gap", R"({"packs": [{"name": "A", "first": 1, "last": 3},
                                {"name": "B", "first": 5, "last": 7}]})",
         "pack 2 does not follow on from level 3"},
        {"an overlap", R"({"packs": [{"name": "A", "first": 1, "last": 4},
                                     {"name": "B", "first": 4, "last": 7}]})",
         "pack 2 does not follow"},
        {"not from level 1", R"({"packs": [{"name": "A", "first": 2, "last": 7}]})",
         "pack 1 does not follow"},
        {"backwards", R"({"packs": [{"name": "A", "first": 1, "last": 0}]})", "pack 1"},
        {"past the end", R"({"packs": [{"name": "A", "first": 1, "last": 8}]})", "pack 1"},
        {"short of the end", R"({"packs": [{"name": "A", "first": 1, "last": 6}]})",
         "the packs end at level 6 of 7"},
        {"no name", R"({"packs": [{"first": 1, "last": 7}]})", "needs a name"},
        {"a number as a name", R"({"packs": [{"name": 4, "first": 1, "last": 7}]})",
         "needs a name"},
        {"a real first", R"({"packs": [{"name": "A", "first": 1.5, "last": 7}]})",
         "needs a name, a first and a last level"},
        {"an empty name", R"({"packs": [{"name": "", "first": 1, "last": 7}]})",
         "empty or overlong name"},
        {"a huge last", R"({"packs": [{"name": "A", "first": 1, "last": 99999999999}]})", "pack 1"},
    };
    for (const Case& c : cases) {
        const auto parsed = parsePacks(c.text, 7);
        // Refusal is all or nothing: in "a gap" the first pack is sound by itself, yet it is not
        // handed back.
        EXPECT_TRUE(parsed.packs.empty()) << c.name;
        EXPECT_NE(parsed.problem.find(c.problem), std::string::npos)
            << c.name << ": " << parsed.problem;
    }
}

// Both ends are included and joined by an en dash; a pack of one level shows its number once, not
// as a range.
TEST(LevelPacks, RangesReadAsThePlayerCountsThem) {
    EXPECT_EQ(LevelPacks::rangeText(26, 50), "26\u201350");
    EXPECT_EQ(LevelPacks::rangeText(7, 7), "7");
}

// A missing or broken file leaves the menu without pack names, with one line in the log.
TEST(LevelPacks, AMissingOrBrokenFileGivesNoPacksAndSaysWhy) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto dir =
        std::filesystem::temp_directory_path() / ("strokewise_packs_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    runtime.log().setCapture(true);
    runtime.files().setAssetsPath(dir.string());
    // Three reads in turn: no file, a file that ends at level 6 of 7, then a complete one. The
    // last shows that an earlier failure is not remembered.
    EXPECT_TRUE(LevelPacks::readPacks(runtime, 7).empty());
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the next read. Opening it again below replaces the old contents.
    std::ofstream(dir / "packs.json") << R"({"packs": [{"name": "A", "first": 1, "last": 6}]})";
    EXPECT_TRUE(LevelPacks::readPacks(runtime, 7).empty());
    std::ofstream(dir / "packs.json") << R"({"packs": [{"name": "A", "first": 1, "last": 7}]})";
    EXPECT_EQ(LevelPacks::readPacks(runtime, 7).size(), 1u);
    std::string log;
    for (const sw::LogLine& line : runtime.log().captured()) {
        log += line.text + "\n";
    }
    EXPECT_NE(log.find("Level packs " + (dir / "packs.json").string()), std::string::npos) << log;
    EXPECT_NE(log.find("the packs end at level 6 of 7"), std::string::npos) << log;
    // The checks above are all EXPECT, which do not return on failure, so the folder is removed
    // even when one fails.
    std::filesystem::remove_all(dir);
}

}  // namespace
