/*
 * Measures a board the way it will be drawn and turns crowding, oversize and imbalance into faults
 * or a number. The bounding box of the dots gives one scale factor, and distances in board units
 * are multiplied by it before they are compared with the canvas limits. A single walk over dots
 * and bars serves both the full report and the quick yes-or-no test, which differ only in the
 * callback they pass. Links here are 0-based positions in the point list, not node numbers, and
 * are used without a range check.
 */
#include "levels/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace strokewise::levels {

// Coordinates may be anywhere in an int: differences take 33 bits and their products 66, so
// the exact test works in 128 bits and the measures in doubles.
bool onOpenSegment(Point p, Point a, Point b) {
    // Each coordinate is widened before the subtraction, so the difference itself cannot overflow.
    __extension__ typedef __int128 Wide;
    const Wide abx = Wide{b.x} - a.x;
    const Wide aby = Wide{b.y} - a.y;
    const Wide apx = Wide{p.x} - a.x;
    const Wide apy = Wide{p.y} - a.y;
    // A nonzero cross product means p is off the infinite line through a and b.
    if (abx * apy - aby * apx != 0) {
        return false;
    }
    // The dot product places p along the line, with 0 at a and the squared length at b. For a
    // (0,0), b (4,2) and p (2,1) it is 10 out of 20, so p is inside. Both comparisons are strict,
    // so the ends do not count, and a segment of zero length contains nothing.
    const Wide along = abx * apx + aby * apy;
    return along > 0 && along < abx * abx + aby * aby;
}

double distanceToSegment(Point p, Point a, Point b) {
    double abx = static_cast<double>(b.x) - a.x;
    double aby = static_cast<double>(b.y) - a.y;
    double apx = static_cast<double>(p.x) - a.x;
    double apy = static_cast<double>(p.y) - a.y;
    double lengthSquared = abx * abx + aby * aby;
    // Clamping t moves the nearest point back to an end when p lies beyond it. With a (0,0), b
    // (4,0) and p (5,3), t is 20/16, cut to 1, and the distance is the square root of 10. When a
    // equals b, t stays 0 and the result is the distance to a.
    double t =
        lengthSquared > 0 ? std::clamp((abx * apx + aby * apy) / lengthSquared, 0.0, 1.0) : 0.0;
    double dx = apx - t * abx;
    double dy = apy - t * aby;
    return std::sqrt(dx * dx + dy * dy);
}

Bounds boundsOf(const std::vector<Point>& points) {
    // The limits start reversed so the first point replaces them all. An empty list leaves them
    // reversed, which is why the callers below return early on one.
    Bounds bounds{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
                  std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (Point p : points) {
        bounds.minX = std::min(bounds.minX, p.x);
        bounds.maxX = std::max(bounds.maxX, p.x);
        bounds.minY = std::min(bounds.minY, p.y);
        bounds.maxY = std::max(bounds.maxY, p.y);
    }
    return bounds;
}

double boardScale(const Bounds& bounds) {
    // The extent is taken in 64 bits because two ints can lie further apart than an int holds.
    auto axisScale = [](double available, std::int64_t extent) {
        return extent == 0 ? std::numeric_limits<double>::infinity()
                           : available / static_cast<double>(extent);
    };
    double sx = axisScale(kBoardWidth, std::int64_t{bounds.maxX} - bounds.minX);
    double sy = axisScale(kBoardHeight, std::int64_t{bounds.maxY} - bounds.minY);
    if (sx > 1 && sy > 1) {
        return std::min(sx, sy);
    }
    // The milder factor leaves the other axis overflowing: extents of 1280 by 1150 give 0.5 and
    // 0.8, so 0.8 is used and the board is still 1024 wide.
    if (sx < 1 && sy < 1) {
        return std::max(sx, sy);
    }
    if (sx < 1) {
        return sx;
    }
    if (sy < 1) {
        return sy;
    }
    return 1.0;
}

double inkOffset(const std::vector<Point>& points, const std::vector<std::pair<int, int>>& links) {
    if (points.empty() || links.empty()) {
        return 0;
    }
    Bounds bounds = boundsOf(points);
    double ink = 0;
    double moment = 0;
    for (auto [a, b] : links) {
        const Point p = points[static_cast<std::size_t>(a)];
        const Point q = points[static_cast<std::size_t>(b)];
        double length = std::hypot(static_cast<double>(q.x) - p.x, static_cast<double>(q.y) - p.y);
        ink += length;
        // Halving each end in doubles before adding gives the bar's midpoint without an int
        // overflow.
        moment += length * (0.5 * p.x + 0.5 * q.x);
    }
    // With no ink there is no average to take; this also keeps a board whose dots all coincide,
    // where the scale is infinite, from reaching the last line.
    if (ink == 0) {
        return 0;
    }
    // For dots (0,0), (0,300) and (100,300) joined in that order, the ink averages x = 12.5
    // against a middle of 50; at a scale of 920/300 the result is -115.
    double middle = 0.5 * bounds.minX + 0.5 * bounds.maxX;
    return boardScale(bounds) * (moment / ink - middle);
}

namespace {

// Walks every layout problem of a board, handing each to report with a way to word it; report
// returns false to stop early.
template <typename Report>
void visitLayout(const std::vector<Point>& points, const std::vector<std::pair<int, int>>& links,
                 Report report) {
    if (points.empty()) {
        return;
    }
    Bounds bounds = boundsOf(points);
    double scale = boardScale(bounds);
    double width = scale * (static_cast<double>(bounds.maxX) - bounds.minX);
    double height = scale * (static_cast<double>(bounds.maxY) - bounds.minY);
    // A little slack for rounding: a board that fits exactly must not be reported.
    if (width > kBoardWidth + 1e-6 || height > kBoardHeight + 1e-6) {
        auto words = [=](auto) {
            return "the board is drawn " + std::to_string(std::lround(width)) + " x " +
                   std::to_string(std::lround(height)) +
                   " and spills out of the 640 x 920 board area";
        };
        if (!report(Rule::BoardTooLarge, words)) {
            return;
        }
    }
    int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            double dx = static_cast<double>(points[i].x) - points[j].x;
            double dy = static_cast<double>(points[i].y) - points[j].y;
            double gap = scale * std::sqrt(dx * dx + dy * dy);
            // Dots on the same point have no gap to measure and are passed over here.
            if (gap > 0 && gap < kMinNodeGap) {
                auto words = [=](auto name) {
                    return "nodes " + name(i) + " and " + name(j) + " are drawn " +
                           std::to_string(std::lround(gap)) + " apart on the canvas; dots need 70";
                };
                if (!report(Rule::NodesTooClose, words)) {
                    return;
                }
            }
        }
    }
    for (auto [a, b] : links) {
        for (int i = 0; i < n; ++i) {
            // A dot sharing a point with either end would measure zero from the bar, so it is
            // skipped like the ends themselves.
            if (i == a || i == b || points[i] == points[a] || points[i] == points[b]) {
                continue;
            }
            double clearance = scale * distanceToSegment(points[i], points[a], points[b]);
            // A dot exactly on the bar is not reported as too close; the exact test decides that,
            // since the rounded distance may not come out as zero.
            if (clearance < kMinBarClearance && !onOpenSegment(points[i], points[a], points[b])) {
                auto words = [=, a = a, b = b](auto name) {
                    return "node " + name(i) + " is drawn " +
                           std::to_string(std::lround(clearance)) + " from link " + name(a) + "-" +
                           name(b) + " on the canvas; it needs 40";
                };
                if (!report(Rule::NodeTooCloseToLink, words)) {
                    return;
                }
            }
        }
    }
}

}  // namespace

std::vector<Fault> checkLayout(const std::vector<Point>& points,
                               const std::vector<std::pair<int, int>>& links, int levelNumber,
                               const std::vector<int>& nodeNumbers) {
    std::vector<Fault> faults;
    // Without nodeNumbers, position 0 is named 1; otherwise the list needs an entry for each
    // point.
    auto name = [&](int i) {
        return std::to_string(nodeNumbers.empty() ? i + 1
                                                  : nodeNumbers[static_cast<std::size_t>(i)]);
    };
    visitLayout(points, links, [&](Rule rule, const auto& words) {
        faults.push_back({levelNumber, rule, words(name)});
        return true;
    });
    return faults;
}

bool layoutIsClear(const std::vector<Point>& points,
                   const std::vector<std::pair<int, int>>& links) {
    bool clear = true;
    // The wording callback is never called here, so no message is built for a rejected board.
    visitLayout(points, links, [&](Rule, const auto&) {
        clear = false;
        return false;
    });
    return clear;
}

}  // namespace strokewise::levels
