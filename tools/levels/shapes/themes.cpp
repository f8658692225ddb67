// Pictures for the themed packs: animals, vehicles, buildings, tools, letters and signs, plants
// and faces. Each is drawn on squared paper with features at least two units apart, so it reads on
// the canvas and a finger can tell its dots apart; the details that vary (windows, spots, rungs,
// braces) are what turn an outline into a puzzle with choices in it.
#include <algorithm>

#include "levels/shapes/drawing.h"
#include "levels/shapes/families.h"

namespace strokewise::levels {

namespace {

using drawing::box;

// A rectangle from (x0, y0) to (x1, y1) divided into cols x rows equal cells. Unlike
// drawing::cells it marks no dot where rules cross: the shipped levels were drawn this way.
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

// A bird side on: a body, a head with a beak, a forked tail, a wing and legs.
Design bird(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{1, 2}, {2, 3}, {5, 3}, {6, 2}, {5, 1}, {2, 1}}, true);
        s.chain({{5, 3}, {6, 4}, {7, 3}, {6, 2}});  // head
        s.chain({{1, 2}, {0, 3}, {0, 1}}, true);    // tail
        if (r.chance(70)) {                         // wing
            s.chain({{2, 3}, {3, 2}, {5, 3}});
        }
        if (r.chance(40)) {
            s.line({3, 2}, {5, 1});
        }
        s.chain({{3, 1}, {3, 0}, {4, 0}, {4, 1}});  // legs
        if (r.chance(50)) {
            s.line({3, 0}, {2, 1});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A turtle: a domed shell of plates over a flat belly, a head and feet.
Design turtle(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.line({0, 1}, {7, 1});
        s.chain({{0, 1}, {1, 4}, {4, 4}, {5, 1}});
        s.line({2, 1}, {2, 4});
        if (r.chance(60)) {
            s.line({3, 1}, {3, 4});
        }
        if (r.chance(50)) {
            s.line({1, 4}, {2, 1});
        }
        s.chain({{5, 1}, {6, 3}, {7, 3}, {7, 1}});  // head
        s.chain({{1, 1}, {1, 0}, {2, 0}, {2, 1}});  // feet
        if (r.chance(60)) {
            s.chain({{4, 1}, {4, 0}, {5, 0}, {5, 1}});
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
        s.chain({{1, 1}, {5, 1}, {5, 5}, {1, 5}}, true);
        s.chain({{2, 1}, {2, 4}, {4, 4}, {4, 2}, {3, 2}, {3, 3}});
        s.chain({{0, 0}, {7, 0}});
        s.line({0, 0}, {1, 1});
        s.chain({{5, 1}, {6, 0}});
        s.chain({{6, 0}, {6, 2}});
        s.chain({{7, 0}, {7, 2}});
        if (r.chance(50)) {
            s.line({5, 2}, {6, 2});
        }
        if (r.chance(40)) {
            s.line({1, 3}, {2, 3});
        }
        return picture(s, Mend::Either, 25);
    });
}

// --- Boats and vehicles ----------------------------------------------------------------------

// A car side on: body, cabin with windows, two wheels, perhaps a bumper line.
Design car(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 1}, {7, 1}, {7, 2}, {5, 2}, {4, 4}, {2, 4}, {1, 2}, {0, 2}}, true);
        if (r.chance(70)) {
            s.line({1, 2}, {5, 2});
            s.line({3, 2}, {3, 4});
        }
        if (r.chance(50)) {
            s.chain({{1, 1}, {1, 0}, {2, 0}, {2, 1}});
            s.chain({{5, 1}, {5, 0}, {6, 0}, {6, 1}});
        } else {
            s.chain({{1, 1}, {2, 0}, {3, 1}});
            s.chain({{4, 1}, {5, 0}, {6, 1}});
        }
        if (r.chance(30)) {
            s.line({0, 2}, {1, 1});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A lorry: a box with ribs, a cab with a window, wheels.
Design truck(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        cells(s, 0, 1, 4, 5, 2, r.chance(50) ? 2 : 1);
        s.chain({{4, 1}, {7, 1}, {7, 3}, {6, 4}, {4, 4}});
        if (r.chance(70)) {
            s.chain({{5, 4}, {5, 3}, {7, 3}});
        }
        s.chain({{1, 1}, {1, 0}, {2, 0}, {2, 1}});
        s.chain({{5, 1}, {5, 0}, {6, 0}, {6, 1}});
        if (r.chance(40)) {
            s.line({0, 1}, {2, 3});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A train: an engine with a chimney and a cab, and a wagon coupled behind.
Design train(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{3, 1}, {7, 1}, {7, 3}, {5, 3}, {5, 5}, {3, 5}}, true);
        s.line({3, 3}, {5, 3});
        s.chain({{6, 3}, {6, 4}, {7, 4}, {7, 3}});  // chimney
        s.chain({{0, 1}, {2, 1}, {2, 4}, {0, 4}}, true);
        s.line({2, 2}, {3, 2});  // coupling
        if (r.chance(60)) {
            s.line({0, 1}, {2, 4});
        } else {
            s.line({0, 3}, {2, 3});
        }
        if (r.chance(50)) {
            s.line({4, 3}, {4, 5});
        }
        s.chain({{3, 1}, {4, 0}, {5, 1}, {6, 0}, {7, 1}});
        s.chain({{0, 1}, {1, 0}, {2, 1}});
        return picture(s, Mend::Either, 15);
    });
}

// A steamer: a hull, a deck house with cabins, one or two funnels.
Design steamer(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 2}, {1, 0}, {6, 0}, {7, 2}});
        s.line({0, 2}, {7, 2});
        cells(s, 1, 2, 5, 4, 2, 1);
        s.chain({{2, 4}, {2, 6}, {3, 6}, {3, 4}});
        if (r.chance(60)) {
            s.chain({{4, 4}, {4, 6}, {5, 6}, {5, 4}});
        }
        if (r.chance(60)) {
            s.line({1, 0}, {2, 2});
            s.line({6, 0}, {5, 2});
        }
        if (r.chance(40)) {
            s.line({1, 2}, {3, 4});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Buildings -------------------------------------------------------------------------------

// A lighthouse: a banded tower, a gallery, a lantern room and a roof.
Design lighthouse(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int bands = r.between(2, 3);
        int top = 2 * bands;
        cells(s, 0, 0, 4, top, 1, bands);
        if (r.chance(60)) {  // stripes drawn across
            s.line({0, 0}, {4, 2});
        }
        if (r.chance(50)) {
            s.chain({{1, 0}, {1, 1}, {3, 1}, {3, 0}});  // door
        }
        s.line({-1, top}, {5, top});
        s.chain({{1, top}, {1, top + 2}, {3, top + 2}, {3, top}});
        s.chain({{0, top + 2}, {2, top + 4}, {4, top + 2}}, true);
        if (r.chance(50)) {
            s.line({2, top}, {2, top + 2});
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

// A church: a nave with a door and a roof, a tower with a spire.
Design church(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 0}, {2, 0}, {2, 6}, {0, 6}}, true);  // tower
        s.chain({{0, 6}, {1, 9}, {2, 6}});
        s.line({0, 3}, {2, 3});
        s.chain({{2, 0}, {6, 0}, {6, 3}, {2, 3}});
        s.chain({{2, 3}, {4, 5}, {6, 3}});
        if (r.chance(70)) {
            s.chain({{3, 0}, {3, 2}, {5, 2}, {5, 0}});
        }
        if (r.chance(50)) {
            s.chain({{0, 4}, {1, 5}, {2, 4}});
        }
        if (r.chance(40)) {
            s.line({4, 3}, {4, 5});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Tools -----------------------------------------------------------------------------------

// A saw: a toothed blade and a handle with a hole.
Design saw(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 1}, {0, 3}, {5, 3}});
        s.chain({{0, 1}, {1, 0}, {2, 1}, {3, 0}, {4, 1}, {5, 1}});
        s.chain({{5, 0}, {7, 0}, {7, 4}, {5, 4}}, true);
        s.chain({{5, 2}, {6, 2}, {6, 3}, {5, 3}});
        if (r.chance(50)) {
            s.line({0, 2}, {5, 2});
        }
        if (r.chance(40)) {
            s.line({2, 1}, {2, 3});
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

// A signpost: a post with two or three arrow boards pointing either way.
Design signpost(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        const int boards = r.between(2, 3);
        const int top = 3 * boards + 1;
        s.chain({{3, 0}, {4, 0}, {4, top}, {3, top}}, true);
        for (int i = 0; i < boards; ++i) {
            const int y = top - 3 - 3 * i;
            if (i % 2 == 0) {
                s.chain({{4, y}, {6, y}, {7, y + 1}, {6, y + 2}, {4, y + 2}});
                if (r.chance(50)) {
                    s.line({4, y + 1}, {7, y + 1});
                }
            } else {
                s.chain({{3, y}, {1, y}, {0, y + 1}, {1, y + 2}, {3, y + 2}});
                if (r.chance(50)) {
                    s.line({3, y + 1}, {0, y + 1});
                }
            }
        }
        if (r.chance(50)) {
            s.line({1, 0}, {6, 0});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A road sign on a post: a warning triangle with its mark, or a diamond with a border.
Design roadSign(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{2, 0}, {4, 0}, {4, 4}, {2, 4}}, true);
        if (r.chance(50)) {
            s.chain({{0, 4}, {6, 4}, {3, 10}}, true);
            s.chain({{2, 5}, {4, 5}, {3, 7}}, true);
            s.line({3, 4}, {3, 5});
            if (r.chance(60)) {
                s.line({3, 7}, {3, 9});
            }
        } else {
            s.chain({{3, 4}, {6, 7}, {3, 10}, {0, 7}}, true);
            s.chain({{3, 5}, {5, 7}, {3, 9}, {1, 7}}, true);
            s.line({0, 7}, {6, 7});
            if (r.chance(50)) {
                s.line({3, 4}, {3, 5});
            }
        }
        if (r.chance(40)) {
            s.line({2, 0}, {4, 4});
        }
        return picture(s, Mend::Either, 20);
    });
}

// --- Plants ----------------------------------------------------------------------------------

// A tulip: a cup of petals on a stem with a leaf or two, perhaps in a pot.
Design tulip(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 10}, {1, 7}, {5, 7}, {6, 10}, {4, 8}, {3, 10}, {2, 8}}, true);
        if (r.chance(60)) {
            s.line({2, 8}, {4, 8});
        }
        s.line({3, 7}, {3, 2});
        s.chain({{3, 3}, {0, 6}, {3, 5}});
        if (r.chance(60)) {
            s.chain({{3, 4}, {6, 6}, {3, 6}});
        }
        if (r.chance(70)) {
            s.chain({{1, 2}, {5, 2}, {4, 0}, {2, 0}}, true);
        } else {
            s.line({0, 2}, {6, 2});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A cactus: a column with one or two arms, in a pot.
Design cactus(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{2, 1}, {2, 8}, {3, 9}, {4, 8}, {4, 1}});
        s.chain({{2, 4}, {0, 4}, {0, 7}, {1, 7}, {1, 5}, {2, 5}});
        if (r.chance(70)) {
            s.chain({{4, 5}, {6, 5}, {6, 8}, {5, 8}, {5, 6}, {4, 6}});
        }
        s.chain({{1, 1}, {5, 1}, {4, 0}, {2, 0}}, true);
        if (r.chance(60)) {
            s.line({3, 1}, {3, 9});
        }
        if (r.chance(40)) {
            s.line({2, 7}, {4, 7});
        }
        return picture(s, Mend::Either, 25);
    });
}

// A palm: a trunk of segments and fronds fanned out from the top.
Design palm(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int segments = r.between(2, 3);
        int top = 2 * segments;
        cells(s, 3, 0, 4, top, 1, segments);
        s.chain({{3, top}, {0, top + 1}, {1, top + 3}}, true);
        s.chain({{4, top}, {7, top + 1}, {6, top + 3}}, true);
        if (r.chance(60)) {
            s.chain({{3, top}, {3, top + 3}, {5, top + 3}, {4, top}});
        }
        if (r.chance(50)) {
            s.line({0, 0}, {7, 0});
        }
        return picture(s, Mend::Either, 20);
    });
}

// A leaf: a pointed oval with a midrib, veins and a stalk.
Design leaf(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{3, 1}, {0, 4}, {0, 7}, {3, 10}, {6, 7}, {6, 4}}, true);
        s.line({3, 0}, {3, 10});
        s.line({3, 3}, {0, 5});
        s.line({3, 3}, {6, 5});
        if (r.chance(70)) {
            s.line({3, 6}, {1, 8});
            s.line({3, 6}, {5, 8});
        }
        return picture(s, Mend::Either, 25);
    });
}

// A tree: a trunk, a round crown and the boughs that hold it up.
Design tree(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{3, 0}, {4, 0}, {4, 4}, {3, 4}}, true);
        s.chain({{2, 4}, {5, 4}, {7, 6}, {7, 8}, {5, 10}, {2, 10}, {0, 8}, {0, 6}}, true);
        s.chain({{3, 4}, {3, 7}, {1, 9}});
        s.chain({{4, 4}, {4, 7}, {6, 9}});
        if (r.chance(60)) {
            s.line({0, 6}, {7, 6});
        }
        if (r.chance(50)) {
            s.line({3, 7}, {4, 7});
        }
        if (r.chance(50)) {
            s.line({3, 7}, {3, 10});
        }
        if (r.chance(40)) {
            s.line({1, 0}, {6, 0});
        }
        return picture(s, Mend::Either, 15);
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

// A bear's face: a broad head with round ears, eyes under a brow, a snout with a nose.
Design bearFace(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{2, 0}, {5, 0}, {7, 2}, {7, 5}, {5, 7}, {2, 7}, {0, 5}, {0, 2}}, true);
        if (r.chance(60)) {
            s.chain({{0, 5}, {0, 8}, {2, 8}, {2, 7}});
            s.chain({{7, 5}, {7, 8}, {5, 8}, {5, 7}});
        } else {
            s.chain({{1, 6}, {0, 8}, {2, 9}, {3, 7}});
            s.chain({{6, 6}, {7, 8}, {5, 9}, {4, 7}});
        }
        if (r.chance(50)) {
            box(s, 2, 4, 3, 5);
            box(s, 4, 4, 5, 5);
        } else {
            s.chain({{2, 5}, {3, 4}, {2, 3}, {1, 4}}, true);
            s.chain({{5, 5}, {6, 4}, {5, 3}, {4, 4}}, true);
        }
        s.line({0, 5}, {7, 5});
        if (r.chance(60)) {
            box(s, 2, 1, 5, 3);
            box(s, 3, 2, 4, 3);
        } else {
            s.chain({{2, 2}, {3, 1}, {4, 1}, {5, 2}, {4, 3}, {3, 3}}, true);
            s.line({3, 1}, {3, 3});
        }
        if (r.chance(50)) {
            s.line({2, 1}, {2, 0});
            s.line({5, 1}, {5, 0});
        }
        return picture(s, Mend::Either, 15);
    });
}

// A fox's face: tall pointed ears, eyes under them, cheeks and a long snout.
Design foxFace(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 4}, {0, 9}, {2, 7}, {4, 7}, {6, 9}, {6, 4}, {3, 0}}, true);
        s.chain({{2, 7}, {3, 6}, {2, 5}, {1, 6}}, true);
        s.chain({{4, 7}, {5, 6}, {4, 5}, {3, 6}}, true);
        s.chain({{0, 4}, {2, 3}, {3, 1}, {4, 3}, {6, 4}});
        if (r.chance(60)) {
            s.line({2, 3}, {4, 3});
        }
        if (r.chance(50)) {
            s.line({2, 5}, {2, 3});
            s.line({4, 5}, {4, 3});
        }
        return picture(s, Mend::Either, 15);
    });
}

// A pig's face: a broad head with pointed ears, eyes under a brow, a snout with its nostrils.
Design pigFace(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        if (r.chance(60)) {
            s.chain({{1, 0}, {6, 0}, {7, 1}, {7, 6}, {6, 7}, {1, 7}, {0, 6}, {0, 1}}, true);
        } else {
            s.chain({{2, 0}, {5, 0}, {7, 2}, {7, 6}, {6, 7}, {1, 7}, {0, 6}, {0, 2}}, true);
        }
        if (r.chance(50)) {
            s.chain({{1, 7}, {0, 9}, {2, 9}}, true);
            s.chain({{6, 7}, {5, 9}, {7, 9}}, true);
        } else {
            s.chain({{1, 7}, {1, 9}, {3, 8}, {3, 7}});
            s.chain({{6, 7}, {6, 9}, {4, 8}, {4, 7}});
        }
        s.line({0, 5}, {7, 5});
        if (r.chance(60)) {
            s.chain({{2, 5}, {3, 4}, {2, 3}, {1, 4}}, true);
            s.chain({{5, 5}, {6, 4}, {5, 3}, {4, 4}}, true);
        } else {
            s.chain({{1, 5}, {2, 4}, {3, 5}});
            s.chain({{4, 5}, {5, 4}, {6, 5}});
            s.line({2, 4}, {2, 3});
            s.line({5, 4}, {5, 3});
        }
        box(s, 2, 1, 5, 3);
        if (r.chance(60)) {
            s.line({3, 1}, {3, 3});
            if (r.chance(60)) {
                s.line({4, 1}, {4, 3});
            }
        }
        return picture(s, Mend::Either, 15);
    });
}

// An owl's face: ear tufts, two big eyes side by side under a brow, a hooked beak.
Design owlFace(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 0}, {6, 0}, {6, 7}, {5, 9}, {4, 7}, {2, 7}, {1, 9}, {0, 7}}, true);
        box(s, 1, 3, 3, 5);
        box(s, 3, 3, 5, 5);
        s.line({0, 5}, {6, 5});
        s.chain({{2, 3}, {3, 2}, {4, 3}});
        if (r.chance(50)) {
            s.line({1, 3}, {2, 4});
            s.line({5, 3}, {4, 4});
        }
        if (r.chance(50)) {
            s.chain({{0, 2}, {1, 1}, {3, 1}, {5, 1}, {6, 2}});
        }
        if (r.chance(40)) {
            s.line({3, 5}, {3, 7});
        }
        return picture(s, Mend::Either, 15);
    });
}

// A robot's head: a box with an antenna, square eyes and a grille of teeth.
Design robot(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        box(s, 0, 0, 6, 6);
        s.line({3, 6}, {3, 8});
        s.chain({{2, 8}, {4, 8}, {3, 9}}, true);
        box(s, 1, 3, 2, 4);
        box(s, 4, 3, 5, 4);
        cells(s, 1, 1, 5, 2, r.chance(50) ? 2 : 4, 1);
        if (r.chance(50)) {
            s.line({2, 4}, {3, 6});
            s.line({4, 4}, {3, 6});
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
    families.push_back({"saw", 10, 34, saw});
    families.push_back({"letter", 6, 30, letter, 3});
    families.push_back({"signpost", 12, 32, signpost});
    families.push_back({"road sign", 10, 30, roadSign});
    families.push_back({"tulip", 10, 30, tulip});
    families.push_back({"cactus", 12, 32, cactus});
    families.push_back({"palm", 12, 32, palm});
    families.push_back({"leaf", 10, 30, leaf});
    families.push_back({"tree", 16, 36, tree});
    families.push_back({"face", 12, 34, face, 2});
    families.push_back({"robot", 14, 36, robot});
    families.push_back({"bear cub", 20, 40, bearFace});
    families.push_back({"fox face", 16, 36, foxFace});
    families.push_back({"pig face", 18, 38, pigFace});
    families.push_back({"owl face", 18, 38, owlFace});
    families.push_back({"cat face", 12, 32, catFace});
    families.push_back({"mask", 12, 30, mask});
}

}  // namespace strokewise::levels
