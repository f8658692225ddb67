// Geometry at the ends of an int: differences and products that overflow 32 and 64 bits.
#include <gtest/gtest.h>

#include <limits>

#include "levels/geometry.h"
#include "levels/validate.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

// The full span from kMin to kMax is 4294967295, which does not fit in an int.
constexpr int kMin = std::numeric_limits<int>::min();
constexpr int kMax = std::numeric_limits<int>::max();

TEST(GeometryExtremes, ExactTestsAndMeasuresHoldAtTheEndsOfAnInt) {
    // On the diagonal both differences are 4294967295, and their product, about 1.8e19, is beyond
    // a signed 64-bit integer. The last case lies one unit outside its segment.
    const struct {
        Point p, a, b;
        bool on;
    } cases[] = {
        {{0, 0}, {kMin, kMin}, {kMax, kMax}, true},
        {{kMax, kMax}, {kMin, kMin}, {kMax, kMax}, false},  // an end, not inside
        {{1, 0}, {kMin, kMin}, {kMax, kMax}, false},
        {{0, kMax}, {0, kMin}, {0, kMax}, false},
        {{0, 0}, {0, kMin}, {0, kMax}, true},
        {{kMin, 0}, {kMax, 0}, {kMin + 1, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(onOpenSegment(c.p, c.a, c.b), c.on);
        // This also catches a NaN, since any comparison with NaN is false.
        EXPECT_GE(distanceToSegment(c.p, c.a, c.b), 0.0);
    }
    EXPECT_NEAR(distanceToSegment({kMax, 0}, {kMin, 0}, {kMin, 1}), 4294967295.0, 1.0);
}

TEST(GeometryExtremes, TheLayoutCheckOfAnExtremeBoardReportsInsteadOfOverflowing) {
    // Dots 1 and 2 are neighbours at the far left, while dot 3 stretches the board to its greatest
    // width. Scaled to fit, the first two all but coincide.
    const std::string level =
        "[[[[1,-2147483648,0],[2,-2147483647,0],[3,2147483647,-2147483648]],"
        "[[1,2],[2,3],[3,1]],[1,2,3,1]]]";
    ValidateOptions options;
    options.checkLayout = true;
    const auto faults = validateFile(testing::parsed(level), options);
    // Other faults may be listed as well, so the test looks for this one rule.
    bool nodesTooClose = false;
    for (const Fault& fault : faults) {
        nodesTooClose = nodesTooClose || fault.rule == Rule::NodesTooClose;
    }
    EXPECT_TRUE(nodesTooClose) << "dots 1 unit apart on a board 4 billion wide";
}

}  // namespace
}  // namespace strokewise::levels
