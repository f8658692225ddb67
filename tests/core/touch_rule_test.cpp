// The finger's touch rule on small boards: taps go to the nearest dot they reach, drags move on
// only near a dot or heading for one the head's bars lead to, and a slide along a bar walks that
// bar however close another dot sits beside it.
#include "core/touch_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using TouchRule::Board;
using TouchRule::Link;
using TouchRule::Point;

TEST(TouchRule, ATapGoesToTheNearestDotItReaches) {
    // Two dots 71 apart: their touch areas (48 each way) overlap between them.
    const std::vector<Point> dots{{100, 100}, {171, 100}};
    const Board board{dots, {}};
    const struct {
        Point at;
        std::optional<int> dot;
    } cases[] = {
        {{100, 100}, 0},   // on a centre
        {{131, 100}, 0},   // 31 from the first, 40 from the second
        {{140, 100}, 1},   // 40 from the first, 31 from the second
        {{100, 148}, 0},   // the edge of the touch area still reaches
        {{100, 149}, {}},  // just past it nothing does
        {{134, 134}, {}},  // inside the corner of a 96 square, outside the circle
        {{52, 100}, 0},    // the far side
        {{219, 100}, 1},  {{220, 100}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TouchRule::tapTarget(board, c.at), c.dot) << c.at.x << ", " << c.at.y;
    }
    EXPECT_EQ(TouchRule::tapTarget(Board{}, {0, 0}), std::nullopt);
}

TEST(TouchRule, TheTouchAreaIsAtLeastAFingerWideOnAPhone) {
    // 44 CSS px on a 390-px-wide phone showing the 720-wide canvas.
    EXPECT_NEAR(TouchRule::kFingerWidth * 390.0f / 720.0f, 44.0f, 1e-3f);
    EXPECT_GE(2 * TouchRule::kTouchRadius, TouchRule::kFingerWidth);
    EXPECT_LT(TouchRule::kEnterRadius, TouchRule::kTouchRadius);
}

TEST(TouchRule, ADotsTapAreaNarrowsOnlyWhereAnotherDotIsNear) {
    const std::vector<Point> dots{{0, 0}, {80, 0}, {-80, 0}, {0, 70}, {500, 500}};
    const Board board{dots, {}};
    const struct {
        int dot;
        float width;
    } cases[] = {
        {0, 80},  // 80 to either side (40 + 40); 70 above and none below (35 + 48)
        {1, 88},  // one neighbour 80 to the left: 40 + 48
        {3, 83},  // one 70 below (and two farther): 35 + 48
        {4, 96},  // alone: the whole circle
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(TouchRule::tapAreaWidth(board, c.dot), c.width, 0.5f) << c.dot;
    }
    EXPECT_EQ(TouchRule::tapAreaWidth(board, 9), 0);
}

// A bar from dot 0 to dot 1, 300 long, and a third dot beside it, half-way, `aside` units off
// the bar, joined to dot 0 or not.
struct Beside {
    std::vector<Point> dots;
    std::vector<Link> links;
    Beside(float aside, bool joinedToStart) {
        dots = {{100, 500}, {400, 500}, {250, 500 + aside}};
        links = {{0, 1}, {1, 2}};
        if (joinedToStart) {
            links.push_back({0, 2});
        }
    }
    Board board() const { return {dots, links}; }
};

TEST(TouchRule, ASlideAlongABarPastACloseDotWalksThatBarAlone) {
    // 40 off the bar: inside the old 96-square's corner, but not near enough to be meant.
    for (const float aside : {-40.0f, 40.0f, 34.0f, 60.0f}) {
        for (const bool joinedToStart : {false, true}) {
            for (const float step : {3.0f, 12.0f, 75.0f, 300.0f}) {
                const Beside beside(aside, joinedToStart);
                SCOPED_TRACE("aside " + std::to_string(aside) + ", joined " +
                             std::to_string(joinedToStart) + ", step " + std::to_string(step));
                EXPECT_EQ(TouchRule::straightDrag(beside.board(), 0, 1, step), std::vector<int>{1});
                EXPECT_EQ(TouchRule::straightDrag(beside.board(), 1, 0, step), std::vector<int>{0});
                // And its own bars still go where they lead.
                EXPECT_EQ(TouchRule::straightDrag(beside.board(), 1, 2, step), std::vector<int>{2});
            }
        }
    }
}

TEST(TouchRule, ADotOnTheFingersWayIsEnteredWhereTheFingerReachesIt) {
    // A fast move from (0,0) to (200,0) passes the dot at (100,10): entered 30 from its centre.
    const std::vector<Point> dots{{0, 0}, {100, 10}, {300, 0}};
    const Board board{dots, {}};
    const auto entry = TouchRule::dragTarget(board, 0, 0, {0, 0}, {200, 0});
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->dot, 1);
    EXPECT_NEAR(std::hypot(entry->at.x - 100, entry->at.y - 10), TouchRule::kEnterRadius, 0.01f);
    EXPECT_LT(entry->at.x, 100);
    // The dot the drag entered last is not entered again while the finger stays on it.
    EXPECT_EQ(TouchRule::dragTarget(board, 1, 1, {100, 10}, {110, 10}), std::nullopt);
    // A move that stays clear of every dot enters none.
    EXPECT_EQ(TouchRule::dragTarget(board, 0, 0, {0, 0}, {0, 200}), std::nullopt);
}

TEST(TouchRule, HeadingForAJoinedDotInsideItsTouchAreaEntersIt) {
    // Head at the origin, joined to dot 1 at (200,0); dot 2 at (200,200) is not joined.
    const std::vector<Point> dots{{0, 0}, {200, 0}, {200, 200}};
    const std::vector<Link> links{{0, 1}, {1, 2}};
    const Board board{dots, links};
    const struct {
        const char* what;
        Point from, to;
        std::optional<int> dot;
    } cases[] = {
        {"straight at dot 1, 40 short of it", {150, 0}, {160, 0}, 1},
        {"at it from the side, within the angle", {150, 20}, {160, 15}, 1},
        {"across its touch area, not toward it", {170, -30}, {175, -30}, {}},
        {"toward it but outside its touch area", {140, 0}, {150, 0}, {}},
        {"straight at dot 2, not joined to the head", {200, 150}, {200, 160}, {}},
        {"a step too small to have a direction", {160, 0}, {161, 0}, {}},
    };
    for (const auto& c : cases) {
        const auto entry = TouchRule::dragTarget(board, 0, 0, c.from, c.to);
        EXPECT_EQ(entry ? std::optional<int>(entry->dot) : std::nullopt, c.dot) << c.what;
    }
    // Close enough, any dot is entered, joined or not.
    const auto near = TouchRule::dragTarget(board, 0, 0, {200, 140}, {200, 175});
    ASSERT_TRUE(near);
    EXPECT_EQ(near->dot, 2);
}

TEST(TouchRule, AFingerCuttingACornerStillTurnsThere) {
    // An L: 0 -> 1 -> 2. The finger heads for dot 1 but turns 45 before its centre, never
    // coming within the enter radius; heading for it inside its touch area is enough.
    const std::vector<Point> dots{{0, 0}, {300, 0}, {300, 300}};
    const std::vector<Link> links{{0, 1}, {1, 2}};
    const Board board{dots, links};
    std::optional<int> head = 0;
    std::optional<int> last = 0;
    std::vector<int> entered;
    const std::vector<Point> way{{0, 0}, {200, 0}, {255, 0}, {300, 48}, {300, 300}};
    for (std::size_t i = 1; i < way.size(); ++i) {
        Point from = way[i - 1];
        while (const auto entry = TouchRule::dragTarget(board, head, last, from, way[i])) {
            entered.push_back(entry->dot);
            head = last = entry->dot;
            from = entry->at;
        }
    }
    EXPECT_EQ(entered, (std::vector<int>{1, 2}));
}

TEST(TouchRule, TheBarsAFingerCannotWalkAloneAreNamedBothWays) {
    // A bar 0-1 passing 20 from dot 2's centre (a dot lying on the bar, as drawn): both ways of
    // it enter dot 2 first. The bars to dot 2 are clear.
    const std::vector<Point> dots{{0, 0}, {300, 0}, {150, 20}, {150, 200}};
    const std::vector<Link> links{{0, 1}, {2, 3}, {0, 3}};
    const Board board{dots, links};
    for (const float step : {4.0f, 100.0f}) {
        const std::vector<Link> faults = TouchRule::barsNotWalkedAlone(board, step);
        ASSERT_EQ(faults.size(), 2u) << step;
        EXPECT_EQ(faults[0].a, 0);
        EXPECT_EQ(faults[0].b, 1);
        EXPECT_EQ(faults[1].a, 1);
        EXPECT_EQ(faults[1].b, 0);
    }
    // Moved 40 off the bar, dot 2 no longer gets in the way.
    const std::vector<Point> clear{{0, 0}, {300, 0}, {150, 40}, {150, 200}};
    EXPECT_TRUE(TouchRule::barsNotWalkedAlone({clear, links}, 4).empty());
}

TEST(TouchRule, AStraightDragOfNothingEntersNothing) {
    const std::vector<Point> dots{{0, 0}, {100, 0}};
    const Board board{dots, {}};
    EXPECT_TRUE(TouchRule::straightDrag(board, 0, 5, 10).empty());
    EXPECT_TRUE(TouchRule::straightDrag(board, 0, 1, 0).empty());
    EXPECT_EQ(TouchRule::straightDrag(board, 0, 1, 10), std::vector<int>{1});
}

}  // namespace
