// What a finger needs of a board after the kept levels, and how alike two drawings look.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/finger.h"
#include "levels/likeness.h"
#include "levels/validate.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

Level figureOf(std::string_view json) {
    FlatFile file = testing::parsed("[[" + std::string(json) + "]]");
    std::vector<Fault> faults;
    std::optional<Level> level = readFigure(file.levels.at(0), 1, faults);
    EXPECT_TRUE(level.has_value() && faults.empty()) << json;
    return level.value_or(Level{});
}

std::vector<Rule> rulesOf(const std::vector<Fault>& faults) {
    std::vector<Rule> rules;
    for (const Fault& fault : faults) {
        rules.push_back(fault.rule);
    }
    return rules;
}

struct FingerCase {
    const char* what;
    const char* level;
    std::vector<Rule> rules;
};

class FingerRules : public ::testing::TestWithParam<FingerCase> {};

TEST_P(FingerRules, HoldWhatAFingerNeeds) {
    const FingerCase& c = GetParam();
    const Level level = figureOf(c.level);
    const std::vector<Fault> faults = checkFinger(level, 7);
    EXPECT_EQ(rulesOf(faults), c.rules) << testing::caseName(c.what);
    for (const Fault& fault : faults) {
        EXPECT_EQ(fault.level, 7);
        EXPECT_FALSE(fault.message.empty());
    }
    EXPECT_EQ(fitsFinger(level), c.rules.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Boards, FingerRules,
    ::testing::Values(
        // A house: a square with a roof and a diagonal, dots far apart, 45 degrees at least.
        FingerCase{"a clear house",
                   "[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],[[1,2],[1,3],[2,3],[2,4],[3,5],"
                   "[4,5],[2,5]],[]",
                   {}},
        // Eight dots across a 640-wide board: 640 / 8 = 80 apart, one short of a finger.
        FingerCase{"dots 80 apart",
                   "[[1,0,0],[2,1,0],[3,2,0],[4,3,0],[5,4,0],[6,5,0],[7,6,0],[8,7,0],[9,8,0],"
                   "[10,0,9],[11,8,9]],[[1,2],[2,3],[3,4],[4,5],[5,6],[6,7],[7,8],[8,9],[9,11],"
                   "[11,10],[10,1],[1,11]],[]",
                   {Rule::DotsTooCloseForFinger}},
        // Bars from (0,0) to (6,0) and to (6,2): 18.4 degrees apart.
        FingerCase{"a thin wedge",
                   "[[1,0,0],[2,6,0],[3,6,2],[4,3,6]],[[1,2],[1,3],[2,3],[3,4],[4,1],[2,4]],[]",
                   {Rule::BarsTooNarrowForFinger}},
        // A plain square: every dot on two bars.
        FingerCase{"one loop",
                   "[[1,0,0],[2,1,0],[3,1,1],[4,0,1]],[[1,2],[2,3],[3,4],[4,1]],[]",
                   {Rule::SingleLoop}}),
    [](const auto& param) { return testing::caseName(param.param.what); });

TEST(FingerRules, ABarPassingCloseToAnotherDotIsNotDraggable) {
    // Bar 1-2 runs along the bottom; dot 3 sits 16 canvas units above its middle, so a finger
    // sliding from dot 1 to dot 2 reaches dot 3 first under the game's touch rule.
    const Level level =
        figureOf("[[1,0,0],[2,40,0],[3,20,1],[4,20,28]],[[1,2],[3,4],[1,4],[2,4]],[]");
    const auto bars = barsNotDraggable(level);
    EXPECT_NE(std::find(bars.begin(), bars.end(), std::pair{1, 2}), bars.end());
    EXPECT_NE(std::find(bars.begin(), bars.end(), std::pair{2, 1}), bars.end());
    const auto rules = rulesOf(checkFinger(level, 1));
    EXPECT_NE(std::find(rules.begin(), rules.end(), Rule::NotDraggable), rules.end());
    // The house's bars are all drawable both ways.
    EXPECT_TRUE(barsNotDraggable(figureOf("[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],"
                                          "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]"))
                    .empty());
}

TEST(FingerRules, OnlyLevelsAfterTheKeptOnesAreHeldToThem) {
    // The plain square as level 1 (kept) and as level 2.
    const std::string square =
        "[[1,0,0],[2,1,0],[3,1,1],[4,0,1]],[[1,2],[2,3],[3,4],[4,1]],[1,2,3,4,1]";
    FlatFile file = testing::parsed("[[" + square + "]," +
                                    "[[[1,0,0],[2,2,0],[3,2,2],[4,0,2]],[[1,2],[2,3],[3,4],[4,1]],"
                                    "[1,2,3,4,1]]]");
    ValidateOptions options;
    options.minLevels = 0;
    options.checkLayout = true;
    options.checkFinger = true;
    options.checkRepeats = false;
    options.keptLevels = 1;
    const std::vector<Fault> faults = validateFile(file, options);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].level, 2);
    EXPECT_EQ(faults[0].rule, Rule::SingleLoop);
}

const char* kHouse =
    "[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],"
    "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]";

TEST(Likeness, TheSameDrawingAtAnotherSizeOrMirroredIsTheSameDesign) {
    const Print house = printOf(figureOf(kHouse));
    const Print bigger =
        printOf(figureOf("[[1,3,9],[2,0,6],[3,6,6],[4,0,0],[5,6,0]],"
                         "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]"));
    EXPECT_GE(likeness(house, bigger), kSameDesignLikeness);
    // A house with its roof's top pushed to the left, and the same mirrored.
    const Print left =
        printOf(figureOf("[[1,0,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],"
                         "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]"));
    const Print right =
        printOf(figureOf("[[1,2,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],"
                         "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]"));
    EXPECT_NEAR(likeness(left, right), 1.0, 1e-9);
    EXPECT_NEAR(likeness(house, house), 1.0, 1e-9);
}

TEST(Likeness, DifferentPicturesStayBelowTwinsAndABarMovedDoesNot) {
    const Print house = printOf(figureOf(kHouse));
    // A star of five points and a house share nothing but their size.
    const Print star =
        printOf(figureOf("[[1,5,10],[2,0,6],[3,10,6],[4,2,0],[5,8,0]],"
                         "[[1,4],[4,3],[3,2],[2,5],[5,1]],[]"));
    EXPECT_LT(likeness(house, star), kTwinLikeness);
    // A lattice of four squares, and the same with one diagonal added: near-twins.
    const std::string squares =
        "[[1,0,0],[2,1,0],[3,2,0],[4,0,1],[5,1,1],[6,2,1],[7,0,2],[8,1,2],"
        "[9,2,2]],[[1,2],[2,3],[4,5],[5,6],[7,8],[8,9],[1,4],[4,7],[2,5],"
        "[5,8],[3,6],[6,9]";
    const Print plain = printOf(figureOf(squares + "],[]"));
    const Print braced = printOf(figureOf(squares + ",[1,5]],[]"));
    EXPECT_GE(likeness(plain, braced), kTwinLikeness);
}

TEST(Likeness, TheValidatorNamesTwinsWithinTenAndRepeatsAnywhere) {
    const std::string house = std::string("[") + kHouse + "]";
    const std::string bigger =
        "[[[1,3,9],[2,0,6],[3,6,6],[4,0,0],[5,6,0]],"
        "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]]";
    const std::string star =
        "[[[1,5,10],[2,0,6],[3,10,6],[4,2,0],[5,8,0]],"
        "[[1,4],[4,3],[3,2],[2,5],[5,1]],[]]";
    std::string text = "[" + house;
    for (int i = 0; i < 11; ++i) {
        text += "," + star;
    }
    text += "," + bigger + "]";
    const FlatFile file = testing::parsed(text);
    // The stars look alike one after another; the bigger house, 12 levels on, repeats the design.
    const std::vector<Fault> faults = checkLookAlikes(file, 0);
    int twins = 0;
    bool repeat = false;
    for (const Fault& fault : faults) {
        twins +=
            fault.rule == Rule::LooksAlike || (fault.rule == Rule::SameDesign && fault.level <= 12);
        repeat = repeat || (fault.rule == Rule::SameDesign && fault.level == 13 &&
                            fault.message.find("level 1 ") != std::string::npos);
    }
    EXPECT_EQ(twins, 10);
    EXPECT_TRUE(repeat);
    // Kept levels are not compared.
    EXPECT_TRUE(checkLookAlikes(file, 13).empty());
}

}  // namespace
}  // namespace strokewise::levels
