/*
 * Judges whether a finger can trace a level on the canvas. checkFinger collects the faults: gaps
 * and angles from measureLook, bars that fail a simulated drag from barsNotDraggable, and plain
 * loops from isSingleLoop. fitsFinger only asks whether that list is empty. Levels number their
 * nodes from 1 and the touch rule counts from 0, so barsNotDraggable converts in both directions.
 */
#include "levels/finger.h"

#include <algorithm>

#include <cmath>
#include <string>

#include "core/touch_rule.h"

#include "levels/geometry.h"
#include "levels/measure.h"

namespace strokewise::levels {

// Only degrees are counted, so the answer means one loop just for a connected figure: two separate
// triangles also give true.
bool isSingleLoop(const Level& level) {
    std::vector<int> degree(level.nodes.size() + 1, 0);
    for (const Link& link : level.links) {
        // Checked before the counts are touched, since a bad end would index outside degree.
        if (link.a < 1 || link.b < 1 || link.a >= static_cast<int>(degree.size()) ||
            link.b >= static_cast<int>(degree.size())) {
            return false;
        }
        ++degree[static_cast<std::size_t>(link.a)];
        ++degree[static_cast<std::size_t>(link.b)];
    }
    for (std::size_t i = 1; i < degree.size(); ++i) {
        if (degree[i] != 2) {
            return false;
        }
    }
    return !level.nodes.empty();
}

// Returns bars as pairs of node numbers. The list is also empty for a level without nodes or with
// an unknown link end, so check the figure first.
std::vector<std::pair<int, int>> barsNotDraggable(const Level& level) {
    std::vector<std::pair<int, int>> found;
    if (level.nodes.empty()) {
        return found;
    }
    std::vector<Point> points;
    for (const Node& node : level.nodes) {
        points.push_back({node.x, node.y});
    }
    // The dots where the puzzle screen puts them: scaled, the middle of their box on the board's.
    const Bounds bounds = boundsOf(points);
    const double scale = boardScale(bounds);
    const double cx = (bounds.minX + bounds.maxX) / 2.0;
    const double cy = (bounds.minY + bounds.maxY) / 2.0;
    std::vector<TouchRule::Point> dots;
    for (const Point& p : points) {
        // A box from 2 to 6 has its middle at 4, so at scale 50 a dot at 6 lands on 100 and one at
        // 2 on -100.
        dots.push_back(
            {static_cast<float>(scale * (p.x - cx)), static_cast<float>(scale * (p.y - cy))});
    }
    std::vector<TouchRule::Link> links;
    for (const Link& link : level.links) {
        if (link.a < 1 || link.b < 1 || link.a > static_cast<int>(dots.size()) ||
            link.b > static_cast<int>(dots.size())) {
            return found;
        }
        links.push_back({link.a - 1, link.b - 1});
    }
    const TouchRule::Board board{dots, links};
    // A bar has to pass at both drag steps. One that fails at both is listed once, thanks to the
    // search below.
    for (const float step : {kSlowDragStep, kFastDragStep}) {
        for (const TouchRule::Link& bar : TouchRule::barsNotWalkedAlone(board, step)) {
            std::pair<int, int> named{bar.a + 1, bar.b + 1};
            if (std::find(found.begin(), found.end(), named) == found.end()) {
                found.push_back(named);
            }
        }
    }
    return found;
}

std::vector<Fault> checkFinger(const Level& level, int number) {
    std::vector<Fault> faults;
    const Look look = measureLook(level);
    // Judged on the whole units and tenths of a degree the report prints.
    if (std::lround(look.closestDots) < std::lround(kFingerDotGap)) {
        faults.push_back({number, Rule::DotsTooCloseForFinger,
                          "two dots are drawn " + std::to_string(std::lround(look.closestDots)) +
                              " apart on the canvas; a finger needs " +
                              std::to_string(std::lround(kFingerDotGap))});
    }
    // Compared in tenths: against a limit of 25 degrees, 24.96 becomes 250 and passes, while 24.8
    // becomes 248 and is a fault.
    if (std::lround(look.smallestAngle * 10) < std::lround(kFingerAngleDegrees * 10)) {
        faults.push_back({number, Rule::BarsTooNarrowForFinger,
                          "two bars leave a dot " +
                              std::to_string(std::lround(look.smallestAngle)) +
                              " degrees apart; a finger needs " +
                              std::to_string(std::lround(kFingerAngleDegrees))});
    }
    for (auto [from, to] : barsNotDraggable(level)) {
        faults.push_back({number, Rule::NotDraggable,
                          "a straight drag from node " + std::to_string(from) + " to node " +
                              std::to_string(to) +
                              " does not walk that bar alone (the game's "
                              "touch rule takes the finger to another dot)"});
    }
    if (isSingleLoop(level)) {
        faults.push_back({number, Rule::SingleLoop,
                          "it is one plain loop: every dot has two bars, so there is nothing to "
                          "decide"});
    }
    return faults;
}

bool fitsFinger(const Level& level) {
    // The number 0 is a filler, because the faults are dropped and only their absence counts.
    return checkFinger(level, 0).empty();
}

}  // namespace strokewise::levels
