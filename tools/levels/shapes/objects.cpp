// Everyday things drawn in straight lines: flags, bow ties, envelopes, kites, arrows, fish,
// crowns, fir trees, sailboats, flowers, butterflies, gems, rockets, boxes, hearts and necklaces.
#include <algorithm>

#include "levels/shapes/families.h"

namespace strokewise::levels {

namespace {

Point mirrored(Point p) {
    return {-p.x, p.y};
}

// Draws a chain and its mirror image across the vertical axis.
void mirroredChain(Sketch& sketch, const std::vector<Point>& points, bool closed = false) {
    sketch.chain(points, closed);
    std::vector<Point> image;
    for (Point p : points) {
        image.push_back(mirrored(p));
    }
    sketch.chain(image, closed);
}

// A pole with a pennant or a banner: the first figures whose stroke must start at a given dot.
Design flag(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        Sketch sketch;
        int pole = 2 * r.between(4, 5);
        int kind = r.between(0, 3);
        sketch.line({0, 0}, {0, pole});
        if (kind == 0) {  // pennant
            sketch.chain({{0, pole}, {6, pole - 2}, {0, pole - 4}});
        } else if (kind == 1) {  // banner
            sketch.chain({{0, pole}, {6, pole}, {6, pole - 4}, {0, pole - 4}});
        } else if (kind == 2) {  // banner with a diagonal
            sketch.chain({{0, pole}, {6, pole}, {6, pole - 4}, {0, pole - 4}});
            sketch.line({0, pole}, {6, pole - 4});
        } else {  // swallowtail
            sketch.chain({{0, pole}, {6, pole}, {4, pole - 2}, {6, pole - 4}, {0, pole - 4}});
        }
        if (r.chance(40)) {
            sketch.line({-2, 0}, {2, 0});
        }
        Design design{sketch.finish()};
        return design;
    });
}

// Small everyday things for the first levels: a tent, an ice cream, a lollipop, a sign, a cup,
// a key.
Design littleThing(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        Sketch sketch;
        switch (r.between(0, 5)) {
            case 0:  // tent with its pole
                sketch.chain({{0, 0}, {8, 0}, {4, 7}}, true);
                sketch.line({4, 7}, {4, 0});
                if (r.chance(40)) {
                    sketch.chain({{2, 0}, {4, 4}, {6, 0}});
                }
                break;
            case 1:  // ice cream
                sketch.chain({{-3, 6}, {3, 6}, {0, -2}}, true);
                sketch.chain({{-3, 6}, {-3, 8}, {-1, 10}, {1, 10}, {3, 8}, {3, 6}});
                break;
            case 2:  // lollipop
                sketch.chain({{0, 4}, {3, 7}, {0, 10}, {-3, 7}}, true);
                sketch.line({0, 4}, {0, -2});
                if (r.chance(40)) {
                    sketch.line({-3, 7}, {3, 7});
                }
                break;
            case 3:  // sign on a post
                sketch.chain({{-4, 6}, {4, 6}, {4, 10}, {-4, 10}}, true);
                sketch.line({0, 6}, {0, 0});
                if (r.chance(40)) {
                    sketch.line({-2, 0}, {2, 0});
                }
                break;
            case 4:  // cup with a handle
                sketch.chain({{-3, 0}, {3, 0}, {3, 6}, {-3, 6}}, true);
                sketch.chain({{3, 5}, {5, 5}, {5, 2}, {3, 2}});
                if (r.chance(40)) {
                    sketch.line({-5, 0}, {5, 0});
                }
                break;
            default:  // key
                sketch.chain({{0, 8}, {2, 10}, {0, 12}, {-2, 10}}, true);
                sketch.line({0, 8}, {0, 0});
                sketch.chain({{0, 4}, {2, 4}, {2, 2}, {0, 2}});
                break;
        }
        Design design{sketch.finish()};
        return design;
    });
}

// Two triangles meeting at a point, perhaps with a bar across the top, wings on one or both sides,
// or both bars and wings: the combinations that keep at most two odd dots.
Design bowtie(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        Sketch sketch;
        int w = r.between(4, 5);
        int h = r.between(3, 4);
        mirroredChain(sketch, {{0, 0}, {w, h}, {w, -h}}, true);
        auto wing = [&](int side) {
            sketch.chain({{side * w, h}, {side * (w + 2), 0}, {side * w, -h}});
        };
        switch (r.between(0, 4)) {
            case 1:
                sketch.line({-w, h}, {w, h});
                break;
            case 2:
                wing(1);
                break;
            case 3:
                wing(1);
                sketch.line({-w, h}, {w, h});
                sketch.line({-w, -h}, {w, -h});
                break;
            case 4:
                wing(1);
                wing(-1);
                sketch.line({-w, h}, {w, h});
                sketch.line({-w, -h}, {w, -h});
                break;
            default:
                break;
        }
        Design design{sketch.finish()};
        design.mayTurn = true;
        design.mayFlip = true;
        return design;
    });
}

// A letter: the rectangle, its flap closed or open, and the folds.
Design envelope(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        int w = 8;
        int h = r.between(5, 6);
        Sketch sketch;
        sketch.chain({{0, 0}, {w, 0}, {w, h}, {0, h}}, true);
        bool open = r.chance(40);
        Point tip = open ? Point{w / 2, h + 3} : Point{w / 2, r.between(2, 3)};
        sketch.chain({{0, h}, tip, {w, h}});
        Point fold = open ? Point{w / 2, 3} : tip;
        if (r.chance(60)) {
            sketch.chain({{0, 0}, fold, {w, 0}});
        }
        if (open && r.chance(50)) {
            sketch.chain({{0, h}, fold, {w, h}});
        }
        if (r.chance(30)) {
            sketch.line(fold, {w / 2, 0});
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        return design;
    });
}

// A kite with its spars and a tail with bows.
Design kite(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        Point top{0, 6}, left{-5, 0}, right{5, 0}, bottom{0, -9};
        Sketch sketch;
        sketch.chain({top, right, bottom, left}, true);
        int spars = r.between(0, 3);
        if (spars & 1) {
            sketch.line(top, bottom);
        }
        if (spars & 2) {
            sketch.line(left, right);
        }
        if (spars == 3) {
            sketch.dot({0, 0});
        }
        int tail = r.between(0, 3);
        Point at = bottom;
        for (int i = 0; i < tail; ++i) {
            Point next{i % 2 == 0 ? 2 : 0, at.y - 4};
            sketch.line(at, next);
            at = next;
            if (r.chance(50)) {
                sketch.chain({at, {at.x - 3, at.y + 1}, {at.x - 3, at.y - 2}}, true);
                sketch.chain({at, {at.x + 3, at.y + 1}, {at.x + 3, at.y - 2}}, true);
            }
        }
        Design design{sketch.finish()};
        return design;
    });
}

// An arrow pointing up: head, shaft, perhaps the head's base, a centre line, rungs and a nock.
Design arrow(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        int length = 2 * r.between(6, 7);
        int barb = length - 5;
        Sketch sketch;
        sketch.chain({{2, 0}, {2, barb}, {4, barb}, {0, length}, {-4, barb}, {-2, barb}, {-2, 0}});
        if (r.chance(50)) {
            sketch.line({-4, barb}, {4, barb});
        }
        if (r.chance(30)) {
            sketch.line({0, length}, {0, 0});
        }
        int rungs = r.between(0, 2);
        for (int i = 1; i <= rungs; ++i) {
            int y = barb * i / (rungs + 1);
            sketch.line({-2, y}, {2, y});
        }
        if (r.chance(40)) {
            // A nock: the shaft's end notched in.
            sketch.chain({{-2, 0}, {0, 2}, {2, 0}});
        } else {
            sketch.line({-2, 0}, {2, 0});
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        design.mayTurn = true;
        return design;
    });
}

// A fish facing left: body, tail (plain or forked), maybe a mouth, gills, ribs and fins.
Design fish(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch sketch;
        bool mouth = r.chance(30);
        Point joint{10, 0};
        std::vector<Point> body;
        if (mouth) {
            body = {{0, 2}, {3, 4}, {7, 4}, joint, {7, -4}, {3, -4}, {0, -2}, {2, 0}};
        } else {
            body = {{0, 0}, {3, 4}, {7, 4}, joint, {7, -4}, {3, -4}};
        }
        sketch.chain(body, true);
        if (r.chance(50)) {
            sketch.chain({joint, {13, 4}, {13, -4}}, true);
        } else {
            sketch.chain({joint, {13, 4}, {12, 0}, {13, -4}}, true);
        }
        if (r.chance(40)) {
            sketch.line({3, 4}, {3, -4});
        }
        if (r.chance(35)) {
            sketch.line({5, 4}, {5, -4});
        }
        if (r.chance(40)) {
            sketch.chain({{3, 4}, {6, 6}, {7, 4}});
        }
        if (r.chance(30)) {
            sketch.chain({{5, -4}, {7, -6}, {7, -4}});
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A crown: the band, three to five points, jewels along the band, posts and balls on the tips.
Design crown(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        int points = r.between(3, 5);
        int width = points == 5 ? 16 : 12;
        int step = width / (points - 1);
        const int band = 3, valley = 7, tipHeight = 11;
        Sketch sketch;
        std::vector<Point> outline{{0, 0}, {width, 0}};
        for (int i = points - 1; i >= 0; --i) {
            outline.push_back({i * step, tipHeight});
            if (i > 0) {
                outline.push_back({i * step - step / 2, valley});
            }
        }
        sketch.chain(outline, true);
        if (r.chance(70)) {
            sketch.line({0, band}, {width, band});
            int jewels = r.between(0, 2);
            for (int j = 0; j < jewels; ++j) {
                int x = j == 0 ? width / 2 : (r.chance(50) ? width / 2 - 4 : width / 2 + 4);
                sketch.chain({{x - 2, band}, {x, band + 2}, {x + 2, band}, {x, band - 2}}, true);
            }
        }
        if (r.chance(30)) {
            for (int i = 1; i < points; ++i) {
                sketch.line({i * step - step / 2, valley}, {i * step - step / 2, 0});
            }
        }
        if (points == 3 && r.chance(50)) {
            for (int i = 0; i < points; ++i) {
                Point tip{i * step, tipHeight};
                sketch.chain({tip, {tip.x - 2, tip.y + 3}, {tip.x + 2, tip.y + 3}}, true);
            }
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A fir tree of stacked tiers on a trunk, maybe with tier lines and a star on top.
Design firTree(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        int tiers = r.between(2, 4);
        int top = 4 * tiers + 1;
        Sketch sketch;
        std::vector<Point> side{{0, top}};
        for (int i = 1; i <= tiers; ++i) {
            int y = top - 4 * i;
            side.push_back({i + 2, y});
            if (i < tiers) {
                side.push_back({i, y});
            }
        }
        mirroredChain(sketch, side);
        int base = top - 4 * tiers;
        sketch.line({-(tiers + 2), base}, {tiers + 2, base});
        if (r.chance(40)) {
            for (int i = 1; i < tiers; ++i) {
                sketch.line({-i, top - 4 * i}, {i, top - 4 * i});
            }
        }
        if (r.chance(70)) {
            sketch.chain({{-1, base}, {-1, base - 2}, {1, base - 2}, {1, base}});
        }
        if (r.chance(40)) {
            sketch.chain({{0, top}, {-1, top + 2}, {0, top + 4}, {1, top + 2}}, true);
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A sailboat: hull, mast, mainsail (maybe with battens), jib, flag and keel. Points on the mast
// stay two units apart so the dots do not crowd.
Design sailboat(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch sketch;
        sketch.chain({{0, 4}, {12, 4}, {9, 0}, {3, 0}}, true);
        bool flag = r.chance(50);
        int mastTop = flag ? 20 : 18;
        sketch.line({6, 4}, {6, mastTop});
        // Mainsail: its leech runs through the whole points (8, 14), (9, 12), (10, 10), ...
        sketch.chain({{6, 18}, {12, 6}, {6, 6}});
        if (r.chance(50)) {
            sketch.line({6, 12}, {9, 12});
            if (r.chance(50)) {
                sketch.line({6, 8}, {11, 8});
            }
        }
        int jib = r.between(0, 2);
        if (jib == 1) {
            sketch.line({6, 16}, {0, 4});
        } else if (jib == 2) {
            sketch.chain({{6, 16}, {1, 6}, {6, 6}});
        }
        if (flag) {
            sketch.chain({{6, 20}, {9, 19}, {6, 18}});
        }
        if (r.chance(40)) {
            sketch.chain({{5, 0}, {6, -2}, {7, 0}});
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A flower: petals round a hub, and perhaps a stem with leaves.
Design flower(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        bool stem = r.chance(65);
        int petals = stem ? r.between(4, 7) : r.between(5, 8);
        bool kitePetals = r.chance(50);
        double start = 0.25 + (petals % 2 == 0 ? 0.5 / petals : 0.0);
        double half = 0.25 / petals;
        Sketch sketch;
        for (int i = 0; i < petals; ++i) {
            double at = start + static_cast<double>(i) / petals;
            auto side1 = ring(1, 5, 5, at - half)[0];
            auto side2 = ring(1, 5, 5, at + half)[0];
            if (kitePetals) {
                auto tip = ring(1, 8, 8, at)[0];
                sketch.chain({{0, 0}, side1, tip, side2}, true);
            } else {
                sketch.chain({{0, 0}, side1, side2}, true);
            }
        }
        if (stem) {
            int low = -11;
            sketch.line({0, 0}, {0, low});
            int leaves = r.between(0, 2);
            for (int i = 0; i < leaves; ++i) {
                int y = low + 3 + 3 * i;
                int dx = i % 2 == 0 ? 4 : -4;
                sketch.chain({{0, y}, {dx, y + 3}, {dx, y + 1}}, true);
            }
            if (r.chance(40)) {
                sketch.chain({{-3, low}, {3, low}, {2, low - 3}, {-2, low - 3}}, true);
            }
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A butterfly: body, two pairs of wings, veins and antennae.
Design butterfly(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        Sketch sketch;
        sketch.line({0, -6}, {0, 6});
        mirroredChain(sketch, {{0, 3}, {5, 8}, {8, 4}, {0, 0}});
        mirroredChain(sketch, {{0, 0}, {6, -2}, {4, -6}, {0, -3}});
        if (r.chance(50)) {
            mirroredChain(sketch, {{0, 0}, {5, 8}});
        }
        int antennae = r.between(0, 2);
        if (antennae == 1) {
            mirroredChain(sketch, {{0, 6}, {2, 9}});
        } else if (antennae == 2) {
            mirroredChain(sketch, {{0, 6}, {2, 9}, {3, 8}, {0, 6}});
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A cut gem: table, girdle and pavilion, and in the full cut the crown's zigzag with its verticals
// and two pavilion lines. Only those two cuts leave at most two odd dots.
Design gem(Random& random, int target) {
    return closestTo(target, random, 4, [](Random& r) {
        Sketch sketch;
        const int edge = 8;
        const int girdle = 6;
        Point culet{0, -5};
        Point tableLeft{-3, 9}, tableRight{3, 9};
        sketch.chain({tableLeft, tableRight, {edge, girdle}, culet, {-edge, girdle}}, true);
        sketch.line({-edge, girdle}, {edge, girdle});
        if (r.chance(60)) {
            sketch.chain({tableLeft, {0, girdle}, tableRight});
            mirroredChain(sketch, {tableLeft, {-3, girdle}, culet});
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A rocket: body and nose cone, fins hung at the bottom corners, flames where the base opens,
// and a band with a round window. Each extra keeps the dots' parity, or pairs it up.
Design rocket(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        Sketch sketch;
        const int height = 12;
        bool flames = r.chance(50);
        if (flames) {
            sketch.chain({{-1, 0}, {-4, 0}, {-4, height}});
            sketch.chain({{1, 0}, {4, 0}, {4, height}});
            sketch.chain({{-1, 0}, {0, -3}, {1, 0}});
        } else {
            sketch.chain({{-4, height}, {-4, 0}, {4, 0}, {4, height}});
        }
        sketch.chain({{-4, height}, {0, height + 6}, {4, height}});
        if (r.chance(70)) {
            mirroredChain(sketch, {{4, 0}, {7, -3}, {4, -3}}, true);
        }
        if (r.chance(50)) {
            int y = height - 4;
            sketch.line({-4, y}, {4, y});
            if (r.chance(60)) {
                sketch.chain({{-2, y}, {0, y + 2}, {2, y}, {0, y - 2}}, true);
            }
        }
        if (r.chance(30)) {
            sketch.line({-4, height}, {4, height});
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A box drawn in oblique view, perhaps with hidden edges or a face's diagonals.
Design box(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        Sketch sketch;
        int s = 6;
        Point d{3, 3};
        std::vector<Point> front{{0, 0}, {s, 0}, {s, s}, {0, s}};
        std::vector<Point> back;
        for (Point p : front) {
            back.push_back({p.x + d.x, p.y + d.y});
        }
        sketch.chain(front, true);
        bool hidden = r.chance(50);
        for (std::size_t i = 0; i < 4; ++i) {
            if (i == 0 && !hidden) {
                continue;
            }
            sketch.line(front[i], back[i]);
        }
        sketch.chain({back[1], back[2], back[3]});
        if (hidden) {
            sketch.chain({back[3], back[0], back[1]});
        }
        int face = r.between(0, 2);
        if (face == 1) {
            sketch.line(front[0], front[2]);
            sketch.line(front[1], front[3]);
        } else if (face == 2) {
            sketch.line(front[3], back[2]);
            sketch.line(front[2], back[3]);
        }
        Design design{sketch.finish()};
        design.mend = Mend::RemovingOnly;
        return design;
    });
}

// A heart outline, perhaps split down the middle and across.
Design heart(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        Sketch sketch;
        std::vector<Point> right{{0, 0}, {6, 6}, {7, 9}, {6, 12}, {3, 13}, {0, 10}};
        mirroredChain(sketch, right);
        if (r.chance(60)) {
            sketch.line({0, 10}, {0, 0});
        }
        if (r.chance(50)) {
            sketch.line({-6, 6}, {6, 6});
        }
        if (r.chance(40)) {
            mirroredChain(sketch, {{0, 10}, {7, 9}});
        }
        Design design{sketch.finish()};
        return design;
    });
}

// A globe in wire: a round outline through the whole points of a circle of radius 10, rings of
// latitude (front arcs dipping below, back arcs rising above), meridians through the front arcs,
// and perhaps an axis on a stand. With both arcs of every ring and meridians in pairs every dot is
// even.
Design globe(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        // Latitudes at heights whose circle points are whole: (8, 6), (10, 0), (8, -6).
        const std::vector<std::vector<int>> choices = {{0}, {6, -6}, {6, 0, -6}};
        const auto& latitudes = choices[static_cast<std::size_t>(r.between(0, 2))];
        auto halfWidth = [](int y) { return y == 0 ? 10 : 8; };
        Point north{0, 10}, south{0, -10};
        bool backs = r.chance(75);
        bool meridians = r.chance(60);
        bool axis = !meridians && r.chance(50);
        Sketch sketch;
        mirroredChain(sketch, {north, {6, 8}, {8, 6}, {10, 0}, {8, -6}, {6, -8}, south});
        std::vector<Point> inner{north};
        for (int y : latitudes) {
            int half = halfWidth(y);
            // The equator's front arc dips further, so its arcs leave the outline well apart.
            int dip = y == 0 ? 2 : 1;
            inner.push_back({half / 2, y - dip});
            sketch.chain({{-half, y}, {-half / 2, y - dip}, {half / 2, y - dip}, {half, y}});
            // The back arc bends at the middle only, clear of the meridians in front.
            if (backs) {
                sketch.chain({{half, y}, {0, y + 1}, {-half, y}});
            }
            if (axis) {
                sketch.dot({0, y - dip});
            }
        }
        inner.push_back(south);
        if (meridians) {
            mirroredChain(sketch, inner);
        }
        if (axis) {
            sketch.line(north, south);
            if (r.chance(50)) {
                sketch.chain({south, {0, -13}});
                sketch.line({-5, -13}, {5, -13});
            }
        }
        Design design{sketch.finish()};
        return design;
    });
}

// Diamonds in a ring, each touching its neighbours at a corner, maybe with a hub.
Design necklace(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        int beads = r.between(6, 9);
        double radius = 12;
        int depth = r.between(3, 4);
        auto joints = ring(beads, radius, radius, 0.25 + 0.5 / beads);
        auto outer = ring(beads, radius + depth, radius + depth, 0.25);
        auto inner = ring(beads, radius - depth, radius - depth, 0.25);
        Sketch sketch;
        for (int i = 0; i < beads; ++i) {
            auto at = static_cast<std::size_t>(i);
            auto before = static_cast<std::size_t>((i + beads - 1) % beads);
            sketch.chain({joints[before], outer[at], joints[at], inner[at]}, true);
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        return design;
    });
}

}  // namespace

void addObjectFamilies(std::vector<Family>& families) {
    families.push_back({"flag", 4, 6, flag, 2});
    families.push_back({"little things", 5, 9, littleThing, 2});
    families.push_back({"bow tie", 6, 12, bowtie});
    families.push_back({"envelope", 6, 10, envelope, 3});
    families.push_back({"kite", 4, 26, kite});
    families.push_back({"arrow", 7, 11, arrow, 3});
    families.push_back({"fish", 9, 17, fish, 3});
    families.push_back({"crown", 10, 29, crown, 2});
    families.push_back({"fir tree", 8, 24, firTree, 2});
    families.push_back({"sailboat", 9, 15, sailboat, 3});
    families.push_back({"flower", 13, 32, flower});
    families.push_back({"butterfly", 16, 22, butterfly, 2});
    families.push_back({"gem", 6, 15, gem, 2});
    families.push_back({"rocket", 6, 23, rocket, 2});
    families.push_back({"box", 9, 15, box, 2});
    families.push_back({"heart", 10, 12, heart, 2});
    families.push_back({"necklace", 24, 36, necklace});
    families.push_back({"globe", 15, 28, globe, 3});
}

}  // namespace strokewise::levels
