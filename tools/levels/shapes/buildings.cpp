// Buildings: houses, streets of houses and castles.
#include <algorithm>

#include "levels/shapes/families.h"

namespace strokewise::levels {

namespace {

// A house 12 wide (features stay two units apart, so they read on the canvas): walls, a roof,
// and a few of a door, windows, a second storey, a chimney, eaves, a king post, the crossed
// diagonals of the classic one-stroke house, or a garage beside it.
Design house(Random& random, int target) {
    return closestTo(target, random, 16, [target](Random& r) {
        const int w = 12;
        int wall = 2 * r.between(3, 4);
        const int roofs[] = {3, 4, 6};
        int roof = roofs[r.between(0, 2)];
        Point apex{w / 2, wall + roof};
        // Small targets get a bare house with perhaps the diagonals; larger ones more details.
        int extras = target <= 8 ? r.between(0, 1) : r.between(1, 4);
        bool eaves = false, cross = false, door = false, windows = false, storey = false,
             chimney = false, post = false, garage = false;
        for (int i = 0; i < extras; ++i) {
            switch (r.between(0, 7)) {
                case 0:
                    eaves = true;
                    break;
                case 1:
                    cross = true;
                    break;
                case 2:
                    door = true;
                    break;
                case 3:
                    windows = true;
                    break;
                case 4:
                    storey = true;
                    break;
                case 5:
                    chimney = true;
                    break;
                case 6:
                    post = true;
                    break;
                default:
                    garage = true;
                    break;
            }
        }
        if (cross) {
            door = windows = storey = false;
        }
        if (storey && wall < 8) {
            windows = false;
        }
        // The chimney stands on whole points of the right slope, which only these roofs have.
        if (eaves || roof == 4) {
            chimney = false;
        }
        Sketch sketch;
        // The floor line leaves a gap where the door is.
        if (door) {
            sketch.chain({{4, 0}, {0, 0}, {0, wall}, {w, wall}, {w, 0}, {8, 0}});
        } else {
            sketch.chain({{0, 0}, {w, 0}, {w, wall}, {0, wall}}, true);
        }
        int overhang = eaves ? 2 : 0;
        Point left{-overhang, wall};
        Point right{w + overhang, wall};
        sketch.chain({left, apex, right});
        sketch.line(left, right);
        if (cross) {
            sketch.line({0, 0}, {w, wall});
            sketch.line({w, 0}, {0, wall});
            if (r.chance(40)) {
                sketch.dot({w / 2, wall / 2});
            }
        }
        if (door) {
            int h = storey ? wall / 2 - 2 : 5;
            sketch.chain({{4, 0}, {4, h}, {8, h}, {8, 0}});
        }
        if (windows && !door) {
            for (int x : {2, 8}) {
                sketch.chain({{x, wall}, {x, wall - 2}, {x + 2, wall - 2}, {x + 2, wall}});
            }
        }
        if (storey) {
            sketch.line({0, wall / 2}, {w, wall / 2});
        }
        if (chimney) {
            if (roof == 3) {
                sketch.chain({{8, wall + 2}, {8, wall + 4}, {10, wall + 4}, {10, wall + 1}});
            } else {
                sketch.chain({{8, wall + 4}, {8, wall + 7}, {10, wall + 7}, {10, wall + 2}});
            }
        }
        if (post) {
            sketch.line(apex, {w / 2, wall});
        }
        if (garage) {
            sketch.chain({{w, 4}, {w + 4, 4}, {w + 4, 0}, {w, 0}});
        }
        Design design{sketch.finish()};
        design.mend = Mend::RemovingOnly;
        return design;
    });
}

// Two or three houses side by side sharing their walls, of different heights, each with or without
// a ceiling line, some with doors (a gap in the ground line), diagonals or a king post.
Design street(Random& random, int target) {
    return closestTo(target, random, 16, [](Random& r) {
        int count = r.between(2, 3);
        std::vector<int> heights;
        for (int i = 0; i < count; ++i) {
            heights.push_back(2 * r.between(3, 4));
        }
        Sketch sketch;
        for (int i = 0; i <= count; ++i) {
            int h = std::max(i > 0 ? heights[static_cast<std::size_t>(i - 1)] : 0,
                             i < count ? heights[static_cast<std::size_t>(i)] : 0);
            sketch.line({6 * i, 0}, {6 * i, h});
        }
        for (int i = 0; i < count; ++i) {
            int h = heights[static_cast<std::size_t>(i)];
            int x = 6 * i;
            sketch.chain({{x, h}, {x + 3, h + 3}, {x + 6, h}});
            bool ceiling = r.chance(50);
            if (ceiling) {
                sketch.line({x, h}, {x + 6, h});
            }
            int extra = r.between(0, 3);
            // Doors only fit where the houses are drawn large enough, in a street of two.
            if (extra == 1 && count == 2) {
                sketch.chain({{x, 0}, {x + 2, 0}, {x + 2, 4}, {x + 4, 4}, {x + 4, 0}, {x + 6, 0}});
            } else {
                sketch.line({x, 0}, {x + 6, 0});
            }
            if (extra == 2) {
                sketch.line({x, 0}, {x + 6, h});
                sketch.line({x + 6, 0}, {x, h});
            } else if (extra == 3 && ceiling) {
                sketch.line({x + 3, h}, {x + 3, h + 3});
            }
        }
        Design design{sketch.finish()};
        design.mend = Mend::RemovingOnly;
        return design;
    });
}

// A castle seen from the front: two towers and a crenellated wall between them, drawn as one
// outline (the towers' inner sides end where the wall meets them), with a gate. Battlements are two
// units wide and the gate is centred, so the castle is symmetric. Pointed roofs, the lines under
// them and bands across the towers are extras.
Design castle(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        const int width = 14;
        int wall = 2 * r.between(4, 5);
        int towerTop = wall + 2 * r.between(2, 3);
        bool merlonsHigh = r.chance(50);
        bool pointed = r.chance(60);
        bool rungs = pointed && r.chance(50);
        bool bands = r.chance(35);
        bool gate = r.chance(85);
        int start = merlonsHigh ? wall + 2 : wall;
        Sketch sketch;
        std::vector<Point> outline{{0, 0}, {0, towerTop}};
        auto roof = [&](int x0) {
            if (pointed) {
                outline.push_back({x0 + 2, towerTop + 4});
            }
            outline.push_back({x0 + 4, towerTop});
        };
        roof(0);
        outline.push_back({4, start});
        for (int i = 0; i < 3; ++i) {
            int y = ((i % 2 == 0) == merlonsHigh) ? wall + 2 : wall;
            outline.push_back({4 + 2 * i, y});
            outline.push_back({6 + 2 * i, y});
        }
        outline.push_back({10, towerTop});
        roof(10);
        outline.push_back({width, 0});
        if (gate) {
            int h = wall - 4;
            for (Point p : std::vector<Point>{{9, 0}, {9, h}, {7, h + 2}, {5, h}, {5, 0}}) {
                outline.push_back(p);
            }
            sketch.chain(outline, true);
        } else {
            sketch.chain(outline, true);
        }
        for (int x0 : {0, 10}) {
            if (rungs) {
                sketch.line({x0, towerTop}, {x0 + 4, towerTop});
            }
            if (bands && start > wall - 2) {
                int y = towerTop - 3;
                sketch.line({x0, y}, {x0 + 4, y});
            }
        }
        Design design{sketch.finish()};
        design.mend = Mend::RemovingOnly;
        return design;
    });
}

}  // namespace

void addBuildingFamilies(std::vector<Family>& families) {
    families.push_back({"house", 6, 22, house, 4});
    families.push_back({"street", 9, 22, street, 2});
    families.push_back({"castle", 12, 20, castle, 3});
}

}  // namespace strokewise::levels
