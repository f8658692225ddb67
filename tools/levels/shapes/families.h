#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "levels/shapes/figure.h"
#include "levels/shapes/random.h"
#include "levels/shapes/repair.h"

namespace strokewise::levels {

// A figure fresh from a family, with the freedoms a designer may take with it.
struct Design {
    Figure figure;
    // What it shows, when the family draws several things ("cat", "E"); else the family's name.
    std::string_view title;
    bool mayMirror = true;  // left and right may be swapped
    bool mayFlip = false;   // may be turned upside down (not for houses, trees, boats...)
    bool mayTurn = false;   // may be turned a quarter (lattices, stars)
    int dropPercent = 0;    // chance of leaving out a few bars
    int bracePercent = 0;   // chance of adding a brace or two
    Mend mend = Mend::Never;
};

// A family of related shapes, drawn at a size that suits a wanted number of links. A family gives
// a figure near that size (it need not hit it exactly, nor be one stroke yet: the generator mends
// parity and checks the result).
struct Family {
    std::string_view name;
    int minLinks = 0;
    int maxLinks = 0;
    std::function<Design(Random&, int targetLinks)> make;
    // How often the game should show this family, relative to others that fit a level's size.
    int weight = 1;
    // What the family draws: "figure" (polygons, stars), "lattice" or "picture" (things and
    // buildings). A level replaced later is replaced by a family of the same kind.
    std::string_view kind;
};

// The families the first 60 levels were designed from. Never add to this list: the generator
// designs the kept levels from it, draw by draw, so a new family here would change them.
const std::vector<Family>& shapeFamilies();

// Every family the packs after the kept levels may draw from: the ones above and the themed
// pictures (addThemeFamilies).
const std::vector<Family>& packFamilies();
// The family of that name, or none.
const Family* familyNamed(std::string_view name);

// Families by theme, each in its own file.
void addPolygonFamilies(std::vector<Family>& families);
void addLatticeFamilies(std::vector<Family>& families);
void addBuildingFamilies(std::vector<Family>& families);
void addObjectFamilies(std::vector<Family>& families);
void addThemeFamilies(std::vector<Family>& families);
void addMosaicFamilies(std::vector<Family>& families);
void addSignFamilies(std::vector<Family>& families);
void addPlantFamilies(std::vector<Family>& families);
void addFaceFamilies(std::vector<Family>& families);
void addShowpieceFamilies(std::vector<Family>& families);
void addToolFamilies(std::vector<Family>& families);

// Helpers shared by the families.

// n points evenly round a circle (or an ellipse when ry differs from rx), starting at the given
// fraction of a turn (0.25 is straight up), rounded to whole coordinates.
std::vector<Point> ring(int n, double rx, double ry, double startTurns, Point centre = {0, 0});

// Calls draw a few times and keeps the best design: close to the target size, one stroke as drawn,
// and clear on the canvas.
Design closestTo(int target, Random& random, int tries, const std::function<Design(Random&)>& draw);

}  // namespace strokewise::levels
