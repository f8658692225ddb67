// Pictures for the themed packs: animals, vehicles, buildings, tools, letters and signs, plants
// and faces. Each is drawn on squared paper with features at least two units apart, so it reads on
// the canvas and a finger can tell its dots apart; the details that vary (windows, spots, rungs,
// braces) are what turn an outline into a puzzle with choices in it.
#include <algorithm>

#include "levels/shapes/families.h"

namespace strokewise::levels {

namespace {

// A rectangle from (x0, y0) to (x1, y1) divided into cols x rows equal cells.
void cells(Sketch& sketch, int x0, int y0, int x1, int y1, int cols, int rows) {
    for (int i = 0; i <= cols; ++i) {
        int x = x0 + (x1 - x0) * i / cols;
        sketch.line({x, y0}, {x, y1});
    }
    for (int j = 0; j <= rows; ++j) {
        int y = y0 + (y1 - y0) * j / rows;
        sketch.line({x0, y}, {x1, y});
    }
}

void box(Sketch& sketch, int x0, int y0, int x1, int y1) {
    sketch.chain({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

Design picture(Sketch& sketch, Mend mend = Mend::RemovingOnly, int bracePercent = 0) {
    Design design{sketch.finish()};
    design.mend = mend;
    design.bracePercent = bracePercent;
    return design;
}

// --- Animals ---------------------------------------------------------------------------------

// A sitting cat: a body, a head with two pointed ears, a tail, perhaps whiskers and a collar.
Design cat(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int body = 2 * r.between(3, 4);
        s.chain({{0, 0}, {8, 0}, {8, body}, {0, body}}, true);
        int head = body + 4;
        s.chain({{0, body}, {0, head + 2}, {2, head}, {6, head}, {8, head + 2}, {8, body}});
        if (r.chance(60)) {  // eyes as a brow line
            s.line({0, body + 2}, {8, body + 2});
        }
        if (r.chance(50)) {  // legs
            s.chain({{2, 0}, {2, 2}, {6, 2}, {6, 0}});
        }
        if (r.chance(70)) {  // tail
            s.chain({{8, 2}, {11, 2}, {11, 6}});
        }
        if (r.chance(40)) {
            s.line({4, body}, {4, head});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A bird side on: a diamond body, a triangular beak and tail, a wing, two legs.
Design bird(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 4}, {4, 8}, {9, 8}, {12, 4}, {9, 0}, {4, 0}}, true);
        s.chain({{12, 4}, {14, 6}, {12, 8}, {9, 8}});  // head and beak
        s.chain({{0, 4}, {-3, 7}, {-3, 1}, {0, 4}});   // tail
        if (r.chance(70)) {                            // wing
            s.chain({{4, 8}, {6, 4}, {9, 8}});
        }
        if (r.chance(60)) {
            s.line({4, 0}, {6, 4});
            s.line({6, 4}, {9, 0});
        }
        if (r.chance(50)) {  // legs
            s.chain({{5, 0}, {5, -3}, {7, -3}, {7, 0}});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A turtle: a domed shell of plates over a flat belly, a head and four feet.
Design turtle(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int plates = r.between(2, 3);
        int w = 4 * plates;
        s.line({0, 2}, {w, 2});
        s.chain({{0, 2}, {2, 6}, {w - 2, 6}, {w, 2}});
        for (int i = 1; i < plates; ++i) {
            s.line({4 * i, 2}, {4 * i, 6});
        }
        if (r.chance(60)) {
            s.line({2, 6}, {4, 2});
            s.line({w - 2, 6}, {w - 4, 2});
        }
        s.chain({{w, 2}, {w + 3, 2}, {w + 3, 5}, {w + 1, 5}});  // head
        s.chain({{1, 2}, {1, 0}, {3, 0}, {3, 2}});              // feet
        s.chain({{w - 3, 2}, {w - 3, 0}, {w - 1, 0}, {w - 1, 2}});
        if (r.chance(50)) {
            s.line({0, 2}, {-2, 4});
        }
        return picture(s, Mend::Either, 25);
    });
}

// An owl face on: a round-shouldered body, two big square eyes, ear tufts, a beak, a perch.
Design owl(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{2, 0},
                 {0, 4},
                 {0, 12},
                 {2, 14},
                 {4, 12},
                 {6, 12},
                 {8, 14},
                 {10, 12},
                 {10, 4},
                 {8, 0}},
                true);
        box(s, 2, 8, 4, 10);
        box(s, 6, 8, 8, 10);
        s.chain({{4, 8}, {5, 6}, {6, 8}});
        if (r.chance(60)) {
            s.line({4, 10}, {6, 10});
        }
        if (r.chance(60)) {  // breast feathers
            s.chain({{2, 4}, {5, 2}, {8, 4}});
        }
        if (r.chance(50)) {  // perch
            s.line({-2, 0}, {12, 0});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A snail: a square spiral shell on a long foot with two horns.
Design snail(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        Sketch s;
        s.chain({{0, 0}, {16, 0}, {16, 2}, {12, 2}});
        s.chain({{2, 2}, {12, 2}, {12, 10}, {2, 10}, {2, 2}});
        s.chain({{2, 2}, {10, 2}});
        s.chain({{10, 2}, {10, 8}, {4, 8}, {4, 4}, {8, 4}, {8, 6}, {6, 6}});
        s.line({0, 0}, {2, 2});
        s.chain({{14, 2}, {13, 5}});
        s.chain({{16, 2}, {17, 5}});
        if (r.chance(50)) {
            s.line({12, 10}, {16, 2});
        }
        return picture(s, Mend::Either, 25);
    });
}

// --- Boats and vehicles ----------------------------------------------------------------------

// A car side on: body, cabin with windows, two wheels as squares, bumpers.
Design car(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int w = 14;
        s.chain({{0, 2}, {w, 2}, {w, 6}, {11, 6}, {9, 10}, {4, 10}, {2, 6}, {0, 6}}, true);
        if (r.chance(70)) {
            s.line({2, 6}, {11, 6});
            s.line({6, 6}, {6, 10});
        }
        int wheel = r.between(0, 1);
        for (int x : {1, 9}) {
            if (wheel == 0) {
                box(s, x, 0, x + 3, 2);
            } else {
                s.chain({{x, 2}, {x + 1, 0}, {x + 2, 0}, {x + 3, 2}});
            }
        }
        if (r.chance(40)) {
            s.line({0, 4}, {w, 4});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A lorry: a cab with a window, a box with ribs, wheels.
Design truck(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int ribs = r.between(2, 4);
        int len = 3 * ribs;
        cells(s, 0, 2, len, 10, ribs, r.chance(50) ? 2 : 1);
        s.chain({{len, 2}, {len + 6, 2}, {len + 6, 6}, {len + 4, 8}, {len, 8}});
        if (r.chance(70)) {
            s.chain({{len + 2, 8}, {len + 2, 5}, {len + 5, 5}});
        }
        for (int x : {1, len + 2}) {
            s.chain({{x, 2}, {x + 1, 0}, {x + 2, 0}, {x + 3, 2}});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A train: an engine with a chimney and a cab, and a wagon or two coupled behind.
Design train(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int wagons = r.between(1, 2);
        int x = 0;
        for (int i = 0; i < wagons; ++i) {
            box(s, x, 2, x + 6, 8);
            if (r.chance(60)) {
                s.line({x, 5}, {x + 6, 5});
            } else {
                s.line({x, 2}, {x + 6, 8});
            }
            s.line({x + 6, 4}, {x + 8, 4});
            x += 8;
        }
        s.chain({{x, 2}, {x + 10, 2}, {x + 10, 6}, {x + 4, 6}, {x + 4, 12}, {x, 12}}, true);
        s.line({x, 6}, {x + 4, 6});
        s.chain({{x + 7, 6}, {x + 7, 9}, {x + 9, 9}, {x + 9, 6}});  // chimney
        if (r.chance(50)) {
            box(s, x + 1, 8, x + 3, 10);
        }
        for (int w = 1; w < x + 10; w += 4) {
            s.chain({{w, 2}, {w + 1, 0}, {w + 2, 2}});
        }
        return picture(s, Mend::Either, 15);
    });
}

// A steamer: a hull, a deck house with portholes, one or two funnels.
Design steamer(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 4}, {3, 0}, {15, 0}, {18, 4}}, false);
        s.line({0, 4}, {18, 4});
        int rooms = r.between(2, 3);
        cells(s, 3, 4, 3 + 4 * rooms, 8, rooms, 1);
        int funnels = r.between(1, 2);
        for (int i = 0; i < funnels; ++i) {
            int fx = 5 + 4 * i;
            s.chain({{fx, 8}, {fx, 12}, {fx + 2, 12}, {fx + 2, 8}});
        }
        if (r.chance(60)) {
            s.line({3, 0}, {6, 4});
            s.line({15, 0}, {12, 4});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Buildings -------------------------------------------------------------------------------

// A lighthouse: a tapering tower of bands, a lantern room and a roof.
Design lighthouse(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int bands = r.between(2, 3);
        int top = 4 * bands;
        s.chain({{0, 0}, {8, 0}});
        for (int i = 0; i <= bands; ++i) {
            s.line({i, 4 * i}, {8 - i, 4 * i});
        }
        s.line({0, 0}, {bands, top});
        s.line({8, 0}, {8 - bands, top});
        if (r.chance(60)) {  // stripes drawn across
            s.line({0, 0}, {7, 4});
        }
        s.chain({{bands, top}, {bands, top + 3}, {8 - bands, top + 3}, {8 - bands, top}});
        s.chain({{bands - 1, top + 3}, {4, top + 6}, {9 - bands, top + 3}}, false);
        s.line({bands - 1, top + 3}, {9 - bands, top + 3});
        if (r.chance(50)) {
            s.line({4, top}, {4, top + 3});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A windmill: a body tapering up, a cap, four sails as lattice blades.
Design windmill(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 0}, {10, 0}, {8, 10}, {2, 10}}, true);
        s.chain({{2, 10}, {5, 13}, {8, 10}});
        if (r.chance(60)) {
            s.chain({{4, 0}, {4, 4}, {6, 4}, {6, 0}});
        }
        Point hub{5, 10};
        s.line(hub, {1, 16});
        s.line(hub, {9, 16});
        s.line(hub, {-2, 6});
        s.line(hub, {12, 6});
        if (r.chance(70)) {
            s.line({1, 16}, {-1, 14});
            s.line({-1, 14}, {3, 11});
            s.line({9, 16}, {11, 14});
            s.line({11, 14}, {7, 11});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A church: a nave with a door and windows, a tower with a spire.
Design church(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 0}, {6, 0}, {6, 16}, {0, 16}}, true);  // tower
        s.chain({{0, 16}, {3, 22}, {6, 16}});
        s.line({0, 10}, {6, 10});
        s.chain({{6, 0}, {18, 0}, {18, 8}, {6, 8}});
        s.chain({{6, 8}, {12, 12}, {18, 8}});
        if (r.chance(70)) {
            s.chain({{2, 0}, {2, 4}, {4, 4}, {4, 0}});
        }
        if (r.chance(60)) {
            box(s, 9, 3, 11, 6);
            box(s, 13, 3, 15, 6);
        }
        if (r.chance(50)) {
            s.line({0, 10}, {3, 13});
            s.line({6, 10}, {3, 13});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Tools -----------------------------------------------------------------------------------

// A hammer: a head with a claw and a long handle.
Design hammer(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int len = 2 * r.between(6, 8);
        s.chain({{4, 0}, {6, 0}, {6, len}, {4, len}}, true);
        s.chain({{0, len}, {10, len}, {10, len + 4}, {0, len + 4}}, true);
        s.line({4, len}, {4, len + 4});
        s.line({6, len}, {6, len + 4});
        if (r.chance(60)) {
            s.chain({{10, len + 4}, {13, len + 6}});
            s.chain({{10, len}, {13, len - 2}});
        }
        if (r.chance(60)) {
            s.line({4, 4}, {6, 4});
            s.line({4, 8}, {6, 8});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A ladder: two rails and rungs, perhaps leaning on a wall with a brace.
Design ladder(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int rungs = r.between(4, 7);
        cells(s, 0, 0, 4, 3 * rungs, 1, rungs);
        if (r.chance(60)) {
            s.line({0, 0}, {4, 3});
            s.line({4, 3 * rungs - 3}, {0, 3 * rungs});
        }
        s.line({4, 0}, {10, 0});
        return picture(s, Mend::Either, 25);
    });
}

// A spade: a pointed blade, a shaft and a crossed grip.
Design spade(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 8}, {0, 3}, {4, 0}, {8, 3}, {8, 8}}, true);
        s.line({4, 0}, {4, 8});
        if (r.chance(60)) {
            s.line({0, 3}, {8, 3});
        }
        s.chain({{3, 8}, {3, 18}, {5, 18}, {5, 8}});
        s.chain({{3, 18}, {1, 20}, {1, 22}, {7, 22}, {7, 20}, {5, 18}});
        if (r.chance(50)) {
            s.line({3, 13}, {5, 13});
        }
        return picture(s, Mend::Either, 20);
    });
}

// An axe: a blade on a long handle.
Design axe(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{4, 0}, {6, 0}, {6, 20}, {4, 20}}, true);
        s.chain({{6, 14}, {10, 12}, {12, 16}, {10, 20}, {6, 18}});
        s.line({6, 14}, {6, 18});
        if (r.chance(60)) {
            s.line({10, 12}, {10, 20});
        }
        if (r.chance(60)) {
            s.chain({{4, 16}, {2, 16}, {2, 18}, {4, 18}});
        }
        if (r.chance(50)) {
            s.line({4, 4}, {6, 4});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A saw: a toothed blade and a handle with a hole.
Design saw(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int teeth = r.between(3, 5);
        int len = 4 * teeth;
        std::vector<Point> edge{{0, 6}};
        for (int i = 0; i < teeth; ++i) {
            edge.push_back({4 * i, 2});
            edge.push_back({4 * i + 2, 0});
        }
        edge.push_back({len, 2});
        edge.push_back({len, 6});
        s.chain(edge);
        s.line({0, 6}, {0, 2});
        s.chain({{len, 6}, {len + 6, 8}, {len + 6, 0}, {len, 2}});
        box(s, len + 2, 3, len + 4, 5);
        s.line({len, 4}, {len + 2, 4});
        if (r.chance(60)) {
            s.line({0, 6}, {len, 6});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Letters and signs -----------------------------------------------------------------------

// A block capital drawn with its outline and the strokes inside it.
Design letter(Random& random, int target) {
    return closestTo(target, random, 16, [](Random& r) {
        Sketch s;
        switch (r.between(0, 7)) {
            case 0:  // A
                s.chain({{0, 0}, {4, 12}, {8, 0}});
                s.line({2, 6}, {6, 6});
                s.chain({{2, 6}, {4, 0}, {6, 6}});
                break;
            case 1:  // E
                s.chain({{8, 12}, {0, 12}, {0, 0}, {8, 0}});
                s.line({0, 6}, {6, 6});
                s.chain({{8, 12}, {8, 9}, {0, 9}});
                s.chain({{8, 0}, {8, 3}, {0, 3}});
                break;
            case 2:  // H
                cells(s, 0, 0, 8, 12, 2, 2);
                break;
            case 3:  // M
                s.chain({{0, 0}, {0, 12}, {4, 6}, {8, 12}, {8, 0}});
                s.line({0, 0}, {4, 6});
                s.line({4, 6}, {8, 0});
                break;
            case 4:  // N with a bar
                s.chain({{0, 0}, {0, 12}, {8, 0}, {8, 12}});
                s.line({0, 6}, {8, 6});
                break;
            case 5:  // R
                s.chain({{0, 0}, {0, 12}, {6, 12}, {8, 9}, {6, 6}, {0, 6}});
                s.line({6, 6}, {8, 0});
                s.line({0, 0}, {6, 6});
                break;
            case 6:  // K
                s.line({0, 0}, {0, 12});
                s.chain({{8, 12}, {0, 6}, {8, 0}});
                s.line({0, 12}, {4, 8});
                s.line({0, 0}, {4, 4});
                break;
            default:  // W
                s.chain({{0, 12}, {2, 0}, {4, 8}, {6, 0}, {8, 12}});
                s.line({0, 12}, {8, 12});
                break;
        }
        if (r.chance(40)) {
            s.line({-2, -2}, {10, -2});
        }
        return picture(s, Mend::Either, 30);
    });
}

// A signpost: a post with two or three arrow boards.
Design signpost(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int boards = r.between(2, 3);
        int top = 4 * boards + 4;
        s.chain({{4, 0}, {6, 0}, {6, top}, {4, top}}, true);
        for (int i = 0; i < boards; ++i) {
            int y = 4 + 4 * i;
            if (i % 2 == 0) {
                s.chain({{6, y}, {10, y}, {12, y + 1}, {10, y + 2}, {6, y + 2}});
            } else {
                s.chain({{4, y}, {0, y}, {-2, y + 1}, {0, y + 2}, {4, y + 2}});
            }
        }
        if (r.chance(50)) {
            s.line({2, 0}, {8, 0});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A road sign: a triangle or a diamond on a post, with its symbol.
Design roadSign(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{5, 0}, {7, 0}, {7, 10}, {5, 10}}, true);
        if (r.chance(50)) {
            s.chain({{0, 10}, {12, 10}, {6, 20}}, true);
            s.chain({{3, 12}, {9, 12}, {6, 17}}, true);
            s.line({6, 10}, {6, 12});
        } else {
            s.chain({{6, 10}, {12, 16}, {6, 22}, {0, 16}}, true);
            s.chain({{6, 13}, {9, 16}, {6, 19}, {3, 16}}, true);
            s.line({0, 16}, {12, 16});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Plants ----------------------------------------------------------------------------------

// A tulip: a cup of petals on a stem with a leaf or two, perhaps in a pot.
Design tulip(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 18}, {2, 12}, {6, 12}, {8, 18}, {6, 15}, {4, 18}, {2, 15}}, true);
        s.line({2, 15}, {6, 15});
        s.line({4, 12}, {4, 4});
        s.chain({{4, 6}, {0, 10}, {4, 9}});
        if (r.chance(60)) {
            s.chain({{4, 8}, {8, 10}, {4, 11}});
        }
        if (r.chance(60)) {
            s.chain({{0, 4}, {8, 4}, {6, 0}, {2, 0}}, true);
        }
        return picture(s, Mend::Either, 20);
    });
}

// A cactus: a column with one or two arms, in a pot.
Design cactus(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{3, 4}, {3, 18}, {5, 20}, {7, 18}, {7, 4}});
        s.chain({{3, 8}, {0, 8}, {0, 14}, {2, 14}, {2, 10}, {3, 10}});
        if (r.chance(70)) {
            s.chain({{7, 10}, {10, 10}, {10, 16}, {8, 16}, {8, 12}, {7, 12}});
        }
        s.chain({{1, 4}, {9, 4}, {8, 0}, {2, 0}}, true);
        if (r.chance(60)) {
            s.line({5, 4}, {5, 20});
        }
        if (r.chance(40)) {
            s.line({3, 14}, {7, 14});
        }
        return picture(s, Mend::Either, 25);
    });
}

// A palm: a trunk of segments and fronds fanned out from the top.
Design palm(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int segments = r.between(3, 4);
        int top = 3 * segments;
        s.chain({{5, 0}, {7, 0}, {7, top}, {5, top}}, true);
        for (int i = 1; i < segments; ++i) {
            s.line({5, 3 * i}, {7, 3 * i});
        }
        Point crown{6, top};
        s.chain({crown, {0, top + 2}, {2, top + 5}}, true);
        s.chain({crown, {12, top + 2}, {10, top + 5}}, true);
        if (r.chance(60)) {
            s.chain({crown, {4, top + 8}, {8, top + 8}}, true);
        }
        if (r.chance(50)) {
            s.line({0, 0}, {12, 0});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A leaf: a pointed oval with a midrib and veins.
Design leaf(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int veins = r.between(2, 3);
        int top = 4 * veins + 4;
        s.chain({{4, 0}, {0, 4}, {0, top - 4}, {4, top}, {8, top - 4}, {8, 4}}, true);
        s.line({4, -3}, {4, top});
        for (int i = 0; i < veins; ++i) {
            int y = 2 + 4 * i;
            s.line({4, y}, {0, y + 2});
            s.line({4, y}, {8, y + 2});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Faces -----------------------------------------------------------------------------------

// A round face (an octagon) with eyes, a nose and a mouth of a few kinds.
Design face(Random& random, int target) {
    return closestTo(target, random, 16, [](Random& r) {
        Sketch s;
        s.chain({{4, 0}, {8, 0}, {12, 4}, {12, 10}, {8, 14}, {4, 14}, {0, 10}, {0, 4}}, true);
        // The brow carries the eyes; the nose hangs from it and the mouth from the chin.
        s.line({0, 10}, {12, 10});
        if (r.chance(50)) {
            box(s, 2, 8, 4, 10);
            box(s, 8, 8, 10, 10);
        } else {
            s.chain({{2, 10}, {3, 8}, {4, 10}});
            s.chain({{8, 10}, {9, 8}, {10, 10}});
        }
        s.chain({{6, 10}, {6, 6}});
        if (r.chance(60)) {
            s.chain({{6, 6}, {5, 5}, {7, 5}}, true);
        }
        switch (r.between(0, 2)) {
            case 0:
                s.chain({{3, 4}, {6, 2}, {9, 4}}, true);
                s.line({6, 2}, {6, 0});
                break;
            case 1:
                box(s, 3, 2, 9, 4);
                s.line({6, 2}, {6, 0});
                s.line({6, 4}, {6, 6});
                break;
            default:
                s.chain({{0, 4}, {6, 2}, {12, 4}});
                break;
        }
        return picture(s, Mend::Either, 15);
    });
}

// A robot's head: a box with an antenna, square eyes, a grille of teeth and ears.
Design robot(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        box(s, 0, 0, 12, 12);
        s.chain({{6, 12}, {6, 14}});
        s.chain({{5, 14}, {7, 14}, {7, 16}, {5, 16}}, true);
        box(s, 2, 7, 5, 10);
        box(s, 7, 7, 10, 10);
        int teeth = r.between(2, 4);
        cells(s, 2, 2, 10, 4, teeth, 1);
        if (r.chance(60)) {
            s.chain({{0, 5}, {-2, 5}, {-2, 9}, {0, 9}});
            s.chain({{12, 5}, {14, 5}, {14, 9}, {12, 9}});
        }
        return picture(s, Mend::Either, 15);
    });
}

// A cat's face: a head with pointed ears, eyes, a nose and whiskers.
Design catFace(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{2, 0},
                 {10, 0},
                 {12, 4},
                 {12, 12},
                 {10, 16},
                 {8, 12},
                 {4, 12},
                 {2, 16},
                 {0, 12},
                 {0, 4}},
                true);
        s.chain({{3, 8}, {5, 8}, {4, 10}}, true);
        s.chain({{7, 8}, {9, 8}, {8, 10}}, true);
        s.line({4, 10}, {4, 12});
        s.line({8, 10}, {8, 12});
        s.chain({{5, 6}, {7, 6}, {6, 4}}, true);
        s.line({5, 6}, {5, 8});
        s.line({7, 6}, {7, 8});
        if (r.chance(70)) {
            s.line({0, 6}, {5, 6});
            s.line({7, 6}, {12, 6});
        }
        if (r.chance(50)) {
            s.line({6, 4}, {6, 0});
        }
        return picture(s, Mend::Either, 15);
    });
}

// A mask: a wide shape with eye holes and a bridge, on a stick.
Design mask(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 6}, {2, 10}, {7, 8}, {12, 10}, {14, 6}, {10, 2}, {7, 4}, {4, 2}}, true);
        s.chain({{3, 6}, {5, 8}, {6, 5}}, true);
        s.chain({{11, 6}, {9, 8}, {8, 5}}, true);
        s.line({6, 5}, {7, 4});
        s.line({8, 5}, {7, 4});
        if (r.chance(60)) {
            s.line({7, 8}, {7, 4});
        }
        if (r.chance(60)) {
            s.chain({{4, 2}, {4, -6}, {5, -6}, {5, 3}});
        }
        return picture(s, Mend::Either, 20);
    });
}

}  // namespace

void addThemeFamilies(std::vector<Family>& families) {
    families.push_back({"cat", 10, 30, cat});
    families.push_back({"bird", 10, 30, bird});
    families.push_back({"turtle", 10, 32, turtle});
    families.push_back({"owl", 12, 32, owl});
    families.push_back({"snail", 12, 30, snail});
    families.push_back({"car", 10, 30, car});
    families.push_back({"lorry", 12, 36, truck});
    families.push_back({"train", 14, 42, train});
    families.push_back({"steamer", 12, 36, steamer});
    families.push_back({"lighthouse", 12, 32, lighthouse});
    families.push_back({"windmill", 12, 32, windmill});
    families.push_back({"church", 12, 32, church});
    families.push_back({"hammer", 10, 30, hammer});
    families.push_back({"ladder", 10, 32, ladder});
    families.push_back({"spade", 10, 30, spade});
    families.push_back({"axe", 10, 30, axe});
    families.push_back({"saw", 10, 34, saw});
    families.push_back({"letter", 6, 30, letter, 3});
    families.push_back({"signpost", 12, 32, signpost});
    families.push_back({"road sign", 10, 30, roadSign});
    families.push_back({"tulip", 10, 30, tulip});
    families.push_back({"cactus", 12, 32, cactus});
    families.push_back({"palm", 12, 32, palm});
    families.push_back({"leaf", 10, 30, leaf});
    families.push_back({"face", 12, 34, face, 2});
    families.push_back({"robot", 14, 36, robot});
    families.push_back({"cat face", 12, 32, catFace});
    families.push_back({"mask", 12, 30, mask});
}

}  // namespace strokewise::levels
