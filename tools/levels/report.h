#pragma once

#include <iosfwd>
#include <string>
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
    // What the level asks of the player (see asksOf), and where it stands among its neighbours.
    std::vector<std::string> asks;
    std::string pack;          // the pack's name, when the packs are known
    std::string name;          // what it draws, when the names are known
    std::string family;        // the family that drew it, likewise
    int closestNeighbour = 0;  // the level within kTwinReach it looks most like (0: none)
    double likeness = 0;       // how alike, 0 to 1 (see likeness.h)
};

// The ideas a level asks of the player, in the order the game brings them in: "start" (a chosen
// starting dot: two dots of odd degree), "cross" (two bars crossing between dots), "hub" (a dot
// of four bars or more) and "trap" (at least one move along the way that leaves a figure nobody
// can finish).
std::vector<std::string> asksOf(const Level& level, const Difficulty& difficulty);

// True when bars a-b and c-d, sharing no end, cross at a point inside both.
bool barsCross(const Level& level, const Link& first, const Link& second);

// Measures one level whose figure has passed checkFigure, within the budget given.
LevelReport measureLevel(const Level& level, int number, Budget& budget);

// Min, mean and max of one measure over a tier.
struct Spread {
    double min = 0;
    double mean = 0;
    double max = 0;
};
Spread spreadOf(const std::vector<double>& values);

// Fills in each level's closest neighbour within kTwinReach levels and its likeness.
void findNeighbours(std::vector<LevelReport>& reports, const std::vector<Level>& levels);

// One line per level, then one per tier (kTierSize levels), then one per pack: pack and name,
// bars, dots, odd dots, the closest dots and the smallest angle between two bars at a dot, how far
// the picture sits off the middle, the difficulty the solver sees, the closest neighbour and what
// the level asks (an idea asked for the first time in the game is marked with '*').
void printReport(const std::vector<LevelReport>& levels, std::ostream& out);

}  // namespace strokewise::levels
