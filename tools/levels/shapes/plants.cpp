// Plants and the garden: a sunflower, a potted plant, a mushroom, a spreading tree, a carrot and
// a beehive. Features sit at least two units apart; leaves and petals are triangles wide enough
// for a finger, and seeds, bands, roots and boughs are the bars inside that make a stroke choose.
#include "levels/shapes/drawing.h"

namespace strokewise::levels {

namespace {

using drawing::box;
using drawing::mirroredChain;
using drawing::picture;

// A leaf on a stem at (0, y), pointing up and out to the left (side -1) or right (side 1).
void stemLeaf(Sketch& s, int y, int side) {
    s.chain({{0, y}, {4 * side, y + 2}, {2 * side, y + 4}}, true);
}

// A sunflower: a square head with one or two petals on each side and a seeded centre, on a stem
// with leaves.
Design sunflower(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        box(s, -4, -4, 4, 4);
        const bool twoPetals = r.chance(50);
        for (int sign : {1, -1}) {
            if (twoPetals) {  // petals above and below, then left and right
                s.chain(
                    {{-4, 4 * sign}, {-2, 7 * sign}, {0, 4 * sign}, {2, 7 * sign}, {4, 4 * sign}});
                s.chain(
                    {{4 * sign, -4}, {7 * sign, -2}, {4 * sign, 0}, {7 * sign, 2}, {4 * sign, 4}});
            } else {
                s.chain({{-4, 4 * sign}, {0, 7 * sign}, {4, 4 * sign}});
                s.chain({{4 * sign, -4}, {7 * sign, 0}, {4 * sign, 4}});
            }
        }
        const int seeds = r.between(0, 2);
        if (twoPetals && seeds >= 1) {  // a cross through the centre
            s.line({-4, 0}, {4, 0});
            s.line({0, -4}, {0, 4});
            s.dot({0, 0});
            if (seeds == 2) {
                box(s, -2, -2, 2, 2);
                for (Point p : std::vector<Point>{{2, 0}, {-2, 0}, {0, 2}, {0, -2}}) {
                    s.dot(p);
                }
            }
        } else if (seeds >= 1) {  // a diamond from side to side
            s.chain({{-4, 0}, {0, 4}, {4, 0}, {0, -4}}, true);
            if (seeds == 2) {
                s.chain({{-2, 2}, {2, 2}, {2, -2}, {-2, -2}}, true);
            }
        }
        s.line({0, twoPetals ? -4 : -7}, {0, -15});
        s.chain({{0, -11}, {-3, -9}, {-5, -11}, {-3, -13}}, true);
        if (r.chance(60)) {
            s.chain({{0, -11}, {3, -9}, {5, -11}, {3, -13}}, true);
        }
        return picture(s, "tall sunflower");
    });
}

// A potted plant: a pot under a flared rim, a stem with leaves on alternate sides, perhaps a bud
// on top.
Design pottedPlant(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        // The pot and its rim in one outline.
        s.chain({{-2, 0}, {2, 0}, {4, 4}, {6, 4}, {6, 6}, {-6, 6}, {-6, 4}, {-4, 4}}, true);
        if (r.chance(40)) {  // the rim's lower edge
            s.line({-4, 4}, {4, 4});
        }
        int leaves = r.between(2, 4);
        int top = 6 + 3 * (leaves - 1) + 2;
        s.line({0, 6}, {0, top});
        int side = r.chance(50) ? 1 : -1;
        for (int i = 0; i < leaves; ++i) {
            stemLeaf(s, 6 + 3 * i, i % 2 == 0 ? side : -side);
        }
        if (leaves < 4 && r.chance(70)) {  // a bud
            s.chain({{0, top}, {-2, top + 2}, {0, top + 4}, {2, top + 2}}, true);
        }
        return picture(s, "potted plant");
    });
}

// A mushroom: a domed cap with a spot or ribs over a stem with a skirt.
Design mushroom(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-7, 8}, {-6, 11}, {-3, 14}, {3, 14}, {6, 11}, {7, 8}});
        s.line({-7, 8}, {7, 8});
        // The stem and its skirt.
        s.chain({{-2, 8}, {-2, 0}, {2, 0}, {2, 8}});
        if (r.chance(60)) {
            drawing::mirroredChain(s, {{-2, 6}, {-4, 4}, {-2, 4}});
            s.line({-2, 6}, {2, 6});
        }
        // A spot hanging from the top of the cap, or ribs under it.
        if (r.chance(60)) {
            box(s, -1, 10, 1, 12);
            s.line({-1, 12}, {-1, 14});
            s.line({1, 12}, {1, 14});
        } else {
            s.line({-2, 8}, {-2, 14});
            s.line({2, 8}, {2, 14});
            s.line({-6, 11}, {6, 11});
            s.dot({-2, 11});
            s.dot({2, 11});
        }
        if (r.chance(40)) {
            s.line({-4, 0}, {4, 0});
        }
        return picture(s, "toadstool");
    });
}

// A spreading tree: a trunk forking into branches that hold up a many-sided crown.
Design spreadingTree(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-3, 8},
                 {-6, 10},
                 {-7, 14},
                 {-5, 18},
                 {-2, 20},
                 {2, 20},
                 {5, 18},
                 {7, 14},
                 {6, 10},
                 {3, 8}},
                true);
        box(s, -1, 0, 1, 8);
        if (r.chance(60)) {  // roots spreading from the foot of the trunk
            mirroredChain(s, {{-1, 0}, {-4, 0}, {-3, 2}}, true);
        }
        // Boughs from the top of the trunk: out to the sides of the crown, across its upper
        // part, or on up to its top; chosen so the crown stays whole.
        const int boughs = r.between(0, 3);
        const bool sides = boughs != 2;
        const bool across = boughs == 1 || boughs == 3;
        const bool upright = boughs >= 2;
        s.line({-1, 8}, {-1, 12});
        s.line({1, 8}, {1, 12});
        if (sides) {
            s.line({-1, 12}, {-7, 14});
            s.line({1, 12}, {7, 14});
        }
        if (across) {
            s.chain({{-7, 14}, {-2, 16}, {2, 16}, {7, 14}});
        }
        if (upright) {
            s.chain({{-1, 12}, {-2, 16}, {-2, 20}});
            s.chain({{1, 12}, {2, 16}, {2, 20}});
        }
        return picture(s, "spreading tree");
    });
}

// A carrot: a long root with rings across it and three leaves on top.
Design carrot(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 0}, {-4, 16}, {4, 16}}, true);
        // Rings where the root's sides cross whole units.
        for (int y : {4, 8, 12}) {
            if (y > 4 || r.chance(50)) {
                s.line({-y / 4, y}, {y / 4, y});
            }
        }
        // Leaves: triangles from the shoulder.
        s.chain({{-4, 16}, {-3, 20}, {-2, 16}}, true);
        s.chain({{-2, 16}, {0, 20}, {2, 16}}, true);
        s.chain({{2, 16}, {3, 20}, {4, 16}}, true);
        if (r.chance(50)) {
            s.line({0, 16}, {0, 12});
        }
        return picture(s, "garden carrot");
    });
}

// A beehive: a dome of bands with a door, standing on a plank, bees' doors in the bands.
Design beehive(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        const std::vector<Point> side = {{-6, 2}, {-7, 5}, {-7, 8}, {-6, 11}, {-4, 14}, {0, 16}};
        std::vector<Point> outline = side;
        for (auto it = side.rbegin() + 1; it != side.rend(); ++it) {
            outline.push_back({-it->x, it->y});
        }
        s.chain(outline, true);
        for (int y : {5, 8, 11}) {
            int w = y == 11 ? 6 : 7;
            s.line({-w, y}, {w, y});
        }
        s.line({-6, 2}, {6, 2});
        // The door, and the bricks of the bands.
        s.chain({{-2, 2}, {-2, 4}, {2, 4}, {2, 2}});
        int bricks = r.between(0, 3);
        if (bricks & 1) {
            s.line({-4, 5}, {-4, 8});
            s.line({4, 5}, {4, 8});
        }
        if (bricks & 2) {
            s.line({0, 8}, {0, 11});
        }
        if (r.chance(50)) {
            s.line({0, 11}, {0, 16});
        }
        // The stand.
        s.chain({{-6, 2}, {-6, 0}, {6, 0}, {6, 2}});
        return picture(s, "beehive");
    });
}

}  // namespace

void addPlantFamilies(std::vector<Family>& families) {
    families.push_back({"tall sunflower", 22, 38, sunflower});
    families.push_back({"potted plant", 18, 28, pottedPlant});
    families.push_back({"toadstool", 16, 30, mushroom});
    families.push_back({"spreading tree", 20, 28, spreadingTree});
    families.push_back({"garden carrot", 14, 26, carrot});
    families.push_back({"beehive", 28, 34, beehive});
}

}  // namespace strokewise::levels
