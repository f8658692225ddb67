/*
 * Feeds small hand-written level files through the parser and the validator, and checks which rule
 * is named, on which level and in what words. Most tests go through faultsOf, which switches the
 * repeat check off so that fixtures may reuse the triangle; the tests of repeats, near-copies and
 * kept levels build their own options. Broken and near-copied levels come from tables whose rows
 * each become a test of their own, with good levels around them to show that the blame lands on
 * the right number. The rest call the graph comparison and the board scale directly, with figures
 * whose answers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "levels/geometry.h"
#include "levels/similarity.h"
#include "levels/validate.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

using testing::kTriangle;
using testing::parsed;

// With minLevels at 0 a fixture of one level isn't refused for being too short. Text that doesn't
// parse fails the running test inside parsed and goes on as an empty file, so a typo in a fixture
// shows up as its own failure.
std::vector<Fault> faultsOf(std::string_view json, std::size_t minLevels = 0, bool layout = false) {
    ValidateOptions options;
    options.minLevels = minLevels;
    options.checkLayout = layout;
    // The fixtures repeat the triangle; repeated graphs have tests of their own below.
    options.checkRepeats = false;
    return validateFile(parsed(json), options);
}

// Level numbers start at 1; faults of the file as a whole carry level 0. Other faults may be
// present too, so a test that needs exactly one also checks the size.
bool hasFault(const std::vector<Fault>& faults, int level, Rule rule) {
    for (const Fault& fault : faults) {
        if (fault.level == level && fault.rule == rule) {
            return true;
        }
    }
    return false;
}

std::string listed(const std::vector<Fault>& faults) {
    std::string out;
    for (const Fault& fault : faults) {
        out += describe(fault) + "\n";
    }
    return out;
}

// The house, and its graph drawn again as a mirrored, stretched picture: roof at the bottom,
// walls wider; dot 5 is the roof's top, 1 and 2 its odd corners.
const std::string kHouse =
    "[[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],"
    "[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[2,1,3,2,4,5,3]]";
// Dots 1 2 3 4 5 of kHouse became 5 1 2 3 4: bar 2-4, a wall, is 1-3 here, and the roof's top is
// dot 5. The bars are also listed in another order and partly with their ends swapped.
const std::string kHouseRenumbered =
    "[[[1,0,2],[2,4,2],[3,0,4],[4,4,4],[5,2,0]],"
    "[[5,1],[2,5],[1,2],[3,1],[4,2],[3,4]],[1,5,2,1,3,4,2]]";

TEST(Validate, AcceptsGoodLevelsInEveryWritingTheGameAllows) {
    // The house: a square with a roof; its two odd corners force the start.
    const std::string& house = kHouse;
    // The triangle written flat, with strings, and as triples all mean the same level.
    const std::string flat = "[[1,0,0,2,2,0,3,1,2],[1,2,2,3,3,1],[1,2,3,1]]";
    // Strings are accepted only as plain whole numbers; the table of broken levels below has the
    // spellings that are refused.
    const std::string strings =
        R"([[["1","0","0"],["2","2","0"],["3","1","2"]],[["1","2"],["2","3"],["3","1"]],["1","2","3","1"]])";
    // The triangle moved by (-3, -1), so positions below zero are valid and the layout check has
    // to work from the figure's own bounds.
    const std::string negative = "[[[1,-3,-1],[2,-1,-1],[3,-2,1]],[[1,2],[2,3],[3,1]],[1,2,3,1]]";
    std::string file = "[" + std::string(kTriangle) + "," + house + "," + flat + "," + strings +
                       "," + negative + "]";
    // The file holds exactly five levels, so a minimum of 5 also shows that the limit itself is
    // enough.
    auto faults = faultsOf(file, 5, true);
    EXPECT_TRUE(faults.empty()) << listed(faults);
}

// One row of the table below. The rule must be among the faults reported but need not be the only
// one: an answer cut to [1,2,3] is both of the wrong length and without bar 3-1, and two rows use
// that same level to look for each rule.
struct BrokenLevel {
    const char* what;
    const char* level;  // placed third in a file of otherwise good levels
    Rule rule;
};

class ValidateRejects : public ::testing::TestWithParam<BrokenLevel> {};

// The good level after the broken one matters as much as the two before it: if reading lost its
// place in the broken level, the fault would spill over to level 4 or carry the wrong number.
TEST_P(ValidateRejects, NamesTheLevelAndTheRule) {
    const BrokenLevel& broken = GetParam();
    std::string file = "[" + std::string(kTriangle) + "," + std::string(kTriangle) + "," +
                       broken.level + "," + std::string(kTriangle) + "]";
    auto faults = faultsOf(file);
    EXPECT_TRUE(hasFault(faults, 3, broken.rule)) << broken.what << "\n" << listed(faults);
    for (const Fault& fault : faults) {
        EXPECT_EQ(fault.level, 3) << "a good level was blamed: " << describe(fault);
    }
}

// Most rows are the triangle with one thing changed, which keeps the cause of the fault plain. An
// answer must have one entry more than there are bars, so the triangle's three bars need four. In
// the row with four odd nodes, a square with both diagonals gives each of its dots three bars.
const BrokenLevel kBrokenLevels[] = {
    {"level is not an array", R"({"nodes": []})", Rule::LevelNotArray},
    {"two parts", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]]]", Rule::PartCount},
    {"four parts", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1],[]]", Rule::PartCount},
    {"part not an array", "[[[1,0,0],[2,2,0],[3,1,2]],12,[1,2,3,1]]", Rule::PartNotArray},
    {"arrays nested two deep", "[[[[1,0,0]],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NestedTooDeep},
    {"boolean value", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,true],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NotANumber},
    {"null value", "[[[1,0,0],[2,2,0],[3,1,null]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NotANumber},
    {"decimal point", "[[[1,0,0],[2,2.5,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NotAnInteger},
    {"exponent", "[[[1,0,0],[2,2e1,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]", Rule::NotAnInteger},
    {"string with a point", R"([[[1,0,0],[2,"2.0",0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]])",
     Rule::NotAnInteger},
    {"string with a space", R"([[[1,0,0],[2," 2",0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]])",
     Rule::NotAnInteger},
    {"string with a plus sign", R"([[[1,0,0],[2,"+2",0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]])",
     Rule::NotAnInteger},
    {"empty string", R"([[[1,0,0],[2,"",0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]])",
     Rule::NotAnInteger},
    {"beyond 32 bits", "[[[1,0,0],[2,4294967296,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::OutOfRange},
    {"node list not triples", "[[1,0,0,2,2,0,3,1],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NodeListNotTriples},
    {"node index past the count", "[[[1,0,0],[2,2,0],[4,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NodeIndexOutOfRange},
    {"node index zero", "[[[1,0,0],[2,2,0],[0,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NodeIndexOutOfRange},
    {"node index twice", "[[[1,0,0],[1,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::NodeIndexRepeated},
    {"node index missing", "[[[1,0,0],[1,2,0],[3,1,2]],[[1,3],[3,1]],[1,3,1]]",
     Rule::NodeIndexMissing},
    {"link list not pairs", "[[[1,0,0],[2,2,0],[3,1,2]],[1,2,2,3,3],[1,2,3,1]]",
     Rule::LinkListNotPairs},
    {"link end with a leading zero",
     R"([[[1,0,0],[2,2,0],[3,1,2]],[["01",2],[2,3],[3,1]],[1,2,3,1]])", Rule::LinkEndNotPlain},
    {"negative link end", "[[[1,0,0],[2,2,0],[3,1,2]],[[-1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::LinkEndNotPlain},
    {"link to a missing node", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,4],[3,1]],[1,2,3,1]]",
     Rule::LinkEndUnknown},
    {"link to node zero", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,0]],[1,2,3,1]]",
     Rule::LinkEndUnknown},
    {"answer entry with a leading zero",
     R"([[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],["01",2,3,1]])", Rule::PathEntryNotPlain},
    {"answer names a missing node", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,7]]",
     Rule::PathEntryUnknown},
    {"answer one entry short", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3]]",
     Rule::PathLength},
    {"answer empty", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[]]", Rule::PathLength},
    {"answer misses a link", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3]]",
     Rule::PathMissesLink},
    {"no links", "[[[1,0,0]],[],[1]]", Rule::NoLinks},
    {"self-link", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1],[3,3]],[1,2,3,3,1]]",
     Rule::SelfLink},
    {"link twice, ends swapped",
     "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1],[2,1]],[1,2,1,3,2]]", Rule::DuplicateLink},
    {"two nodes on one point",
     "[[[1,0,0],[2,4,0],[3,2,4],[4,2,4]],[[1,2],[2,3],[3,1],[1,4],[4,2]],[1,2,3,1,4,2]]",
     Rule::SharedPoint},
    {"link through a third node",
     "[[[1,0,0],[2,2,0],[3,4,0],[4,2,2]],[[1,3],[3,4],[4,1],[4,2]],[2,4,1,3,4]]",
     Rule::LinkThroughNode},
    {"two separate triangles",
     "[[[1,0,0],[2,2,0],[3,1,2],[4,5,0],[5,7,0],[6,6,2]],"
     "[[1,2],[2,3],[3,1],[4,5],[5,6],[6,4]],[1,2,3,1,4,5,6]]",
     Rule::Disconnected},
    {"a node with no links", "[[[1,0,0],[2,2,0],[3,1,2],[4,5,5]],[[1,2],[2,3],[3,1]],[1,2,3,1]]",
     Rule::Disconnected},
    {"four odd nodes",
     "[[[1,0,0],[2,2,0],[3,2,2],[4,0,2]],[[1,2],[2,3],[3,4],[4,1],[1,3],[2,4]],"
     "[1,2,3,4,1,3,2]]",
     Rule::TooManyOddNodes},
    {"answer jumps between unlinked nodes",
     "[[[1,0,0],[2,2,0],[3,2,2],[4,0,2]],[[1,2],[2,3],[3,4],[4,1]],[1,3,2,4,1]]",
     Rule::PathStepNotLink},
    {"answer draws a link twice", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,1,2]]",
     Rule::PathRepeatsLink},
};

// googletest finds this by the type's namespace and prints the description in failures; without it
// the struct would be shown as raw bytes.
void PrintTo(const BrokenLevel& value, std::ostream* out) {
    *out << value.what;
}

// Test names may hold only letters, digits and underscores, and must differ within a suite, so two
// descriptions that differ only in punctuation would clash.
std::string nameOf(const ::testing::TestParamInfo<BrokenLevel>& param) {
    return testing::caseName(param.param.what);
}

INSTANTIATE_TEST_SUITE_P(OneRuleEach, ValidateRejects, ::testing::ValuesIn(kBrokenLevels), nameOf);

TEST(Validate, ReportsThroughNodeInPlainWords) {
    // Bar 1-3 runs from (0,0) to (4,0) and node 2 lies on it at (2,0). The answer 2-4-1-3-4 draws
    // each bar once, so nothing else is wrong and exactly one fault may come back.
    auto faults =
        faultsOf("[[[[1,0,0],[2,2,0],[3,4,0],[4,2,2]],[[1,3],[3,4],[4,1],[4,2]],[2,4,1,3,4]]]");
    ASSERT_EQ(faults.size(), 1u) << listed(faults);
    EXPECT_EQ(describe(faults[0]), "level 1: link 1-3 passes through node 2");
}

TEST(Validate, FileRules) {
    auto notArray = faultsOf(R"({"levels": []})");
    ASSERT_EQ(notArray.size(), 1u);
    EXPECT_EQ(notArray[0].rule, Rule::FileNotArray);
    EXPECT_EQ(notArray[0].level, 0);
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix without fixing the rest of the message.
    EXPECT_EQ(describe(notArray[0]).rfind("file: ", 0), 0u);

    std::string three = "[" + std::string(kTriangle) + "," + std::string(kTriangle) + "," +
                        std::string(kTriangle) + "]";
    auto tooFew = faultsOf(three, kTotalLevels);
    ASSERT_EQ(tooFew.size(), 1u) << listed(tooFew);
    EXPECT_EQ(tooFew[0].rule, Rule::TooFewLevels);
    // The same three levels pass when three are asked for, so the fault above came from the count
    // alone.
    EXPECT_TRUE(faultsOf(three, 3).empty());
}

// The same figure graph drawn twice: the house with its dots placed and numbered differently, as a
// mirrored, stretched picture. A generator that let this through ships one puzzle twice.
TEST(Validate, RejectsALevelWhoseGraphRepeatsAnEarlierOne) {
    const std::string& house = kHouse;
    const std::string& renumbered = kHouseRenumbered;
    // Same dots and as many bars, joined otherwise: a square with a tail and a triangle.
    const std::string otherGraph =
        "[[[1,0,0],[2,2,0],[3,2,2],[4,0,2],[5,4,4]],"
        "[[1,2],[2,3],[3,4],[4,1],[1,3],[3,5]],[5,3,1,2,3,4,1]]";
    const std::string file =
        "[" + house + "," + std::string(kTriangle) + "," + otherGraph + "," + renumbered + "]";
    // Built here and not through faultsOf because the repeat check has to stay on, as it is by
    // default.
    ValidateOptions options;
    options.minLevels = 4;
    auto faults = validateFile(parsed(file), options);
    // One fault in all: the third level has five dots and six bars like the house, but one of its
    // dots has four bars, so matching counts must not be enough to call it a repeat.
    ASSERT_EQ(faults.size(), 1u) << listed(faults);
    EXPECT_EQ(faults[0].level, 4);
    EXPECT_EQ(faults[0].rule, Rule::RepeatedGraph);
    EXPECT_EQ(describe(faults[0]),
              "level 4: its figure is the graph of level 1 with the dots "
              "renumbered");
    // With the check off the same file is accepted, so the repeat was its only fault.
    options.checkRepeats = false;
    EXPECT_TRUE(validateFile(parsed(file), options).empty());
}

// The exact test behind the rule, on figures that colour refinement cannot tell apart and on bars
// counted with their multiplicity.
TEST(SameGraph, TellsRenumberedFiguresFromLookAlikes) {
    // Builds a level from its joins alone. The dots are simply set in a row, since the comparison
    // is about which dots are joined and not where they lie.
    auto figure = [](int dots, std::vector<Link> links) {
        Level level;
        for (int i = 1; i <= dots; ++i) {
            level.nodes.push_back({i, i, 0});
        }
        level.links = std::move(links);
        return level;
    };
    // Eight dots, each with four bars: around a ring to the next and the one after (not
    // two-coloured), and the complete pairing of four against four (two-coloured).
    std::vector<Link> ring;
    std::vector<Link> pairing;
    // The remainder closes the ring: at i = 7 the two bars are 8-1 and 8-2. Both figures end up
    // with 16 bars and four at every dot.
    for (int i = 0; i < 8; ++i) {
        ring.push_back({i + 1, (i + 1) % 8 + 1});
        ring.push_back({i + 1, (i + 2) % 8 + 1});
    }
    for (int a = 1; a <= 4; ++a) {
        for (int b = 5; b <= 8; ++b) {
            pairing.push_back({a, b});
        }
    }
    // The pairing again, its dots renumbered by 1 2 3 4 5 6 7 8 -> 8 1 7 2 6 3 5 4.
    const int renumber[] = {0, 8, 1, 7, 2, 6, 3, 5, 4};
    std::vector<Link> shuffled;
    for (const Link& link : pairing) {
        // The ends are swapped as well as renumbered, so bar 1-5 becomes 6-8, and the direction in
        // which a bar is written must not matter. The zero at the front of the table is there
        // because dots count from 1.
        shuffled.push_back({renumber[link.b], renumber[link.a]});
    }
    // These three all have three dots and two bars, so neither count can tell them apart; only how
    // often a pair is joined can.
    const Level path = figure(3, {{1, 2}, {2, 3}});
    const Level doubled = figure(3, {{1, 2}, {2, 1}});  // two bars between one pair
    const Level doubledElsewhere = figure(3, {{2, 3}, {3, 2}});

    // Every dot has four bars leading to dots with four bars, so the keys come out equal although
    // the graphs differ: the ring holds triangles such as 1-2-3, the pairing none. Equal keys
    // therefore only suggest a repeat, and sameGraph has to settle it.
    EXPECT_EQ(structureKey(figure(8, ring)), structureKey(figure(8, pairing)));
    EXPECT_FALSE(sameGraph(figure(8, ring), figure(8, pairing)));
    EXPECT_TRUE(sameGraph(figure(8, pairing), figure(8, shuffled)));
    EXPECT_TRUE(sameGraph(figure(8, ring), figure(8, ring)));
    EXPECT_FALSE(sameGraph(path, doubled));
    EXPECT_TRUE(sameGraph(doubled, doubledElsewhere));
    // The fourth dot has no bars, yet it makes the graphs different: dots count as well as bars.
    EXPECT_FALSE(sameGraph(path, figure(4, {{1, 2}, {2, 3}})));
}

// Near-copies: the house with an X in its square (10 bars) against figures on the same dots.
namespace nearcopy {

// Dots 5 and 6, at the bottom, have three bars each and the others an even number, so the answer
// runs from 5 to 6.
const std::string kHouseWithX =
    "[[[1,1,3],[2,0,2],[3,2,2],[4,1,1],[5,0,0],[6,2,0]],"
    "[[1,2],[1,3],[2,3],[2,5],[3,6],[5,6],[2,4],[3,4],[4,5],[4,6]],[5,2,1,3,2,4,3,6,4,5,6]]";

struct Case {
    const char* what;
    const char* level;  // placed third, after the house and a triangle
    bool nearCopy;
    // Null leaves the wording unchecked. That goes for the rows that expect no fault, but also for
    // the third row, which is a near-copy all the same.
    const char* message;  // what the fault says, when there is one
};

// The rows sit on both sides of the limit. A bar added gives 1 of 11, about 9%; a bar left out
// gives 1 of 10, exactly 10% and still refused; a bar moved counts twice, once where it was and
// once where it went. The third row is shifted by (5, 7) as a whole and remains a near-copy. The
// last doubles every height, so its dots no longer lie in the same places and the shared bars
// don't count.
const Case kCases[] = {
    {"one bar added, 1 of 11",
     "[[[1,1,3],[2,0,2],[3,2,2],[4,1,1],[5,0,0],[6,2,0]],"
     "[[1,2],[1,3],[2,3],[2,5],[3,6],[5,6],[2,4],[3,4],[4,5],[4,6],[5,1]],"
     "[1,5,2,1,3,2,4,3,6,4,5,6]]",
     true,
     "level 3: it repeats level 1: the same dots in the same places, and only 1 of 11 bars differ "
     "(10% or fewer)"},
    {"one bar left out, 1 of 10 is still a tenth",
     "[[[1,1,3],[2,0,2],[3,2,2],[4,1,1],[5,0,0],[6,2,0]],"
     "[[1,2],[1,3],[2,3],[2,5],[3,6],[5,6],[2,4],[3,4],[4,6]],[4,2,1,3,2,5,6,3,4,6]]",
     true,
     "level 3: it repeats level 1: the same dots in the same places, and only 1 of 10 bars differ "
     "(10% or fewer)"},
    {"one bar added, drawn elsewhere on the board",
     "[[[1,6,10],[2,5,9],[3,7,9],[4,6,8],[5,5,7],[6,7,7]],"
     "[[1,2],[1,3],[2,3],[2,5],[3,6],[5,6],[2,4],[3,4],[4,5],[4,6],[5,1]],"
     "[1,5,2,1,3,2,4,3,6,4,5,6]]",
     true, nullptr},
    {"one bar moved, 2 of 10",
     "[[[1,1,3],[2,0,2],[3,2,2],[4,1,1],[5,0,0],[6,2,0]],"
     "[[1,2],[1,3],[2,3],[2,5],[3,6],[1,4],[2,4],[3,4],[4,5],[4,6]],[1,2,3,1,4,2,5,4,6,3,4]]",
     false, nullptr},
    {"the bars of the house and one more on other dots",
     "[[[1,1,6],[2,0,4],[3,2,4],[4,1,2],[5,0,0],[6,2,0]],"
     "[[1,2],[1,3],[2,3],[2,5],[3,6],[5,6],[2,4],[3,4],[4,5],[4,6],[5,1]],"
     "[1,5,2,1,3,2,4,3,6,4,5,6]]",
     false, nullptr},
};

class NearCopies : public ::testing::TestWithParam<Case> {};

TEST_P(NearCopies, AreRefusedNamingBothLevels) {
    const Case& c = GetParam();
    // The triangle in between keeps the pair from being neighbours, so the validator has to look
    // further back than the level just before.
    const std::string file = "[" + kHouseWithX + "," + std::string(kTriangle) + "," + c.level + "]";
    ValidateOptions options;
    options.minLevels = 0;
    auto faults = validateFile(parsed(file), options);
    // Whether the drawings look alike is a rule of its own (tests/levels_tool/finger_test.cpp).
    std::erase_if(faults, [](const Fault& fault) {
        return fault.rule == Rule::LooksAlike || fault.rule == Rule::SameDesign;
    });
    EXPECT_EQ(hasFault(faults, 3, Rule::NearCopy), c.nearCopy) << listed(faults);
    // After the two look-alike rules are set aside, a near-copy must be reported once and nothing
    // else with it; a level that isn't one must be wholly free of faults.
    EXPECT_EQ(faults.size(), c.nearCopy ? 1u : 0u) << listed(faults);
    // The expectations above don't stop the test, so the list may still be empty here and must be
    // checked before its first entry is read.
    if (c.message != nullptr && !faults.empty()) {
        EXPECT_EQ(describe(faults[0]), c.message);
    }
}

// Has to live in nearcopy with Case, since the lookup goes by the namespace of the type.
void PrintTo(const Case& value, std::ostream* out) {
    *out << value.what;
}

INSTANTIATE_TEST_SUITE_P(OnTheSameDots, NearCopies, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return testing::caseName(param.param.what); });

TEST(NearCopies, AmongKeptLevelsAreNotesAndAnExactRepeatIsReportedOnce) {
    const std::string file = "[" + kHouseWithX + "," + kCases[0].level + "]";
    ValidateOptions options;
    options.minLevels = 0;
    // Covers both levels of the file, which turns the finding into a note. It is attached to the
    // later of the two, level 2.
    options.keptLevels = 2;
    Findings kept = examineFile(parsed(file), options);
    EXPECT_TRUE(kept.faults.empty()) << listed(kept.faults);
    ASSERT_EQ(kept.notes.size(), 1u) << listed(kept.notes);
    EXPECT_EQ(kept.notes[0].rule, Rule::NearCopy);
    EXPECT_EQ(kept.notes[0].level, 2);
    // Only the levels up to keptLevels are kept.
    options.keptLevels = 1;
    // Level 1 is still kept, but the finding belongs to level 2, which no longer is. Being close
    // to a kept level doesn't excuse a new one.
    EXPECT_TRUE(hasFault(examineFile(parsed(file), options).faults, 2, Rule::NearCopy));
    // The same figure again is its graph repeated; it is not also called a near-copy.
    options.keptLevels = 0;
    auto twice = validateFile(parsed("[" + kHouseWithX + "," + kHouseWithX + "]"), options);
    ASSERT_EQ(twice.size(), 1u) << listed(twice);
    EXPECT_EQ(twice[0].rule, Rule::RepeatedGraph);
}

}  // namespace nearcopy

TEST(Validate, APictureOffTheMiddleOfTheBoardIsRefusedWhenLayoutIsChecked) {
    // A flag on its pole, like level 2: three of its four bars on the left.
    const std::string flag =
        "[[[1,0,5],[2,3,4],[3,0,3],[4,0,0]],[[1,2],[1,3],[2,3],[3,4]],[3,1,2,3,4]]";
    // The flag with every x replaced by 3 - x, so it must be just as far off, on the other side.
    const std::string mirrored =
        "[[[1,3,5],[2,0,4],[3,3,3],[4,3,0]],[[1,2],[1,3],[2,3],[3,4]],[3,1,2,3,4]]";
    const std::string file = "[" + std::string(kTriangle) + "," + flag + "," + mirrored + "]";
    auto faults = faultsOf(file, 0, true);
    ASSERT_EQ(faults.size(), 2u) << listed(faults);
    // The flag is 3 wide and 5 high, so a step is min(640 / 3, 920 / 5) = 184 on the canvas.
    // Weighted by length, the middle of its bars lies at x = 0.84, while the board's middle is at
    // 1.5; the difference of 0.66 times 184 is about 122.
    EXPECT_EQ(describe(faults[0]),
              "level 2: its picture sits 122 to the left of the board's middle (the middle of its "
              "bars, on the canvas); it may sit 32 off");
    EXPECT_TRUE(hasFault(faults, 3, Rule::OffCentre)) << listed(faults);
    EXPECT_NE(describe(faults[1]).find("122 to the right"), std::string::npos);
    EXPECT_TRUE(faultsOf(file).empty()) << "only a check of the look";
    ValidateOptions options;
    options.minLevels = 0;
    options.checkLayout = true;
    // Levels 1 and 2 are kept, so the flag's fault turns into a note while its mirror image, level
    // 3, is still refused. Repeats are checked here too and both flags share one graph, so the
    // faults are searched for the rule and not counted.
    options.keptLevels = 2;
    Findings kept = examineFile(parsed(file), options);
    EXPECT_EQ(kept.notes.size(), 1u) << listed(kept.notes);
    EXPECT_TRUE(hasFault(kept.faults, 3, Rule::OffCentre)) << listed(kept.faults);
}

// Beyond the game's limits nothing more is checked, so a hostile level costs no time.
TEST(Validate, LevelsBeyondTheGamesLimitsAreRefusedAtOnce) {
    // Joins count copies of the item with commas, putting the running number in place of each '#':
    // "[#,#,0]" gives [1,1,0],[2,2,0] and so on, each dot on a point of its own. An item without
    // '#' is simply repeated. The inner loop ends because digits never bring in a new '#'.
    auto repeated = [](const std::string& item, int count, int from = 1) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            std::string text = item;
            for (std::size_t at; (at = text.find('#')) != std::string::npos;) {
                text.replace(at, 1, std::to_string(from + i));
            }
            out += (i ? "," : "") + text;
        }
        return out;
    };
    const struct {
        const char* what;
        std::string level;
        Rule rule;
    } cases[] = {
        {"1001 dots", "[[" + repeated("[#,#,0]", 1001) + "],[[1,2]],[1,2]]", Rule::TooManyNodes},
        {"2001 bars", "[[[1,0,0],[2,2,0],[3,1,2]],[" + repeated("[1,2]", 2001) + "],[1,2]]",
         Rule::TooManyLinks},
        {"an answer of 2002 entries",
         "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[" + repeated("1,2", 1001) + "]]",
         Rule::PathTooLong},
    };
    for (const auto& c : cases) {
        auto faults = faultsOf("[" + c.level + "]");
        // These levels break other rules as well: the repeated bar 1-2 is a duplicate, and most of
        // the 1001 dots have no bar. A single fault shows that checking stopped at the limit.
        ASSERT_EQ(faults.size(), 1u) << c.what << "\n" << listed(faults);
        EXPECT_EQ(faults[0].rule, c.rule) << c.what;
        EXPECT_NE(faults[0].message.find("the game"), std::string::npos) << faults[0].message;
    }
}

TEST(Validate, ComparingFiguresGivesUpAtItsTimeBoundWithAMessage) {
    // Level 3 is level 1's graph renumbered: proving it takes a search, which here may not run.
    const std::string& house = kHouse;
    const std::string& renumbered = kHouseRenumbered;
    const std::string file = "[" + house + "," + std::string(kTriangle) + "," + renumbered + "]";
    const struct {
        std::uint64_t steps;
        // Each bound is tried alone: one step with the usual time, then the usual steps with no
        // time at all. Either must be enough to end the search.
        std::chrono::milliseconds time;
    } bounds[] = {{1, kTimePerLevel}, {kStepsPerLevel, std::chrono::milliseconds(0)}};
    for (const auto& bound : bounds) {
        ValidateOptions options;
        options.minLevels = 0;
        options.stepsPerLevel = bound.steps;
        options.timePerLevel = bound.time;
        // Called directly, so that faults of other rules can't mix in. A comparison that gives up
        // must be reported as undecided on level 3, neither passed over in silence nor called a
        // repeat.
        auto faults = checkRepeatedGraphs(parsed(file), options);
        ASSERT_EQ(faults.size(), 1u) << listed(faults);
        EXPECT_EQ(faults[0].rule, Rule::TimeBound);
        EXPECT_EQ(faults[0].level, 3);
        EXPECT_NE(describe(faults[0]).find("comparing its figure with level 1's took longer"),
                  std::string::npos)
            << describe(faults[0]);
    }
    // With the default options the same search finishes and finds the repeat, so the faults above
    // came from the tight bounds and not from the figures.
    auto unbounded = checkRepeatedGraphs(parsed(file));
    ASSERT_EQ(unbounded.size(), 1u) << listed(unbounded);
    EXPECT_EQ(unbounded[0].rule, Rule::RepeatedGraph);
}

TEST(Validate, LayoutRulesOnlyWhenAsked) {
    // On a board 100 units wide one unit is about 6 canvas units: node 3 sits one unit above bar
    // 1-2, and node 5 two units from node 4.
    const std::string crowded =
        "[[[[1,0,0],[2,100,0],[3,50,1],[4,50,60],[5,52,60]],"
        "[[1,2],[2,4],[4,1],[3,4],[4,5]],[3,4,1,2,4,5]]]";
    // As a puzzle the level is sound: dots 3 and 5 are its odd ones, and the answer runs from one
    // to the other.
    EXPECT_TRUE(faultsOf(crowded).empty());
    auto faults = faultsOf(crowded, 0, true);
    // The scale is 640 / 100 = 6.4, so node 3 is drawn only 6.4 canvas units from bar 1-2, which
    // it doesn't belong to, and nodes 4 and 5 stand 12.8 apart.
    EXPECT_TRUE(hasFault(faults, 1, Rule::NodeTooCloseToLink)) << listed(faults);
    EXPECT_TRUE(hasFault(faults, 1, Rule::NodesTooClose)) << listed(faults);
    // Twice as wide and 1.5 times as high as the board area: drawn at 0.667 and spilling out.
    const std::string huge = "[[[[1,0,0],[2,1280,0],[3,640,1380]],[[1,2],[2,3],[3,1]],[1,2,3,1]]]";
    EXPECT_TRUE(hasFault(faultsOf(huge, 0, true), 1, Rule::BoardTooLarge));
}

TEST(BoardScale, FollowsThePuzzleScreenRules) {
    // The triangle of the worked example: 640 / 2 and 920 / 2, the smaller wins.
    EXPECT_DOUBLE_EQ(boardScale({0, 2, 0, 2}), 320.0);
    // Overflowing both axes shrinks only by the milder factor.
    EXPECT_NEAR(boardScale({0, 1280, 0, 1380}), 920.0 / 1380.0, 1e-12);
    // Overflowing one axis shrinks to fit that axis.
    EXPECT_DOUBLE_EQ(boardScale({0, 1280, 0, 10}), 0.5);
    // All nodes in one column: the height alone decides.
    EXPECT_DOUBLE_EQ(boardScale({3, 3, 0, 4}), 230.0);
    // A single column that is too tall shrinks in the same way, 920 / 1840; its width of zero must
    // not end up in a division.
    EXPECT_DOUBLE_EQ(boardScale({3, 3, 0, 1840}), 0.5);
}

}  // namespace
}  // namespace strokewise::levels
