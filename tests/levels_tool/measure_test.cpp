// What the report measures: the look of a board on the canvas and how easily a stroke goes wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "levels/measure.h"
#include "levels/validate.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

Level figureOf(std::string_view json) {
    FlatFile file = testing::parsed("[" + std::string(json) + "]");
    std::vector<Fault> faults;
    std::optional<Level> level = readFigure(file.levels.at(0), 1, faults);
    EXPECT_TRUE(level.has_value() && faults.empty()) << json;
    EXPECT_TRUE(checkFigure(*level, 1).empty()) << json;
    return level.value_or(Level{});
}

struct Counted {
    const char* what;
    const char* level;
    int wrongStarts;
    int wrongFirstMoves;
    double deadEnds;
};

// Small figures whose traps can be counted by hand.
const Counted kCounted[] = {
    // Closed: any dot starts, and no bar can strand the rest.
    {"triangle", "[[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[]]", 0, 0, 0},
    // The house: only the two odd corners start, and from them no choice ever strands a bar.
    {"house",
     "[[[1,1,3],[2,0,2],[3,2,2],[4,0,0],[5,2,0]],[[1,2],[1,3],[2,3],[2,4],[3,5],[4,5]],[]]", 3, 0,
     0},
    // A triangle on a tail: starting at the foot of the tail (2) and running up it first strands
    // the triangle; half the strokes start there and pass that one trap.
    {"triangle on a tail", "[[[1,1,4],[2,1,2],[3,0,0],[4,2,0]],[[1,2],[2,3],[2,4],[3,4]],[]]", 2, 1,
     0.5},
    // Two triangles meeting at dot 3. Every start is right, and every first bar; but a stroke from
    // an outer dot that comes back to the middle with its own triangle half drawn must not finish
    // that triangle before the other: one trap in the middle of every such stroke. 26 of the 32
    // strokes start at an outer dot.
    {"bow tie",
     "[[[1,0,2],[2,2,2],[3,1,1],[4,0,0],[5,2,0]],[[1,3],[1,4],[2,3],[2,5],[3,4],[3,5]],[]]", 0, 0,
     26.0 / 32},
};

class Counts : public ::testing::TestWithParam<Counted> {};

TEST_P(Counts, WrongStartsFirstMovesAndDeadEnds) {
    const Counted& c = GetParam();
    Budget budget;
    Difficulty difficulty = measureDifficulty(figureOf(c.level), budget);
    EXPECT_TRUE(difficulty.complete);
    EXPECT_EQ(difficulty.wrongStarts, c.wrongStarts);
    EXPECT_EQ(difficulty.wrongFirstMoves, c.wrongFirstMoves);
    EXPECT_DOUBLE_EQ(difficulty.deadEnds, c.deadEnds);
}

void PrintTo(const Counted& value, std::ostream* out) {
    *out << value.what;
}

INSTANTIATE_TEST_SUITE_P(HandCounted, Counts, ::testing::ValuesIn(kCounted),
                         [](const auto& param) { return testing::caseName(param.param.what); });

TEST(Difficulty, GivesUpWithinItsBudgetAndSaysSo) {
    Level bowTie = figureOf(kCounted[3].level);
    Budget tiny(10);
    Difficulty partial = measureDifficulty(bowTie, tiny);
    EXPECT_FALSE(partial.complete);
    // Out of time from the start.
    Budget noTime(std::numeric_limits<std::uint64_t>::max(), std::chrono::milliseconds(0));
    EXPECT_FALSE(measureDifficulty(bowTie, noTime).complete);
}

TEST(Look, ClosestDotsSmallestAngleAndHowFarThePictureSitsOffTheMiddle) {
    // The worked triangle is drawn at scale 320: its base 640 long, its top angle 53.13 degrees.
    Look triangle = measureLook(figureOf(testing::kTriangle));
    EXPECT_NEAR(triangle.closestDots, 640, 1e-9);
    EXPECT_NEAR(triangle.smallestAngle, 53.1301, 1e-4);
    EXPECT_NEAR(triangle.inkOffset, 0, 1e-9);
    // A flag on a pole (level 2's picture): three of its four bars on the left, drawn at scale 184.
    // The middle of its ink lies 0.662 units, 121.9 on the canvas, left of the board's middle.
    const char* flag = "[[[1,0,5],[2,3,4],[3,0,3],[4,0,0]],[[1,2],[1,3],[2,3],[3,4]],[]]";
    EXPECT_NEAR(measureLook(figureOf(flag)).inkOffset, -121.86, 0.01);
    const char* mirrored = "[[[1,3,5],[2,0,4],[3,3,3],[4,3,0]],[[1,2],[1,3],[2,3],[3,4]],[]]";
    EXPECT_NEAR(measureLook(figureOf(mirrored)).inkOffset, 121.86, 0.01);
}

}  // namespace
}  // namespace strokewise::levels
