#pragma once

#include <cmath>
#include <vector>

#include "levels/fault.h"
#include "levels/level.h"

namespace strokewise::levels {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// True when p lies on the segment a-b strictly between its ends (exact, in integers).
bool onOpenSegment(Point p, Point a, Point b);

// Distance from p to the closed segment a-b.
double distanceToSegment(Point p, Point a, Point b);

// The board area the game fits a figure into: the 720 x 1280 canvas less 80 across and 360 down.
inline constexpr double kBoardWidth = 640.0;
inline constexpr double kBoardHeight = 920.0;

// How far apart dots (about 60 across) and bars must stay on the canvas to read clearly.
inline constexpr double kMinNodeGap = 70.0;
inline constexpr double kMinBarClearance = 40.0;

struct Bounds {
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
};

Bounds boundsOf(const std::vector<Point>& points);

// The factor the puzzle screen scales board coordinates by, following its rules exactly: enlarge
// as far as both axes allow, shrink to fit an overflowing axis, and when both overflow shrink only
// by the milder factor. An axis of zero extent does not limit the scale.
double boardScale(const Bounds& bounds);

// The puzzle screen puts the middle of the dots' bounding box on the middle of the board, so the
// margins left and right of the dots are always equal; a lopsided picture still looks pushed to
// one side. This is how far, in canvas units, the middle of the picture's ink (each bar weighted
// by its length) lies right (+) or left (-) of the board's middle.
double inkOffset(const std::vector<Point>& points, const std::vector<std::pair<int, int>>& links);

// How far the ink may sit off the middle: 5% of the board's width, where a figure starts to look
// pushed aside (level 2's, at 122, hugs the left edge).
inline constexpr double kMaxInkOffset = 32.0;
// Judged on the whole canvas units the report prints.
inline bool offCentre(double inkOffset) {
    return std::lround(std::fabs(inkOffset)) > static_cast<long>(kMaxInkOffset);
}

// Faults of look for one level once scaled onto the canvas: dots closer than kMinNodeGap, a dot
// closer than kMinBarClearance to a bar it is not on, or a board that spills out of its area.
std::vector<Fault> checkLayout(const std::vector<Point>& points,
                               const std::vector<std::pair<int, int>>& links, int levelNumber,
                               const std::vector<int>& nodeNumbers = {});

// The same test without words, stopping at the first problem: for a generator trying many boards.
bool layoutIsClear(const std::vector<Point>& points, const std::vector<std::pair<int, int>>& links);

}  // namespace strokewise::levels
