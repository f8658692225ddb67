/*
 * Drives the solver at two levels: findOneStroke on figures built in memory, and solveFile on
 * whole files parsed from JSON. Most answers are not compared with a fixed list; they go back
 * through the validator, so a different but valid stroke would still pass there. Failures are
 * matched by their exact reason, since a wrong reason would send a level designer looking in the
 * wrong place.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "levels/solve.h"
#include "levels/validate.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

using testing::parsed;

// Leaves the answer empty, so a test that wants to check a stroke has to store the solver's result
// in path first.
Level figure(std::vector<Node> nodes, std::vector<Link> links) {
    return Level{std::move(nodes), std::move(links), {}};
}

struct Solvable {
    const char* what;
    Level level;
    int start;  // where the answer must begin
};

class SolveFinds : public ::testing::TestWithParam<Solvable> {};

TEST_P(SolveFinds, AValidStrokeFromTheRightStart) {
    // A copy, because the answer is written into the level below while the table it comes from is
    // const and shared.
    Solvable solvable = GetParam();
    auto stroke = findOneStroke(solvable.level);
    // Must be fatal: std::get on the next line throws if the solver returned a failure.
    ASSERT_TRUE(std::holds_alternative<std::vector<int>>(stroke)) << solvable.what;
    solvable.level.path = std::get<std::vector<int>>(stroke);
    EXPECT_TRUE(checkPath(solvable.level, 1).empty()) << solvable.what;
    EXPECT_EQ(solvable.level.path.front(), solvable.start) << solvable.what;
}

// The expected start follows from the degrees: the lowest odd node where there are two, otherwise
// node 1. In the doubled link, nodes 1 and 2 have degree 3 and node 3 has degree 2, so the stroke
// starts at 1 and its four links need five entries.
const Solvable kSolvable[] = {
    {"triangle", figure({{1, 0, 0}, {2, 2, 0}, {3, 1, 2}}, {{1, 2}, {2, 3}, {3, 1}}), 1},
    // Square with a roof: nodes 2 and 3 are odd, so the stroke starts at 2.
    {"house",
     figure({{1, 1, 3}, {2, 0, 2}, {3, 2, 2}, {4, 0, 0}, {5, 2, 0}},
            {{1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 5}, {4, 5}}),
     2},
    // The odd nodes are 4 and 5; a lower-numbered even node must not be picked.
    {"square with a tail",
     figure({{1, 0, 2}, {2, 2, 2}, {3, 0, 0}, {4, 2, 0}, {5, 4, 0}},
            {{1, 2}, {2, 4}, {4, 3}, {3, 1}, {4, 5}}),
     4},
    {"pentagon with its star (every node of degree 4)",
     figure({{1, 0, 4}, {2, 4, 1}, {3, 2, -3}, {4, -2, -3}, {5, -4, 1}},
            {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 1}, {1, 3}, {3, 5}, {5, 2}, {2, 4}, {4, 1}}),
     1},
    // Two triangles sharing node 3: the walk must come back through the middle.
    {"bow tie",
     figure({{1, 0, 2}, {2, 0, 0}, {3, 2, 1}, {4, 4, 2}, {5, 4, 0}},
            {{1, 2}, {2, 3}, {3, 1}, {3, 4}, {4, 5}, {5, 3}}),
     1},
    // Repeated links are a fault of their own, but the solver still draws both.
    {"doubled link", figure({{1, 0, 0}, {2, 2, 0}, {3, 1, 2}}, {{1, 2}, {2, 3}, {3, 1}, {2, 1}}),
     1},
};

void PrintTo(const Solvable& value, std::ostream* out) {
    *out << value.what;
}

// Suite parameters need distinct names made of letters, digits and underscores. Descriptions that
// differ only in punctuation would become the same name.
std::string nameOf(const ::testing::TestParamInfo<Solvable>& param) {
    return testing::caseName(param.param.what);
}

INSTANTIATE_TEST_SUITE_P(Figures, SolveFinds, ::testing::ValuesIn(kSolvable), nameOf);

TEST(Solve, FailsWhenNoOneStrokeExists) {
    // Every pair of the four corners is linked, so each has degree 3, while a single stroke can
    // leave at most two odd nodes.
    Level fourOdd = figure({{1, 0, 0}, {2, 2, 0}, {3, 2, 2}, {4, 0, 2}},
                           {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 3}, {2, 4}});
    // All six nodes have degree 2, so the odd-node count finds nothing wrong and only the
    // connection check can refuse this one.
    Level twoPieces = figure({{1, 0, 0}, {2, 2, 0}, {3, 1, 2}, {4, 5, 0}, {5, 7, 0}, {6, 6, 2}},
                             {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 4}});
    // The links alone form a perfect loop; the figure fails because node 4 is in none of them.
    Level strayNode =
        figure({{1, 0, 0}, {2, 2, 0}, {3, 1, 2}, {4, 9, 9}}, {{1, 2}, {2, 3}, {3, 1}});
    // A lone node has its own reason, NoLinks, and is not treated as a finished stroke of length
    // zero.
    Level noLinks = figure({{1, 0, 0}}, {});
    EXPECT_EQ(std::get<StrokeFailure>(findOneStroke(fourOdd)), StrokeFailure::TooManyOddNodes);
    EXPECT_EQ(std::get<StrokeFailure>(findOneStroke(twoPieces)), StrokeFailure::Disconnected);
    EXPECT_EQ(std::get<StrokeFailure>(findOneStroke(strayNode)), StrokeFailure::Disconnected);
    EXPECT_EQ(std::get<StrokeFailure>(findOneStroke(noLinks)), StrokeFailure::NoLinks);
}

TEST(Solve, FillsInMissingEmptyAndStaleAnswers) {
    // Level 1 has no answer part, level 2 an empty one, level 3 a wrong one, level 4 strings.
    FlatFile file = parsed(R"([
        [[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]]],
        [[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[]],
        [[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[3,3,3]],
        [[["1","0","0"],["2","2","0"],["3","1","2"]],[["1","3"],["3","2"],["2","1"]],[]]
    ])");
    SolveOutcome outcome = solveFile(file);
    ASSERT_TRUE(outcome.errors.empty());
    EXPECT_TRUE(outcome.warnings.empty());
    ASSERT_EQ(outcome.levels.size(), 4u);
    // Written out and read back, every rule holds.
    FlatFile solved = parsed(formatLevels(outcome.levels));
    ValidateOptions options;
    // Equals the number of levels in the file, so the count rule is met exactly.
    options.minLevels = 4;
    options.checkRepeats = false;  // three of the four are the triangle
    EXPECT_TRUE(validateFile(solved, options).empty());
    // Six links give seven entries, running from odd node 2 to odd node 3: 2-1, 1-3, 3-2, 2-4,
    // 4-5, 5-3. This one is pinned exactly, so a change in the order the solver tries links shows
    // up here.
    EXPECT_EQ(outcome.levels[0].path, (std::vector<int>{2, 1, 3, 2, 4, 5, 3}));
    // The same file always gets the same answers.
    EXPECT_EQ(formatLevels(solveFile(file).levels), formatLevels(outcome.levels));
}

// One failed level must not stop the rest. Level 1 is solvable and gives no error; levels 2 to 4
// give one each, in file order. Level 4 links to node 3 though it has only two nodes, so it is
// refused for its data, not for lack of a stroke.
TEST(Solve, NamesEveryLevelWithoutAnAnswer) {
    FlatFile file = parsed(R"([
        [[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[]],
        [[[1,0,0],[2,2,0],[3,2,2],[4,0,2]],[[1,2],[2,3],[3,4],[4,1],[1,3],[2,4]],[]],
        [[[1,0,0],[2,2,0],[3,1,2],[4,5,0],[5,7,0],[6,6,2]],[[1,2],[2,3],[3,1],[4,5],[5,6],[6,4]],[]],
        [[[1,0,0],[2,2,0]],[[1,3]],[]]
    ])");
    SolveOutcome outcome = solveFile(file);
    ASSERT_EQ(outcome.errors.size(), 3u);
    EXPECT_EQ(outcome.errors[0].level, 2);
    EXPECT_EQ(outcome.errors[0].rule, Rule::TooManyOddNodes);
    EXPECT_EQ(outcome.errors[1].level, 3);
    EXPECT_EQ(outcome.errors[1].rule, Rule::Disconnected);
    EXPECT_EQ(outcome.errors[2].level, 4);
    EXPECT_EQ(outcome.errors[2].rule, Rule::LinkEndUnknown);
}

// Link 1-3 runs from (0,0) to (4,0) straight over node 2 at (2,0). A stroke still exists, from odd
// node 2 to odd node 4, so the level is solved and the bad placement comes back as a warning.
TEST(Solve, WarnsAboutRulesAnAnswerCannotFix) {
    FlatFile file = parsed("[[[[1,0,0],[2,2,0],[3,4,0],[4,2,2]],[[1,3],[3,4],[4,1],[4,2]],[]]]");
    SolveOutcome outcome = solveFile(file);
    ASSERT_TRUE(outcome.errors.empty());
    ASSERT_EQ(outcome.warnings.size(), 1u);
    EXPECT_EQ(outcome.warnings[0].rule, Rule::LinkThroughNode);
}

}  // namespace
}  // namespace strokewise::levels
