// The workshop and the garden shed: spanners, paint brushes and rollers, buckets, padlocks,
// mallets, keys and toolboxes. Each is drawn on squares a finger's gap across, at most seven wide
// and ten high, with every bar straight, across, up or at 45 degrees. A picture is never mended
// by a stray bar: its details (ribs, bands, teeth, a hole) are chosen together so that the whole
// is one stroke as drawn.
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
// the sets that leave one stroke, one of those nearest the wanted number of bars is drawn.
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
    // Every set of details, walked in Gray-code order so each step adds or takes away one.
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
        if (miss < bestMiss - 1) {
            nearest.clear();
            bestMiss = miss;
        }
        if (miss <= bestMiss + 1) {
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

// A spanner with an open jaw at each end and a braced handle between them.
Design spanner(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        s.chain(
            {{2, 7}, {0, 9}, {0, 10}, {2, 10}, {2, 8}, {4, 8}, {4, 10}, {6, 10}, {6, 9}, {4, 7},
             {4, 3}, {6, 1}, {6, 0},  {4, 0},  {4, 2}, {2, 2}, {2, 0},  {0, 0},  {0, 1}, {2, 3}},
            true);
        std::vector<Detail> details = {
            bar({2, 3}, {4, 3}),
            bar({2, 5}, {4, 5}),
            bar({2, 7}, {4, 7}),
            crossed(2, 3, 4, 5),
            crossed(2, 5, 4, 7),
            pair({0, 9}, {2, 9}, {4, 9}, {6, 9}),
            pair({0, 1}, {2, 1}, {4, 1}, {6, 1}),
            bar({3, 7}, {3, 8}),
            bar({3, 2}, {3, 3}),
        };
        return withDetails(s, details, r, "spanner", target);
    });
}

// A paint brush: a block of bristles, a banded metal ferrule narrowing into a handle with a
// rounded end.
Design paintBrush(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        box(s, 0, 0, 6, 4);
        s.chain({{1, 4}, {1, 6}, {2, 7}, {2, 9}, {3, 10}, {4, 9}, {4, 7}, {5, 6}, {5, 4}});
        std::vector<Detail> details = {
            bar({0, 2}, {6, 2}), bar({2, 0}, {2, 4}),
            bar({4, 0}, {4, 4}), pair({1, 0}, {1, 4}, {5, 0}, {5, 4}),
            crossed(0, 0, 2, 2), crossed(2, 0, 4, 2),
            crossed(4, 0, 6, 2), bar({1, 6}, {5, 6}),
            crossed(1, 4, 3, 6), crossed(3, 4, 5, 6),
            bar({3, 4}, {3, 6}), bar({2, 7}, {4, 7}),
            bar({2, 9}, {4, 9}), bar({3, 6}, {3, 10}),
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
        box(s, 0, 0, 6, 5);
        s.chain({{1, 5}, {1, 8}, {2, 9}, {4, 9}, {5, 8}, {5, 5}});
        std::vector<Detail> details = {
            path({{2, 5}, {2, 7}, {4, 7}, {4, 5}}),
            diamond(3, 4),  // the keyhole: a round top (hanging from the body's top) and a slot
            diamond(3, 2),
            pair({1, 5}, {1, 0}, {5, 5}, {5, 0}),
            pair({2, 5}, {2, 0}, {4, 5}, {4, 0}),
            bar({0, 1}, {6, 1}),
            pair({1, 7}, {2, 7}, {4, 7}, {5, 7}),
            bar({1, 8}, {5, 8}),
        };
        return withDetails(s, details, r, "padlock", target);
    });
}

// A mallet: a wide head with banded striking faces on a braced two-railed handle.
Design mallet(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        box(s, 0, 6, 6, 10);
        s.chain({{2, 6}, {2, 0}, {4, 0}, {4, 6}});
        std::vector<Detail> details = {
            bar({2, 6}, {2, 10}), bar({4, 6}, {4, 10}), bar({0, 8}, {6, 8}),  bar({2, 2}, {4, 2}),
            bar({2, 4}, {4, 4}),  crossed(2, 0, 4, 2),  crossed(2, 2, 4, 4),  crossed(2, 4, 4, 6),
            crossed(0, 6, 2, 8),  crossed(4, 6, 6, 8),  crossed(0, 8, 2, 10), crossed(4, 8, 6, 10),
        };
        return withDetails(s, details, r, "mallet", target);
    });
}

// A key standing on its bit: a ring bow with a hole, a two-railed shank and teeth on both sides,
// the same on the left as on the right.
Design key(Random& random, int target) {
    return closestTo(target, random, 12, [target](Random& r) {
        Sketch s;
        const int shank = r.between(5, 6);  // where the bow begins
        mirroredChain(s, {{0, 10}, {-1, 10}, {-2, 9}, {-2, shank + 1}, {-1, shank}, {0, shank}});
        s.chain({{-1, shank}, {-1, 0}, {1, 0}, {1, shank}});
        std::vector<Detail> details;
        // The hole in the bow, hung from the bow's foot.
        details.push_back([shank](Sketch& sk) {
            box(sk, -1, shank + 1, 1, shank + 3);
            sk.line({-1, shank + 1}, {-1, shank});
            sk.line({1, shank + 1}, {1, shank});
        });
        // Teeth, each pair both sides of the shank with a ward across it.
        const int low = r.between(0, 1);
        for (int y : {low, low + 2}) {
            if (y + 1 < shank) {
                details.push_back([y](Sketch& sk) {
                    mirroredChain(sk, {{-1, y}, {-2, y}, {-2, y + 1}, {-1, y + 1}});
                    sk.line({-1, y}, {1, y});
                    sk.line({-1, y + 1}, {1, y + 1});
                });
            }
        }
        details.push_back(bar({0, shank}, {0, 10}));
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
        };
        return withDetails(s, details, r, "garden fork", target);
    });
}

}  // namespace

void addToolFamilies(std::vector<Family>& families) {
    families.push_back({"spanner", 16, 32, spanner});
    families.push_back({"paint brush", 16, 32, paintBrush});
    families.push_back({"paint roller", 14, 30, paintRoller});
    families.push_back({"padlock", 14, 32, padlock});
    families.push_back({"mallet", 12, 30, mallet});
    families.push_back({"key", 16, 34, key});
    families.push_back({"toolbox", 16, 32, toolbox});
    families.push_back({"garden fork", 16, 32, gardenFork});
}

}  // namespace strokewise::levels
