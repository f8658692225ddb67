// Lattices: square grids cut to shapes, triangle lattices and truss towers.
#include <algorithm>
#include <set>

#include "levels/shapes/families.h"

namespace strokewise::levels {

namespace {

using Cells = std::set<std::pair<int, int>>;

// Cell outlines a designer would draw on squared paper.
Cells cellShape(Random& r) {
    Cells cells;
    int kind = r.between(0, 7);
    auto rect = [&](int x0, int y0, int w, int h) {
        for (int x = x0; x < x0 + w; ++x) {
            for (int y = y0; y < y0 + h; ++y) {
                cells.insert({x, y});
            }
        }
    };
    switch (kind) {
        case 0:  // rectangle, never wider than tall by much
        case 1: {
            int h = r.between(1, 5);
            int w = r.between(std::max(1, h - 1), std::min(5, h + 1));
            rect(0, 0, w, h);
            break;
        }
        case 2: {  // plus
            int arm = r.between(1, 2);
            rect(arm, 0, 1, 2 * arm + 1);
            rect(0, arm, 2 * arm + 1, 1);
            break;
        }
        case 3: {  // L
            int h = r.between(3, 5);
            rect(0, 0, 1 + r.between(0, 1), h);
            rect(0, 0, r.between(2, 4), 1 + r.between(0, 1));
            break;
        }
        case 4: {  // T
            int w = 2 * r.between(1, 2) + 1;
            int h = r.between(2, 4);
            rect(0, h, w, 1);
            rect(w / 2, 0, 1, h);
            break;
        }
        case 5: {  // U
            int h = r.between(2, 4);
            int w = r.between(3, 4);
            rect(0, 0, 1, h);
            rect(w - 1, 0, 1, h);
            rect(0, 0, w, 1);
            break;
        }
        case 6: {  // stairs
            int steps = r.between(2, 5);
            for (int x = 0; x < steps; ++x) {
                rect(x, 0, 1, steps - x);
            }
            break;
        }
        default: {  // frame round a hole
            int w = r.between(3, 4);
            int h = r.between(3, 5);
            rect(0, 0, w, 1);
            rect(0, h - 1, w, 1);
            rect(0, 0, 1, h);
            rect(w - 1, 0, 1, h);
            break;
        }
    }
    return cells;
}

Design grid(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Cells cells = cellShape(r);
        bool diagonal = r.chance(25);
        // Crossed cells follow a pattern (all of them, or every other one), and only in the
        // upright grid: crosses scattered at random read as scribbles.
        int crosses = diagonal ? 0 : r.between(-2, 2);
        // A diamond lattice is the square one turned by 45 degrees.
        auto at = [&](int x, int y) { return diagonal ? Point{x - y, x + y} : Point{x, y}; };
        Sketch sketch;
        for (auto [x, y] : cells) {
            sketch.chain({at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)}, true);
            if (crosses == 1 || (crosses == 2 && (x + y) % 2 == 0)) {
                sketch.line(at(x, y), at(x + 1, y + 1));
                sketch.line(at(x + 1, y), at(x, y + 1));
            }
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        design.mayTurn = true;
        // Small grids lose their shape when bars go missing.
        design.dropPercent = cells.size() >= 4 ? 35 : 0;
        design.mend = Mend::PreferRemoving;
        return design;
    });
}

// Lattice of triangles: axial coordinates (i, j) drawn with sides of 6 and rows 5 high, close to
// equilateral.
Design triangleLattice(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        int kind = r.between(0, 3);
        int a = 0;
        int b = 0;
        std::function<bool(int, int)> inside;
        if (kind == 0) {  // triangle
            a = r.between(2, 4);
            inside = [a](int i, int j) { return i >= 0 && j >= 0 && i + j <= a; };
        } else if (kind == 1) {  // parallelogram
            a = r.between(1, 3);
            b = r.between(2, 3);
            inside = [a, b](int i, int j) { return i >= 0 && j >= 0 && i <= a && j <= b; };
        } else if (kind == 2) {  // hexagon
            a = 1 + (r.chance(30) ? 1 : 0);
            inside = [a](int i, int j) {
                return std::abs(i) <= a && std::abs(j) <= a && std::abs(i + j) <= a;
            };
        } else {  // triangle with its top cut off, at least three rows high
            a = r.between(4, 5);
            b = r.between(2, a - 2);
            inside = [a, b](int i, int j) { return i >= 0 && j >= 0 && j <= b && i + j <= a; };
        }
        Sketch sketch;
        auto at = [](int i, int j) { return Point{6 * i + 3 * j, 5 * j}; };
        const int directions[3][2] = {{1, 0}, {0, 1}, {-1, 1}};
        for (int i = -6; i <= 6; ++i) {
            for (int j = -6; j <= 6; ++j) {
                if (!inside(i, j)) {
                    continue;
                }
                for (const auto& d : directions) {
                    if (inside(i + d[0], j + d[1])) {
                        sketch.line(at(i, j), at(i + d[0], j + d[1]));
                    }
                }
            }
        }
        Design design{sketch.finish()};
        design.mayFlip = true;
        design.dropPercent = 35;
        design.mend = Mend::Either;
        return design;
    });
}

// A lattice tower: two legs leaning in, braced in every panel, with a flat or pointed top and
// maybe a mast. Either crossed braces without rungs (every joint even) or rungs with one diagonal
// per panel, all leaning the same way (two odd joints, so a forced start).
Design tower(Random& random, int target) {
    return closestTo(target, random, 10, [](Random& r) {
        int panels = r.between(3, 6);
        int top = r.between(1, 2);
        int width = 2 * panels + 2 * top;
        int rise = 3;
        bool crossed = r.chance(50);
        bool ground = r.chance(40);
        Sketch sketch;
        auto left = [&](int i) { return Point{i, rise * i}; };
        auto right = [&](int i) { return Point{width - i, rise * i}; };
        sketch.line(left(0), left(panels));
        sketch.line(right(0), right(panels));
        if (ground) {
            sketch.line(left(0), right(0));
        }
        sketch.line(left(panels), right(panels));
        for (int i = 0; i < panels; ++i) {
            sketch.line(left(i), right(i + 1));
            if (crossed) {
                sketch.line(right(i), left(i + 1));
            } else if (i > 0) {
                sketch.line(left(i), right(i));
            }
        }
        Point apex{width / 2, rise * panels + 3};
        if (r.chance(60)) {
            sketch.chain({left(panels), apex, right(panels)});
            if (r.chance(40)) {
                sketch.line(apex, {apex.x, apex.y + 3});
            }
        }
        Design design{sketch.finish()};
        design.dropPercent = 10;
        return design;
    });
}

// Honeycomb: a few hexagonal cells side by side (rows offset by half a cell).
Design honeycomb(Random& random, int target) {
    return closestTo(target, random, 8, [](Random& r) {
        const std::vector<std::vector<std::pair<int, int>>> clusters = {
            {{0, 0}, {1, 0}},
            {{0, 0}, {0, 1}},
            {{0, 0}, {1, 0}, {0, 1}},
            {{0, 0}, {1, 0}, {2, 0}},
            {{0, 0}, {0, 1}, {0, 2}},
            {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
            {{0, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}, {0, 2}, {1, 2}},
            {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {1, 2}},
        };
        const auto& cluster = r.pick(clusters);
        Sketch sketch;
        for (auto [i, j] : cluster) {
            Point c{4 * i + 2 * (j & 1), 3 * j};
            sketch.chain({{c.x, c.y + 2},
                          {c.x + 2, c.y + 1},
                          {c.x + 2, c.y - 1},
                          {c.x, c.y - 2},
                          {c.x - 2, c.y - 1},
                          {c.x - 2, c.y + 1}},
                         true);
        }
        Design design{sketch.finish()};
        design.mayTurn = true;
        design.mayFlip = true;
        design.bracePercent = 25;
        design.mend = Mend::Either;
        return design;
    });
}

// Overlapping rectangular frames with a dot wherever two frames cross. No two frames share a line,
// so every corner has two bars and every crossing four: always one closed stroke. Half the time the
// frames stand in mirror pairs about the middle.
Design frames(Random& random, int target) {
    return closestTo(target, random, 16, [target](Random& r) {
        struct Frame {
            int x0, x1, y0, y1;
        };
        std::vector<Frame> placed;
        std::vector<int> xs, ys;
        bool mirror = r.chance(50);
        const int width = 12, height = 16;
        auto fresh = [](const std::vector<int>& used, std::initializer_list<int> values) {
            for (int v : values) {
                if (std::find(used.begin(), used.end(), v) != used.end()) {
                    return false;
                }
            }
            return true;
        };
        auto take = [](std::vector<int>& used, std::initializer_list<int> values) {
            used.insert(used.end(), values);
        };
        // Each frame brings four bars and each crossing two more.
        int count = target >= 30 ? r.between(4, 5) : r.between(2, 4);
        for (int tries = 0; tries < 200 && static_cast<int>(placed.size()) < count; ++tries) {
            int y0 = 2 * r.between(0, height / 2 - 2);
            int y1 = y0 + 2 * r.between(2, 4);
            if (y1 > height) {
                continue;
            }
            bool central = mirror && (placed.size() % 3 == 0 || r.chance(30));
            if (mirror && central) {
                int half = 2 * r.between(1, 3);
                if (fresh(xs, {width / 2 - half, width / 2 + half}) && fresh(ys, {y0, y1})) {
                    take(xs, {width / 2 - half, width / 2 + half});
                    take(ys, {y0, y1});
                    placed.push_back({width / 2 - half, width / 2 + half, y0, y1});
                }
            } else if (mirror) {
                int x0 = 2 * r.between(0, 1);
                int x1 = x0 + 2 * r.between(1, 2);
                if (x1 >= width / 2) {
                    continue;
                }
                if (fresh(xs, {x0, x1, width - x0, width - x1}) && fresh(ys, {y0, y1})) {
                    take(xs, {x0, x1, width - x0, width - x1});
                    take(ys, {y0, y1});
                    placed.push_back({x0, x1, y0, y1});
                    placed.push_back({width - x1, width - x0, y0, y1});
                }
            } else {
                int x0 = 2 * r.between(0, width / 2 - 2);
                int x1 = x0 + 2 * r.between(2, 4);
                if (x1 <= width && fresh(xs, {x0, x1}) && fresh(ys, {y0, y1})) {
                    take(xs, {x0, x1});
                    take(ys, {y0, y1});
                    placed.push_back({x0, x1, y0, y1});
                }
            }
        }
        Sketch sketch;
        for (const Frame& f : placed) {
            sketch.chain({{f.x0, f.y0}, {f.x1, f.y0}, {f.x1, f.y1}, {f.x0, f.y1}}, true);
        }
        // Dots where a side of one frame crosses the top or bottom of another.
        for (const Frame& a : placed) {
            for (const Frame& b : placed) {
                for (int x : {a.x0, a.x1}) {
                    for (int y : {b.y0, b.y1}) {
                        if (x > b.x0 && x < b.x1 && y > a.y0 && y < a.y1) {
                            sketch.dot({x, y});
                        }
                    }
                }
            }
        }
        Design design{sketch.finish()};
        design.mayTurn = true;
        return design;
    });
}

}  // namespace

void addLatticeFamilies(std::vector<Family>& families) {
    families.push_back({"grid", 4, 42, grid, 2});
    families.push_back({"triangle lattice", 9, 38, triangleLattice});
    families.push_back({"tower", 12, 28, tower, 2});
    families.push_back({"honeycomb", 11, 30, honeycomb});
    families.push_back({"frames", 12, 40, frames, 4});
}

}  // namespace strokewise::levels
