#include "levels/finger.h"

#include <cmath>
#include <string>

#include "levels/geometry.h"
#include "levels/measure.h"

namespace strokewise::levels {

bool isSingleLoop(const Level& level) {
    std::vector<int> degree(level.nodes.size() + 1, 0);
    for (const Link& link : level.links) {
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
    if (std::lround(look.smallestAngle * 10) < std::lround(kFingerAngleDegrees * 10)) {
        faults.push_back({number, Rule::BarsTooNarrowForFinger,
                          "two bars leave a dot " +
                              std::to_string(std::lround(look.smallestAngle)) +
                              " degrees apart; a finger needs " +
                              std::to_string(std::lround(kFingerAngleDegrees))});
    }
    if (isSingleLoop(level)) {
        faults.push_back({number, Rule::SingleLoop,
                          "it is one plain loop: every dot has two bars, so there is nothing to "
                          "decide"});
    }
    return faults;
}

bool fitsFinger(const Level& level) {
    return checkFinger(level, 0).empty();
}

}  // namespace strokewise::levels
