// The level text: how one level of levels.json is flattened for the puzzle screen, and the
// levels that give none.
#include <gtest/gtest.h>

#include "core/level_data.h"

namespace {

// Tests the two steps from file to level text without a runtime: parseLevels checks the syntax and
// the outer array, then buildLevelText flattens one level or names what is wrong with it. textOf
// chains both steps for inputs that should parse, while the tests of faults call the steps
// directly to compare their messages. A level's shape and its numbers are judged only in the
// second step, so a file can parse and still hold bad levels.
std::optional<std::string> textOf(const std::string& file, int index = 0) {
    const LevelData::ParsedLevels parsed = LevelData::parseLevels(file);
    // A fatal ASSERT cannot be used in a function that returns a value, so the failure is recorded
    // here and the check below avoids dereferencing an absent result.
    EXPECT_TRUE(parsed.levels) << parsed.problem;
    if (!parsed.levels) {
        return std::nullopt;
    }
    return LevelData::buildLevelText(*parsed.levels, index).text;
}

TEST(LevelText, TheTriangleGivesExactlyItsText) {
    EXPECT_EQ(textOf(R"([[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]])"),
              "1_0_0_2_2_0_3_1_2_%1_2_2_3_3_1_%1_2_3_1_");
}

TEST(LevelText, EquivalentWritingsGiveTheSameText) {
    // Grouping brackets and quotes round a number leave no trace in the text; only the order of
    // the numbers and the part they belong to count.
    const std::string expected = "1_0_0_2_2_0_3_1_2_%1_2_2_3_3_1_%1_2_3_1_";
    const std::vector<std::pair<const char*, std::string>> forms = {
        {"flat parts", R"([[[1,0,0,2,2,0,3,1,2],[1,2,2,3,3,1],[1,2,3,1]]])"},
        {"mixed flat and nested", R"([[[1,0,0,[2,2,0],3,1,2],[[1,2],2,3,[3,1]],[[1,2],3,1]]])"},
        {"numbers as strings", R"([[[["1","0","0"],["2","2","0"],["3","1","2"]],)"
                               R"([["1","2"],["2","3"],["3","1"]],["1","2","3","1"]]])"},
    };
    for (const auto& [what, file] : forms) {
        EXPECT_EQ(textOf(file), expected) << what;
    }
}

TEST(LevelText, ScalarsAreWrittenAsInTheFile) {
    // Numbers given as strings keep their spelling: "007" stays 007 and is not shortened to 7. The
    // two empty parts leave just their separators at the end.
    EXPECT_EQ(textOf(R"([[[[1,-3,"-12"],[2,"007",40]],[],[]]])"), "1_-3_-12_2_007_40_%%");
}

TEST(LevelText, EmptyAndMissingPartsGiveEmptyParts) {
    EXPECT_EQ(textOf(R"([[[[1,0,0]],[[1,2]],[]]])"), "1_0_0_%1_2_%");
    EXPECT_EQ(textOf(R"([[[],[],[]]])"), "%%");
    // Missing parts count as empty, so a level with one part still gets both "%" separators.
    EXPECT_EQ(textOf(R"([[[[1,0,0]]]])"), "1_0_0_%%");
}

TEST(LevelText, PicksTheLevelByIndex) {
    const std::string file = R"([[[1],[2],[3]], [[4],[5],[6]]])";
    EXPECT_EQ(textOf(file, 0), "1_%2_%3_");
    EXPECT_EQ(textOf(file, 1), "4_%5_%6_");
}

TEST(LevelText, BadLevelsGiveNoTextAndNameTheLevel) {
    struct Case {
        const char* what;
        std::string file;
        int index;
        std::string problem;
    };
    // One complete level without the file's outer brackets, so a case can wrap it alone or put a
    // faulty level after it.
    const std::string good = R"([[[1,0,0]],[[1,2]],[1,2]])";
    // Messages count levels and parts from 1 but also give the raw index, so index -1 appears as
    // level 0. Inside a part one level of grouping is accepted; a list nested deeper is reported
    // as a value that is not an integer.
    const std::vector<Case> cases = {
        {"four parts", "[" + good + R"(,[[[1,0,0],[2,2,0]],[[1,2]],[1,2],[3]]])", 1,
         "Level 2 (index 1): 4 parts instead of 3"},
        {"past the end", "[" + good + "]", 1,
         "Level 2 (index 1): not in the level file, which holds 1 levels"},
        {"a negative index", "[" + good + "]", -1,
         "Level 0 (index -1): not in the level file, which holds 1 levels"},
        {"a decimal point", R"([[[[1,0.5,0]],[],[]]])", 0,
         "Level 1 (index 0): part 1 holds 0.5, which is not an integer"},
        {"an exponent in a string", R"([[[[1,"1e3",0]],[],[]]])", 0,
         "Level 1 (index 0): part 1 holds \"1e3\", which is not an integer"},
        {"a word", R"([[[],[["a",2]],[]]])", 0,
         "Level 1 (index 0): part 2 holds \"a\", which is not an integer"},
        {"true", R"([[[],[],[true]]])", 0,
         "Level 1 (index 0): part 3 holds true, which is not an integer"},
        {"nesting too deep", R"([[[[[1,0,0]]],[],[]]])", 0,
         "Level 1 (index 0): part 1 holds [1,0,0], which is not an integer"},
        {"an object", R"([[[{"x":1}],[],[]]])", 0,
         "Level 1 (index 0): part 1 holds {\"x\":1}, which is not an integer"},
        {"a part that is no array", R"([[[1,0,0],5,[]]])", 0,
         "Level 1 (index 0): part 2 is not an array"},
        {"a level that is no array", R"([7])", 0, "Level 1 (index 0): not an array of three parts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LevelData::ParsedLevels parsed = LevelData::parseLevels(c.file);
        // Every case has to parse, even a file holding just 7, so the fault is shown to come from
        // building the text.
        ASSERT_TRUE(parsed.levels) << parsed.problem;
        const LevelData::LevelText level = LevelData::buildLevelText(*parsed.levels, c.index);
        EXPECT_FALSE(level.text);
        EXPECT_EQ(level.problem, c.problem);
    }
}

TEST(LevelText, AFileThatIsNotAJsonArrayIsRefusedWithWhereItGoesWrong) {
    // The position is where the input gives out: five characters here, none for the empty file
    // below.
    EXPECT_EQ(LevelData::parseLevels("[[1,2").problem, "the level file is not valid JSON (byte 5)");
    EXPECT_EQ(LevelData::parseLevels("").problem, "the level file is not valid JSON (byte 0)");
    EXPECT_EQ(LevelData::parseLevels(R"({"levels": []})").problem,
              "the level file is not a JSON array");
    const LevelData::ParsedLevels empty = LevelData::parseLevels("[]");
    // An empty array is a valid file with zero levels, unlike a refused file, which gives no
    // levels object at all.
    ASSERT_TRUE(empty.levels);
    EXPECT_EQ(LevelData::levelCount(*empty.levels), 0);
}

TEST(LevelText, TheFileIsReadAsStrictJson) {
    // The elements need not be levels, since parsing looks only at syntax and the outer array.
    const std::vector<std::string> good = {
        " \n\t[ ]\r\n",
        R"([[], {}, {"a": [1, {"b": null}]}, true, false, null])",
        R"([0, -0, 12, -7, 1.5, -0.25e+3, 2E-2, 10e5])",
        R"(["", "a\"b", "\\", "\/", "\b\f\n\r\t", "\u00e9\u20AC", "caf\u00E9 ok"])",
        std::string(200, '[') + std::string(200, ']'),
    };
    for (const std::string& text : good) {
        EXPECT_TRUE(LevelData::parseLevels(text).levels) << text;
    }
    // The last entry is balanced but 300 arrays deep, while 200 are accepted above, so a depth
    // limit lies between the two.
    const std::vector<std::string> bad = {
        "[1,]",      "[,1]",        "[1 2]", "[01]",  "[1.]",
        "[.5]",      "[+1]",        "[-]",   "[1e]",  "[tru]",
        "[nul]",     "[NaN]",       "['a']", "[\"a]", "[\"\t\"]",
        "[\"\\x\"]", "[\"\\u12\"]", "[1]]",  "[1] x", "{\"a\" 1}",
        "{1: 2}",    "[{\"a\":}]",  "[",     "]",     std::string(300, '[') + std::string(300, ']'),
    };
    for (const std::string& text : bad) {
        const LevelData::ParsedLevels parsed = LevelData::parseLevels(text);
        EXPECT_FALSE(parsed.levels) << text;
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the byte number open.
        EXPECT_EQ(parsed.problem.rfind("the level file is not valid JSON (byte ", 0), 0u) << text;
    }
}

TEST(LevelText, ALevelFileOfRealSizeKeepsEveryLevelApart) {
    std::string file = "[";
    for (int i = 0; i < 260; ++i) {
        // The level's own index is written into its first node, so each text is unique and a
        // mix-up between neighbours would show.
        file += (i > 0 ? ", " : "") + std::string("[[[1, ") + std::to_string(i) +
                ", 0], [2, 0, 1]], [[1, 2]], [1, 2]]";
    }
    file += "]";
    const LevelData::ParsedLevels parsed = LevelData::parseLevels(file);
    ASSERT_TRUE(parsed.levels);
    EXPECT_EQ(LevelData::levelCount(*parsed.levels), 260);
    EXPECT_EQ(LevelData::buildLevelText(*parsed.levels, 0).text, "1_0_0_2_0_1_%1_2_%1_2_");
    // The last level carries 259 where the first has 0.
    EXPECT_EQ(LevelData::buildLevelText(*parsed.levels, 259).text, "1_259_0_2_0_1_%1_2_%1_2_");
}

}  // namespace
