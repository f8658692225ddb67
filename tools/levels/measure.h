#pragma once

#include <vector>

#include "levels/budget.h"
#include "levels/level.h"

namespace strokewise::levels {

// What a player meets on one board, measured as drawn on the canvas and by playing it.

// Levels come in tiers of this many (levels 1-20, 21-40, ...): each tier is a step of difficulty.
inline constexpr int kTierSize = 20;
inline int tierOf(int index) {
    return index / kTierSize;
}

struct Look {
    double closestDots = 0;    // canvas units between the centres of the two closest dots
    double smallestAngle = 0;  // degrees between two bars leaving one dot (180 when none share)
    double inkOffset = 0;      // canvas units from the board's middle to the middle of its bars
};

// The look of a level whose figure has passed checkFigure.
Look measureLook(const Level& level);

// How far the level's picture sits off the board's middle (inkOffset of its dots and bars).
double inkOffsetOf(const Level& level);

// How easily a stroke goes wrong. A choice is wrong when the stroke it leaves cannot be finished
// any more: whatever the player does next, they get stuck with bars left over.
struct Difficulty {
    int wrongStarts = 0;      // dots from which no stroke draws every bar
    int wrongFirstMoves = 0;  // first bars, from a right start, that lead to a stuck stroke
    // The wrong choices a player passes on the way through a whole stroke: the mean over a fixed
    // set of strokes that always choose right, each choice taken at random among the right ones.
    double deadEnds = 0;
    bool complete = true;  // false when the budget ran out first; the numbers are then partial
};

// How many strokes deadEnds is the mean of.
inline constexpr int kPlayouts = 32;

// The difficulty of a level whose figure has passed checkFigure. Deterministic: the strokes come
// from a fixed seed.
Difficulty measureDifficulty(const Level& level, Budget& budget);

}  // namespace strokewise::levels
