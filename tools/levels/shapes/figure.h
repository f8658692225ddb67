#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "levels/geometry.h"
#include "levels/level.h"

namespace strokewise::levels {

// A figure while it is being designed: dots by position, bars by dot position in the list.
struct Figure {
    std::vector<Point> points;
    std::vector<std::pair<int, int>> links;  // first < second, no repeats

    int nodeCount() const { return static_cast<int>(points.size()); }
    int linkCount() const { return static_cast<int>(links.size()); }
    std::vector<int> degrees() const;
    int oddCount() const;
    bool hasLink(int a, int b) const;
    // Every dot has a bar and the bars form one piece.
    bool connected() const;
};

// Draws a figure from lines and dots the way a designer sketches: lines meet at shared points,
// a line through a dot is split there, and a line drawn twice counts once.
class Sketch {
  public:
    int dot(Point p);
    void line(Point a, Point b);
    void chain(const std::vector<Point>& points, bool closed = false);
    Figure finish() const;

  private:
    std::vector<Point> points_;
    std::vector<std::pair<int, int>> lines_;
};

// Transforms about the figure's bounding box; each keeps coordinates whole.
Figure mirroredAcross(const Figure& figure);  // left and right swapped
Figure flippedOver(const Figure& figure);     // top and bottom swapped
Figure turnedQuarter(const Figure& figure);   // a quarter turn

// Removes dots that only sit in the middle of a straight bar (two bars, in line), joining their
// bars into one: such a dot adds nothing to the puzzle and looks like a mistake.
void mergeStraightDots(Figure& figure);

// Moves the figure to start at (0, 0) and divides out any common factor of its coordinates, so
// equal shapes get equal numbers.
Figure normalized(const Figure& figure);

// The level the game plays: dots numbered from the top row down, left to right, bars in order of
// their ends, and the answer from the solver. Empty when the figure has no one-stroke answer.
std::optional<Level> toLevel(const Figure& figure);

// Deterministic sine and cosine of a fraction of a turn, in plain arithmetic, so polygon corners
// round the same way on every machine.
std::pair<double, double> cosSinOfTurn(double turns);

// Rounds half away from zero.
int roundToInt(double value);

}  // namespace strokewise::levels
