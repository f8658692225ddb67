// Round shapes: polygons with chords, star polygons, starbursts, webs, nested polygons and the
// Sierpinski triangle.
#include <algorithm>
#include <numeric>

#include "levels/shapes/families.h"

namespace strokewise::levels {

namespace {

Point midpoint(Point a, Point b) {
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

Point scaled(Point p, int factor) {
    return {p.x * factor, p.y * factor};
}

// A regular polygon, perhaps with a few chords: the gentlest figures of the game.
Design polygon(Random& random, int target) {
    return closestTo(target, random, 8, [target](Random& r) {
        int chords = target <= 4 ? 0 : r.between(0, std::min(3, target - 4));
        int n = std::clamp(target - chords + r.between(-1, 1), 3, 9);
        bool flat = r.chance(50);
        double radius = n <= 4 ? 4 : r.between(5, 7);
        auto corners = ring(n, radius, radius, 0.25 + (flat ? 0.5 / n : 0.0));
        Sketch sketch;
        sketch.chain(corners, true);
        std::vector<std::pair<int, int>> options;
        for (int i = 0; i < n; ++i) {
            for (int j = i + 2; j < n; ++j) {
                if (!(i == 0 && j == n - 1)) {
                    options.emplace_back(i, j);
                }
            }
        }
        r.shuffle(options);
        for (int c = 0; c < chords && c < static_cast<int>(options.size()); ++c) {
            sketch.line(
                corners[static_cast<std::size_t>(options[static_cast<std::size_t>(c)].first)],
                corners[static_cast<std::size_t>(options[static_cast<std::size_t>(c)].second)]);
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        design.mend = Mend::Either;
        return design;
    });
}

// Corners of a regular polygon joined by chords of a few fixed steps: pentagrams, a pentagon with
// its star, heptagrams, octagrams. Every corner gets an even number of bars.
Design starPolygon(Random& random, int target) {
    struct Option {
        int n;
        std::vector<int> steps;
    };
    std::vector<Option> options;
    for (int n = 5; n <= 10; ++n) {
        int most = (n - 1) / 2;
        for (int k = 2; k <= most; ++k) {
            if (std::gcd(n, k) == 1) {
                options.push_back({n, {k}});
            }
            options.push_back({n, {1, k}});
        }
        if (most >= 3) {
            options.push_back({n, {2, 3}});
            options.push_back({n, {1, 2, 3}});
        }
        if (most >= 4) {
            options.push_back({n, {1, 2, 4}});
            options.push_back({n, {1, 3, 4}});
        }
    }
    auto links = [](const Option& o) { return o.n * static_cast<int>(o.steps.size()); };
    int best = 1000;
    for (const Option& o : options) {
        best = std::min(best, std::abs(links(o) - target));
    }
    std::vector<Option> near;
    for (const Option& o : options) {
        if (std::abs(links(o) - target) <= best + 1) {
            near.push_back(o);
        }
    }
    const Option& chosen = random.pick(near);
    double radius = 7 + chosen.n / 3;
    auto corners = ring(chosen.n, radius, radius, 0.25);
    Sketch sketch;
    for (int k : chosen.steps) {
        for (int i = 0; i < chosen.n; ++i) {
            sketch.line(corners[static_cast<std::size_t>(i)],
                        corners[static_cast<std::size_t>((i + k) % chosen.n)]);
        }
    }
    Design design{sketch.finish()};
    design.mayFlip = true;
    design.dropPercent = 20;
    design.mend = Mend::Either;
    return design;
}

// A star outline of n points, with its inner polygon, an outer ring through the tips, or spokes
// from a hub.
Design starburst(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        int n = r.between(5, 10);
        double outer = 8 + (n > 7 ? 2 : 0);
        double inner = outer * (r.between(4, 6) / 10.0);
        auto tips = ring(n, outer, outer, 0.25);
        auto dents = ring(n, inner, inner, 0.25 + 0.5 / n);
        int variant = r.between(0, 4);
        Sketch sketch;
        for (int i = 0; i < n; ++i) {
            auto next = static_cast<std::size_t>((i + 1) % n);
            auto at = static_cast<std::size_t>(i);
            sketch.line(tips[at], dents[at]);
            sketch.line(dents[at], tips[next]);
            if (variant == 1 || variant == 3) {
                sketch.line(dents[at], dents[next]);
            }
            if (variant == 2 || variant == 3) {
                sketch.line(tips[at], tips[next]);
            }
            if (variant == 4) {
                sketch.line({0, 0}, dents[at]);
            }
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        design.dropPercent = 15;
        design.mend = Mend::Either;
        return design;
    });
}

// A spider's web: spokes from a hub through rings that are exact multiples of the first (so every
// spoke runs straight), the outermost ring hung in separate threads between pairs of spokes. The
// threads leave every outer dot with an even number of bars but at most one.
Design web(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        // Six or eight spokes: rounding keeps those webs even all round.
        int n = r.chance(50) ? 6 : 8;
        int rings = r.between(2, 3);
        int rho = rings == 2 ? r.between(5, 6) : 4;
        auto base = ring(n, rho, rho, 0.25 + (r.chance(50) ? 0.5 / n : 0.0));
        Sketch sketch;
        for (int j = 1; j < rings; ++j) {
            std::vector<Point> loop;
            for (Point p : base) {
                loop.push_back(scaled(p, j));
            }
            sketch.chain(loop, true);
        }
        for (int i = 0; i < n; ++i) {
            Point tip = scaled(base[static_cast<std::size_t>(i)], rings);
            sketch.line({0, 0}, tip);
            if (i % 2 == 0 && i + 1 < n) {
                sketch.line(tip, scaled(base[static_cast<std::size_t>(i + 1)], rings));
            }
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        return design;
    });
}

// Each polygon's edge midpoints make the next one inside it: squares in squares, triangles in
// triangles, hexagons in hexagons. Coordinates are chosen so every midpoint is whole.
Design nested(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        int kind = r.between(0, 2);
        std::vector<Point> outline;
        int depth = 0;
        if (kind == 0) {
            depth = r.between(2, 5);
            int side = 1 << (depth - 1);
            outline = {{0, 0}, {side, 0}, {side, side}, {0, side}};
        } else if (kind == 1) {
            depth = r.between(2, 3);
            int f = 1 << (depth - 1);
            outline = {{0, 0}, {8 * f, 0}, {4 * f, 7 * f}};
        } else {
            depth = r.between(2, 3);
            outline = {{4, 0}, {12, 0}, {16, 8}, {12, 16}, {4, 16}, {0, 8}};
        }
        Sketch sketch;
        for (int level = 0; level < depth; ++level) {
            sketch.chain(outline, true);
            std::vector<Point> inside;
            for (std::size_t i = 0; i < outline.size(); ++i) {
                inside.push_back(midpoint(outline[i], outline[(i + 1) % outline.size()]));
            }
            if (level + 1 < depth) {
                outline = inside;
            }
        }
        if (kind == 0 && r.chance(35)) {
            Bounds b = boundsOf(outline);
            Point centre{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
            for (Point p : outline) {
                sketch.line(centre, p);
            }
        }
        Design design{sketch.finish()};
        design.mayFlip = kind != 1 || r.chance(50);
        design.dropPercent = 20;
        design.bracePercent = 15;
        design.mend = Mend::Either;
        return design;
    });
}

// Two regular figures laid over each other, with a dot wherever their sides cross: the star of
// David (two triangles) and the eight-pointed star (two squares), perhaps ringed through the tips.
// Coordinates are chosen so every crossing is a whole point.
Design compoundStar(Random& random, int target) {
    return closestTo(target, random, 6, [](Random& r) {
        Sketch sketch;
        std::vector<Point> tips;
        if (r.chance(50)) {
            // Triangles with apexes (0, 14) and (0, -14); their sides cross at (4, 7), (8, 0)...
            std::vector<Point> up{{0, 14}, {-12, -7}, {12, -7}};
            std::vector<Point> down{{0, -14}, {12, 7}, {-12, 7}};
            sketch.chain(up, true);
            sketch.chain(down, true);
            for (Point p :
                 std::vector<Point>{{4, 7}, {-4, 7}, {8, 0}, {-8, 0}, {4, -7}, {-4, -7}}) {
                sketch.dot(p);
            }
            tips = {{0, 14}, {12, 7}, {12, -7}, {0, -14}, {-12, -7}, {-12, 7}};
        } else {
            int a = r.chance(50) ? 5 : 7;
            int b = a == 5 ? 7 : 10;
            sketch.chain({{a, a}, {-a, a}, {-a, -a}, {a, -a}}, true);
            sketch.chain({{b, 0}, {0, b}, {-b, 0}, {0, -b}}, true);
            int c = b - a;
            for (Point p : std::vector<Point>{
                     {a, c}, {c, a}, {-c, a}, {-a, c}, {-a, -c}, {-c, -a}, {c, -a}, {a, -c}}) {
                sketch.dot(p);
            }
            tips = {{b, 0}, {a, a}, {0, b}, {-a, a}, {-b, 0}, {-a, -a}, {0, -b}, {a, -a}};
        }
        if (r.chance(50)) {
            sketch.chain(tips, true);
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        design.dropPercent = 35;
        design.mend = Mend::Either;
        return design;
    });
}

void sierpinski(Sketch& sketch, Point a, Point b, Point c, int depth, Random& random) {
    if (depth <= 1) {
        sketch.chain({a, b, c}, true);
        return;
    }
    Point ab = midpoint(a, b);
    Point bc = midpoint(b, c);
    Point ca = midpoint(c, a);
    // Deeper corners are refined only sometimes, so one family gives several sizes.
    auto deeper = [&](int d) { return d > 2 && random.chance(35) ? 1 : d - 1; };
    sierpinski(sketch, a, ab, ca, deeper(depth), random);
    sierpinski(sketch, ab, b, bc, deeper(depth), random);
    sierpinski(sketch, ca, bc, c, deeper(depth), random);
}

Design sierpinskiTriangle(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        int depth = r.between(2, 3);
        int f = depth == 2 ? 2 : 4;
        Sketch sketch;
        sierpinski(sketch, {0, 0}, {8 * f, 0}, {4 * f, 7 * f}, depth, r);
        Design design{sketch.finish()};
        design.mayFlip = r.chance(30);
        design.dropPercent = 10;
        design.mend = Mend::Either;
        return design;
    });
}

}  // namespace

void addPolygonFamilies(std::vector<Family>& families) {
    families.push_back({"polygon", 3, 12, polygon, 2});
    families.push_back({"star polygon", 5, 30, starPolygon});
    families.push_back({"starburst", 10, 40, starburst});
    families.push_back({"web", 21, 33, web});
    families.push_back({"nested polygons", 9, 36, nested});
    families.push_back({"sierpinski", 9, 27, sierpinskiTriangle});
    families.push_back({"compound star", 18, 32, compoundStar, 2});
}

}  // namespace strokewise::levels
