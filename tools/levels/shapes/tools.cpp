// The workshop and the garden shed: spanners, paint brushes and rollers, padlocks, mallets, keys,
// toolboxes, garden forks, pliers and a workbench. Each is drawn on squares a finger's gap across,
// at most seven wide and ten high, with every bar straight, across, up or at 45 degrees. A picture
// is never mended by a stray bar: its details (ribs, bands, teeth, a hole) are chosen together so
// that the whole is one stroke as drawn.
#include <algorithm>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "levels/shapes/drawing.h"

namespace strokewise::levels {

namespace {

using drawing::box;
using drawing::mirroredChain;

// A detail of a picture: a few bars that belong together (a band, a pair of teeth).
using Detail = std::function<void(Sketch&)>;

// Which dots a sketch leaves odd, as bits of `dots` (new dots are added to it), and its bars.
struct Parity {
    std::bitset<128> odd;
    int bars = 0;
};

Parity parityOf(const Sketch& sketch, std::vector<Point>& dots) {
    const Figure figure = sketch.finish();
    const std::vector<int> degrees = figure.degrees();
    Parity parity;
    parity.bars = figure.linkCount();
    for (std::size_t i = 0; i < figure.points.size(); ++i) {
        if (degrees[i] % 2 == 0) {
            continue;
        }
        auto at = std::find(dots.begin(), dots.end(), figure.points[i]);
        if (at == dots.end()) {
            at = dots.insert(dots.end(), figure.points[i]);
        }
        parity.odd.set(static_cast<std::size_t>(at - dots.begin()));
    }
    return parity;
}

// The outline with the set of its details that leaves one stroke: at most two odd dots. Each
// detail turns the dots it ends on odd or even again, whatever else is drawn (a bar ending on
// another bar splits it, which adds two), so the sets can be weighed without drawing them. Of
// the sets that leave one stroke, one of those nearest the wanted number of bars (each detail's
// bars counted as drawn alone, near enough to choose by) is drawn. A picture on the squares has
// at most 8 x 11 dots, well inside the bits kept for them.
Design withDetails(const Sketch& outline, const std::vector<Detail>& details, Random& r,
                   std::string_view title, int target) {
    std::vector<Point> dots;
    const Parity base = parityOf(outline, dots);
    std::vector<Parity> parts;
    for (const Detail& detail : details) {
        Sketch alone;
        detail(alone);
        parts.push_back(parityOf(alone, dots));
    }
    // Every set of the first 14 details (no picture has more), walked in Gray-code order so each
    // step adds or takes away one.
    const std::size_t count = std::min<std::size_t>(details.size(), 14);
    std::vector<std::uint32_t> nearest;
    int bestMiss = 1 << 20;
    std::bitset<128> odd = base.odd;
    int bars = base.bars;
    std::uint32_t set = 0;
    for (std::uint32_t step = 0; step < (1u << count); ++step) {
        if (step > 0) {
            const auto flip = static_cast<std::size_t>(std::countr_zero(step));
            set ^= 1u << flip;
            odd ^= parts[flip].odd;
            bars += (set >> flip & 1u) ? parts[flip].bars : -parts[flip].bars;
        }
        if (odd.count() > 2) {
            continue;
        }
        const int miss = std::abs(bars - target);
        if (miss < bestMiss - 3) {
            nearest.clear();
            bestMiss = miss;
        }
        if (miss <= bestMiss + 3) {
            nearest.push_back(set);
        }
    }
    // A detail that touches nothing drawn (a hole without the bars that hold it) leaves the
    // figure in pieces: such sets are passed over.
    r.shuffle(nearest);
    Figure figure = outline.finish();
    for (std::size_t tried = 0; tried < std::min<std::size_t>(nearest.size(), 24); ++tried) {
        Sketch s = outline;
        for (std::size_t i = 0; i < count; ++i) {
            if (nearest[tried] >> i & 1u) {
                details[i](s);
            }
        }
        Figure drawn = s.finish();
        if (drawn.connected()) {
            figure = std::move(drawn);
            break;
        }
    }
    Design design{std::move(figure)};
    design.title = title;
    design.mend = Mend::Never;
    return design;
}

Detail bar(Point a, Point b) {
    return [a, b](Sketch& s) { s.line(a, b); };
}

Detail path(std::vector<Point> points, bool closed = false) {
    return [points = std::move(points), closed](Sketch& s) { s.chain(points, closed); };
}

// A diamond round (x, y), its corners `reach` squares out: where it touches a bar it splits it,
// so it never leaves a dot odd.
Detail diamond(int x, int y, int reach = 1) {
    return [x, y, reach](Sketch& s) {
        s.chain({{x, y - reach}, {x + reach, y}, {x, y + reach}, {x - reach, y}}, true);
    };
}

// Both diagonals of the square from (x0, y0) to (x1, y1), meeting at a dot in its middle.
Detail crossed(int x0, int y0, int x1, int y1) {
    return [=](Sketch& s) {
        s.dot({(x0 + x1) / 2, (y0 + y1) / 2});
        s.line({x0, y0}, {x1, y1});
        s.line({x1, y0}, {x0, y1});
    };
}

// The two bars given, drawn together (a pair that matches left and right).
Detail pair(Point a, Point b, Point c, Point d) {
    return [=](Sketch& s) {
        s.line(a, b);
        s.line(c, d);
    };
}

// A spanner on a thin shaft that may carry a grip: an open jaw at the top, and at the bottom
// another or a ring with a hole.
Design spanner(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const bool ring = r.chance(50);
        const int low = ring ? 4 : r.between(2, 3);  // the top of the lower end
        s.chain({{3, 7},
                 {2, 7},
                 {0, 9},
                 {0, 10},
                 {2, 10},
                 {2, 8},
                 {4, 8},
                 {4, 10},
                 {6, 10},
                 {6, 9},
                 {4, 7}},
                true);
        std::vector<Detail> details = {
            pair({0, 9}, {2, 9}, {4, 9}, {6, 9}),
            pair({2, 7}, {2, 8}, {4, 7}, {4, 8}),
            bar({3, 7}, {3, 8}),
        };
        if (ring) {
            s.chain({{3, 4}, {1, 4}, {0, 3}, {0, 1}, {1, 0}, {5, 0}, {6, 1}, {6, 3}, {5, 4}}, true);
            details.push_back(diamond(3, 2));  // the hole, touching the ring's top and bottom
            details.push_back(pair({0, 2}, {2, 2}, {4, 2}, {6, 2}));
            details.push_back(pair({1, 4}, {1, 0}, {5, 4}, {5, 0}));
        } else {
            s.chain({{3, low},
                     {2, low},
                     {0, low - 2},
                     {0, 0},
                     {2, 0},
                     {2, low - 1},
                     {4, low - 1},
                     {4, 0},
                     {6, 0},
                     {6, low - 2},
                     {4, low}},
                    true);
            details.push_back(bar({3, low}, {3, low - 1}));
            details.push_back(pair({2, low}, {2, low - 1}, {4, low}, {4, low - 1}));
        }
        s.line({3, low}, {3, 7});
        details.push_back(diamond(3, (low + 7) / 2));  // a grip on the shaft
        return withDetails(s, details, r, "spanner", target);
    });
}

// A paint brush: a block of bristles in a banded metal ferrule, and a handle with a rounded end
// tapering into it.
Design paintBrush(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int b = r.between(3, 4);  // how long the bristles are
        box(s, 0, 0, 6, b + 2);
        s.chain({{3, b + 2}, {2, b + 3}, {2, 9}, {3, 10}, {4, 9}, {4, b + 3}}, true);
        std::vector<Detail> details = {
            bar({0, b}, {6, b}),
            bar({0, 2}, {6, 2}),
            bar({2, 0}, {2, b}),
            bar({4, 0}, {4, b}),
            pair({1, 0}, {1, b}, {5, 0}, {5, b}),
            [b](Sketch& sk) {  // a ferrule stamped with a pattern
                sk.chain({{1, b + 1},
                          {2, b},
                          {3, b + 1},
                          {4, b},
                          {5, b + 1},
                          {4, b + 2},
                          {3, b + 1},
                          {2, b + 2}},
                         true);
            },
            bar({3, b}, {3, b + 2}),
            bar({2, 8}, {4, 8}),
            bar({2, b + 3}, {4, b + 3}),
            bar({3, b + 3}, {3, 10}),
        };
        return withDetails(s, details, r, "paint brush", target);
    });
}

// A paint roller: a striped roller on a cranked frame, and a knurled grip below it.
Design paintRoller(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        box(s, 0, 6, 6, 10);
        // The frame leaves the roller's end, bends down and back, and holds the grip.
        s.chain({{6, 8}, {7, 8}, {7, 5}, {3, 5}, {3, 4}});
        box(s, 2, 0, 4, 4);
        std::vector<Detail> details;
        for (int x = 1; x <= 5; ++x) {
            details.push_back(bar({x, 6}, {x, 10}));
        }
        details.push_back(bar({0, 8}, {6, 8}));
        details.push_back(diamond(3, 8, 2));
        details.push_back(diamond(3, 1));
        details.push_back(diamond(3, 3));
        details.push_back(bar({2, 2}, {4, 2}));
        details.push_back(bar({3, 0}, {3, 4}));
        details.push_back(bar({6, 6}, {7, 5}));
        return withDetails(s, details, r, "paint roller", target);
    });
}

// A padlock: a body with a keyhole under a thick shackle whose legs run down into it.
Design padlock(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int top = r.between(4, 5);  // the top of the body, where the shackle goes in
        box(s, 0, 0, 6, top);
        s.chain({{1, top}, {1, top + 3}, {2, top + 4}, {4, top + 4}, {5, top + 3}, {5, top}});
        std::vector<Detail> details = {
            path({{2, top}, {2, top + 2}, {4, top + 2}, {4, top}}),
            diamond(3, top - 1),  // the keyhole: a round top hanging from the body's top...
            diamond(3, top - 3),  // ...and its slot
            pair({1, top}, {1, 0}, {5, top}, {5, 0}),
            pair({2, top}, {2, 0}, {4, top}, {4, 0}),
            bar({0, 1}, {6, 1}),
            pair({1, top + 2}, {2, top + 2}, {4, top + 2}, {5, top + 2}),
            bar({1, top + 3}, {5, top + 3}),
        };
        return withDetails(s, details, r, "padlock", target);
    });
}

// A mallet: a wide head with banded striking faces on a handle, two-railed and braced, or a
// thin one with a knob at its end.
Design mallet(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int top = r.between(9, 10);  // the head's top: a deep head or a slimmer one
        const bool thin = r.chance(50);
        box(s, 0, 6, 6, top);
        std::vector<Detail> details = {
            bar({2, 6}, {2, top}),
            bar({4, 6}, {4, top}),
            crossed(0, 6, 2, 8),
            crossed(4, 6, 6, 8),
        };
        if (thin) {
            s.line({3, 6}, {3, 2});
            s.chain({{3, 0}, {4, 1}, {3, 2}, {2, 1}}, true);
            details.push_back(bar({3, 6}, {3, top}));
            details.push_back(bar({2, 1}, {4, 1}));
        } else {
            s.chain({{2, 6}, {2, 0}, {4, 0}, {4, 6}});
            details.push_back(bar({2, 2}, {4, 2}));
            details.push_back(bar({2, 4}, {4, 4}));
            details.push_back(crossed(2, 0, 4, 2));
            details.push_back(crossed(2, 2, 4, 4));
            details.push_back(crossed(2, 4, 4, 6));
        }
        if (top == 10) {
            details.push_back(bar({0, 8}, {6, 8}));
            details.push_back(crossed(0, 8, 2, 10));
            details.push_back(crossed(4, 8, 6, 10));
        }
        return withDetails(s, details, r, "mallet", target);
    });
}

// A key standing on its bit: a ring bow with a hole, a thin shank and a bit with wards, the
// same on the left as on the right.
Design key(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int bow = r.between(5, 6);    // where the bow begins
        const int bit = r.between(2, 3);    // the top of the bit
        const bool pointed = r.chance(40);  // a bow with a pointed top, or a round one
        if (pointed) {
            mirroredChain(s, {{0, 10}, {-2, 8}, {-2, bow + 1}, {-1, bow}, {0, bow}});
        } else {
            mirroredChain(s, {{0, 10}, {-1, 10}, {-2, 9}, {-2, bow + 1}, {-1, bow}, {0, bow}});
        }
        box(s, -2, 0, 2, bit);
        s.line({0, bit}, {0, bow});
        std::vector<Detail> details;
        const int hole = bow + 1;
        // The hole in the bow, hung from the bow's foot, perhaps crossed: a square in a round
        // bow, a diamond in a pointed one.
        if (pointed) {
            details.push_back(diamond(0, hole + 1));
            details.push_back(bar({-2, hole + 1}, {2, hole + 1}));
        } else {
            details.push_back([bow, hole](Sketch& sk) {
                box(sk, -1, hole, 1, hole + 2);
                sk.line({-1, hole}, {-1, bow});
                sk.line({1, hole}, {1, bow});
            });
            details.push_back(crossed(-1, hole, 1, hole + 2));
        }
        details.push_back(pair({-2, hole}, {-1, hole}, {1, hole}, {2, hole}));
        details.push_back(bar({0, bow}, {0, 10}));
        // The wards: a pair of diamonds in the bit, and the bit's middle.
        details.push_back([bit](Sketch& sk) {
            sk.chain({{-1, 0}, {0, bit / 2 + bit % 2}, {-1, bit}, {-2, bit / 2 + bit % 2}}, true);
            sk.chain({{1, 0}, {2, bit / 2 + bit % 2}, {1, bit}, {0, bit / 2 + bit % 2}}, true);
        });
        details.push_back(bar({0, 0}, {0, bit}));
        details.push_back(bar({-2, 1}, {2, 1}));
        Design design = withDetails(s, details, r, "key", target);
        design.mayMirror = false;
        return design;
    });
}

// A toolbox: a chest with its carrying handle rising from the lid, a latch and a drawer.
Design toolbox(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int top = r.between(5, 6);
        s.chain(
            {{2, top}, {0, top}, {0, 0}, {6, 0}, {6, top}, {4, top}, {4, top + 2}, {2, top + 2}},
            true);
        std::vector<Detail> details = {
            bar({2, top}, {4, top}),
            bar({0, top - 1}, {6, top - 1}),
            diamond(3, top - 1),  // the latch, across the lid's edge
            bar({0, 2}, {6, 2}),
            diamond(3, 1),  // the drawer's pull
            bar({2, top + 1}, {4, top + 1}),
            crossed(0, 0, 2, 2),
            crossed(4, 0, 6, 2),
            pair({2, 0}, {2, 2}, {4, 0}, {4, 2}),
            // Compartments inside, between the drawer and the lid.
            pair({2, 2}, {2, top - 1}, {4, 2}, {4, top - 1}),
            pair({1, top - 1}, {1, top}, {5, top - 1}, {5, top}),
        };
        return withDetails(s, details, r, "toolbox", target);
    });
}

// A garden fork: three pointed tines side by side on a cross bar, a shaft and a D-shaped grip.
Design gardenFork(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int head = r.between(5, 6);  // the cross bar the tines stand on
        s.line({0, head}, {6, head});
        for (int x : {0, 2, 4}) {  // each tine shares its feet with the next
            s.chain({{x, head}, {x, 9}, {x + 1, 10}, {x + 2, 9}, {x + 2, head}});
        }
        s.chain({{2, head}, {2, 2}, {1, 1}, {1, 0}, {5, 0}, {5, 1}, {4, 2}, {4, head}});
        std::vector<Detail> details = {
            bar({2, 2}, {4, 2}),
            bar({1, 1}, {5, 1}),
            pair({1, head}, {1, 10}, {5, head}, {5, 10}),
            bar({3, head}, {3, 10}),
            crossed(2, head - 2, 4, head),
            bar({2, head - 2}, {4, head - 2}),
            bar({3, 0}, {3, 1}),
            diamond(3, 3),
            diamond(1, head + 2),
            diamond(5, head + 2),
        };
        return withDetails(s, details, r, "garden fork", target);
    });
}

// Pliers: pointed jaws above a pivot, two handles spreading from it with grips.
Design pliers(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int pivot = r.between(5, 6);  // the bottom of the jaws, where the handles leave
        s.chain({{2, pivot}, {2, 9}, {3, 10}, {4, 9}, {4, pivot}}, true);
        const int bend = pivot - 2;
        // Each handle: an outer rail from the pivot's corner, an inner one to its middle.
        mirroredChain(s, {{2, pivot}, {0, bend}, {0, 0}, {1, 0}, {1, bend}, {3, pivot}}, false, 3);
        std::vector<Detail> details = {
            diamond(3, pivot + 2),
            bar({3, pivot + 3}, {3, 10}),
            bar({2, pivot + 2}, {4, pivot + 2}),
            pair({0, 1}, {1, 1}, {5, 1}, {6, 1}),
            pair({0, 2}, {1, 2}, {5, 2}, {6, 2}),
            pair({0, bend}, {1, bend}, {5, bend}, {6, bend}),
            bar({3, pivot}, {3, pivot + 1}),
        };
        return withDetails(s, details, r, "pliers", target);
    });
}

// A workbench: a thick top on two legs, a shelf and a cross brace between them, and a vice on
// its screw at one end of the top.
Design workbench(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int top = r.between(7, 8);  // the bench top, one or two squares thick
        s.chain({{0, top}, {6, top}, {6, 0}, {5, 0}, {5, 6}, {1, 6}, {1, 0}, {0, 0}}, true);
        // The vice stands on its screw.
        s.line({1, top}, {1, top + 1});
        s.chain({{0, top + 1}, {2, top + 1}, {2, top + 2}, {0, top + 2}}, true);
        std::vector<Detail> details = {
            bar({1, 2}, {5, 2}),
            [](Sketch& sk) {  // a brace from corner to corner, crossing at a dot
                sk.dot({3, 4});
                sk.line({1, 2}, {5, 6});
                sk.line({5, 2}, {1, 6});
            },
            pair({0, 6}, {1, 6}, {5, 6}, {6, 6}),
            bar({1, top + 1}, {1, top + 2}),
            bar({3, 6}, {3, top}),
        };
        if (top == 8) {
            details.push_back(bar({0, 7}, {6, 7}));
            details.push_back(diamond(3, 7));
        }
        return withDetails(s, details, r, "workbench", target);
    });
}

// A ladder: two rails closed by a rung at each end, rungs between them, and brackets bolted on
// the rails' outsides that hold each pair of rungs.
Design ladder(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int right = r.between(4, 5);  // the right rail: a narrow ladder or a wide one
        const int top = r.between(9, 10);
        box(s, 1, 0, right, top);
        std::vector<Detail> details;
        for (int y = 2; y < top - 1; y += 2) {
            details.push_back(bar({1, y}, {right, y}));
        }
        for (int y = 2; y + 2 < top - 1; y += 2) {
            details.push_back([y, right](Sketch& sk) {
                sk.chain({{1, y}, {0, y + 1}, {1, y + 2}});
                sk.chain({{right, y}, {right + 1, y + 1}, {right, y + 2}});
            });
        }
        return withDetails(s, details, r, "ladder", target);
    });
}

// An axe: a bearded blade flaring from the handle's top, a square poll behind it, and a handle
// with a banded grip.
Design axe(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int top = r.between(9, 10);  // the handle's top
        const int h = top - 2;             // the head's top where it meets the handle
        box(s, 1, 0, 2, top);
        std::vector<Detail> details;
        if (r.chance(50)) {
            details.push_back(bar({5, h - 3}, {5, h + 2}));  // the blade's ground edge
            details.push_back(diamond(5, h - 1));
            s.chain({{2, h},
                     {3, h},
                     {5, h + 2},
                     {6, h + 2},
                     {6, h - 3},
                     {5, h - 3},
                     {3, h - 1},
                     {2, h - 1}});
        } else {
            details.push_back(bar({4, h - 2}, {4, h + 1}));
            s.chain({{2, h},
                     {3, h},
                     {4, h + 1},
                     {5, h + 1},
                     {5, h - 2},
                     {4, h - 2},
                     {3, h - 1},
                     {2, h - 1}});
        }
        s.chain({{1, h}, {0, h}, {0, h - 1}, {1, h - 1}});
        details.push_back(bar({1, h}, {2, h}));
        details.push_back(bar({1, h - 1}, {2, h - 1}));
        details.push_back(bar({3, h - 1}, {3, h}));
        details.push_back(pair({1, 1}, {2, 1}, {1, 2}, {2, 2}));
        details.push_back(pair({1, 3}, {2, 3}, {1, 4}, {2, 4}));
        details.push_back(bar({1, 5}, {2, 5}));
        return withDetails(s, details, r, "axe", target);
    });
}

// A claw hammer: a head with a striking face on one side and a claw curling down on the other,
// on a handle with a knurled grip.
Design hammer(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int b = r.between(6, 8);  // the head's foot, where the handle goes in
        s.chain(
            {{0, b}, {0, b + 2}, {5, b + 2}, {6, b + 1}, {6, b}, {5, b + 1}, {4, b + 1}, {4, b}},
            true);
        s.chain({{1, b}, {1, 0}, {3, 0}, {3, b}});
        std::vector<Detail> details = {
            pair({1, b}, {1, b + 2}, {3, b}, {3, b + 2}),
            bar({2, b}, {2, b + 2}),
            bar({4, b + 1}, {4, b + 2}),
            diamond(2, b + 1),  // the eye the handle is wedged in
            diamond(2, 1),
            diamond(2, 3),
            bar({1, b - 1}, {3, b - 1}),
        };
        if (b >= 7) {
            details.push_back(diamond(2, 5));
        }
        return withDetails(s, details, r, "hammer", target);
    });
}

// A spade: a broad blade with a tread along its top, a shaft running down into a socket, and
// a D-shaped grip.
Design spade(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int t = r.between(4, 5);  // the blade's top
        if (r.chance(50)) {
            s.chain({{0, t}, {0, 2}, {2, 0}, {4, 0}, {6, 2}, {6, t}}, true);
        } else {
            s.chain({{0, t}, {0, 1}, {1, 0}, {5, 0}, {6, 1}, {6, t}}, true);
        }
        s.chain({{2, t}, {2, 8}, {1, 9}, {1, 10}, {5, 10}, {5, 9}, {4, 8}, {4, t}});
        std::vector<Detail> details = {
            path({{2, t}, {2, 2}, {4, 2}, {4, t}}),  // the socket
            bar({2, 8}, {4, 8}),
            bar({1, 9}, {5, 9}),
            [t](Sketch& sk) {  // the tread, with dots where the socket would cross it
                sk.dot({2, t - 1});
                sk.dot({4, t - 1});
                sk.line({0, t - 1}, {6, t - 1});
            },
            bar({3, 0}, {3, 2}),
            diamond(3, t + 1),  // grips bound round the shaft
            diamond(3, t + 3),
            bar({2, 7}, {4, 7}),
            pair({0, t}, {2, t + 2}, {6, t}, {4, t + 2}),  // shoulders up to the shaft
        };
        return withDetails(s, details, r, "spade", target);
    });
}

}  // namespace

void addToolFamilies(std::vector<Family>& families) {
    families.push_back({"spanner", 18, 32, spanner});
    families.push_back({"paint brush", 18, 34, paintBrush});
    families.push_back({"paint roller", 16, 32, paintRoller});
    families.push_back({"padlock", 18, 28, padlock});
    families.push_back({"mallet", 18, 30, mallet});
    families.push_back({"key", 16, 34, key});
    families.push_back({"toolbox", 16, 32, toolbox});
    families.push_back({"garden fork", 18, 32, gardenFork});
    families.push_back({"pliers", 14, 28, pliers});
    families.push_back({"workbench", 12, 28, workbench});
    families.push_back({"ladder", 14, 30, ladder});
    families.push_back({"axe", 14, 28, axe});
    families.push_back({"hammer", 14, 28, hammer});
    families.push_back({"spade", 14, 30, spade});
}

}  // namespace strokewise::levels
