/*
 * Checks the path of a level file from text to flat lists and back to text. Parsing flattens each
 * level into three parts (dots, bars and stroke), kept as strings, while whatever is not JSON
 * comes back as a failure with a message. The writing side is held to exact bytes, and its output
 * is parsed again to close the loop.
 */
#include <gtest/gtest.h>

#include <string>

#include "levels/level_file.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

using testing::kTriangle;
using testing::parsed;

TEST(LevelFile, FlattensPartsTheWayTheLoaderDoes) {
    // Triples, flat values and strings all give the same texts.
    FlatFile file = parsed(
        R"([[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]],
            [[1,0,0,2,2,0,3,1,2],[1,2,2,3,3,1],[1,2,3,1]],
            [[["1","0","0"],["2","2","0"],["3","1","2"]],[["1","2"],"2","3",[3,1]],["1",2,"3",1]]])");
    ASSERT_EQ(file.levels.size(), 3u);
    const std::vector<std::string> nodes{"1", "0", "0", "2", "2", "0", "3", "1", "2"};
    for (const FlatLevel& level : file.levels) {
        EXPECT_TRUE(level.faults.empty());
        EXPECT_EQ(level.parts[0], nodes);
        EXPECT_EQ(level.parts[1], (std::vector<std::string>{"1", "2", "2", "3", "3", "1"}));
        EXPECT_EQ(level.parts[2], (std::vector<std::string>{"1", "2", "3", "1"}));
    }
}

TEST(LevelFile, KeepsNegativeNumbersAndMarksBadPartsUnusable) {
    // A number in quotes counts like a bare one, and an empty part is still usable. Only the part
    // holding true is marked, with the fault filed under that part.
    FlatFile file = parsed(R"([[[[1,-4,"-7"]],[],[true]]])");
    ASSERT_EQ(file.levels.size(), 1u);
    const FlatLevel& level = file.levels[0];
    EXPECT_EQ(level.parts[0], (std::vector<std::string>{"1", "-4", "-7"}));
    EXPECT_TRUE(level.usable[0]);
    EXPECT_TRUE(level.usable[1]);
    EXPECT_FALSE(level.usable[2]);
    ASSERT_EQ(level.partFaults[2].size(), 1u);
    EXPECT_EQ(level.partFaults[2][0].rule, Rule::NotANumber);
}

TEST(LevelFile, RefusesWhatIsNotJsonWithAMessage) {
    // The last text is refused for its trailing comma, which strict JSON does not allow.
    for (const char* text : {"", "[1,2", "not json", "[[1,2],]"}) {
        ReadResult result = parseLevelText(text);
        // Must stop the test on failure, because std::get on the wrong alternative throws.
        ASSERT_TRUE(std::holds_alternative<ReadFailure>(result)) << text;
        EXPECT_NE(std::get<ReadFailure>(result).message.find("not valid JSON"), std::string::npos);
    }
    // Nesting far beyond any level file is refused before parsing, whatever the brackets say.
    std::string deep(100000, '[');
    ReadResult result = parseLevelText(deep);
    ASSERT_TRUE(std::holds_alternative<ReadFailure>(result));
    EXPECT_NE(std::get<ReadFailure>(result).message.find("deep"), std::string::npos);
}

TEST(LevelFile, ReadFailsCleanlyForMissingFilesAndFolders) {
    testing::ScratchDir dir;
    // An empty name gives the scratch folder itself, which exists but cannot be read as a file.
    for (const std::string& path : {dir.file("absent.json"), dir.file("")}) {
        ReadResult result = readLevelFile(path);
        ASSERT_TRUE(std::holds_alternative<ReadFailure>(result)) << path;
        EXPECT_NE(std::get<ReadFailure>(result).message.find(path), std::string::npos);
    }
}

TEST(LevelFile, WritesOneLevelPerLineWithTriples) {
    Level triangle{{{1, 0, 0}, {2, 2, 0}, {3, 1, 2}}, {{1, 2}, {2, 3}, {3, 1}}, {1, 2, 3, 1}};
    EXPECT_EQ(formatLevel(triangle), kTriangle);
    Level empty;
    EXPECT_EQ(formatLevel(empty), "[[],[],[]]");
    std::string file = formatLevels({triangle, triangle});
    EXPECT_EQ(file, "[\n" + std::string(kTriangle) + ",\n" + std::string(kTriangle) + "\n]\n");
    // What we write reads back as the same level.
    FlatFile back = parsed(file);
    ASSERT_EQ(back.levels.size(), 2u);
    EXPECT_EQ(back.levels[1].parts[2], (std::vector<std::string>{"1", "2", "3", "1"}));
}

TEST(LevelFile, WriteReplacesTheWholeFile) {
    testing::ScratchDir dir;
    // The old text is longer than the new, so writing over it without truncating would leave a
    // tail behind.
    std::string path = dir.write("levels.json", "a much longer old text than the new one");
    // No value means success; a value means that the write failed, as for the absent folder below.
    EXPECT_EQ(writeTextFile(path, "[]\n"), std::nullopt);
    EXPECT_EQ(testing::readAll(path), "[]\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_NE(writeTextFile(dir.file("no/such/folder/levels.json"), "[]"), std::nullopt);
}

TEST(LevelFile, PlainNumbers) {
    for (const char* text : {"1", "7", "10", "260", "0"}) {
        EXPECT_TRUE(isPlainNumber(text)) << text;
    }
    // Signs, spaces, letters and leading zeros are refused, though "0" alone passes. So "1" is
    // accepted and "01" is not, even though both mean one.
    for (const char* text : {"", "01", "-1", "+1", "1 ", "1a"}) {
        EXPECT_FALSE(isPlainNumber(text)) << text;
    }
}

}  // namespace
}  // namespace strokewise::levels
