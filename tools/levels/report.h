#pragma once

#include <iosfwd>
#include <vector>

#include "levels/level.h"
#include "levels/measure.h"

namespace strokewise::levels {

// What one level gives the player, for the designer's report.
struct LevelReport {
    int number = 0;  // as the player numbers it
    int bars = 0;
    int dots = 0;
    int oddDots = 0;
    Look look;
    Difficulty difficulty;
};

// Measures one level whose figure has passed checkFigure, within the budget given.
LevelReport measureLevel(const Level& level, int number, Budget& budget);

// Min, mean and max of one measure over a tier.
struct Spread {
    double min = 0;
    double mean = 0;
    double max = 0;
};
Spread spreadOf(const std::vector<double>& values);

// One line per level, then one per tier (kTierSize levels): bars, dots, odd dots, the closest
// dots and the smallest angle between two bars at a dot, how far the picture sits off the middle,
// and the difficulty the solver sees.
void printReport(const std::vector<LevelReport>& levels, std::ostream& out);

}  // namespace strokewise::levels
