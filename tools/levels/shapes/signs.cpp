// Letters and signs: block capitals and digits with the seams inside their strokes, a stop sign,
// a traffic light, a calendar page, a feathered arrow, a chequered flag and a
// shop sign hanging from its bracket. Features sit at least two units apart and every bar runs
// straight, across, up or at 45 degrees, so the boards stay clear for a finger.
#include "levels/shapes/drawing.h"

namespace strokewise::levels {

namespace {

using drawing::box;
using drawing::cells;
using drawing::mirroredChain;
using drawing::picture;

struct Glyph {
    std::string_view title;
    std::vector<std::string_view> rows;
};

// Capitals and digits three or four squares wide and five high: wide enough for a seam inside
// every stroke, small enough to stay clear on a phone.
const std::vector<Glyph>& capitals() {
    static const std::vector<Glyph> glyphs = {
        {"A", {".##.", "#..#", "####", "#..#", "#..#"}},
        {"B", {"###.", "#..#", "###.", "#..#", "###."}},
        {"E", {"###", "#..", "###", "#..", "###"}},
        {"F", {"###", "#..", "###", "#..", "#.."}},
        {"H", {"#..#", "#..#", "####", "#..#", "#..#"}},
        {"P", {"###.", "#..#", "###.", "#...", "#..."}},
        {"T", {"###", ".#.", ".#.", ".#.", ".#."}},
        {"U", {"#..#", "#..#", "#..#", "#..#", ".##."}},
        {"Y", {"#.#", "#.#", "###", ".#.", ".#."}},
        {"G", {".###", "#...", "#.##", "#..#", ".###"}},
        {"M", {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
        {"W", {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
        {"Z", {"####", "...#", ".##.", "#...", "####"}},
    };
    return glyphs;
}

const std::vector<Glyph>& digits() {
    static const std::vector<Glyph> glyphs = {
        {"0", {"###", "#.#", "#.#", "#.#", "###"}},      {"2", {"###", "..#", "###", "#..", "###"}},
        {"3", {"###", "..#", "###", "..#", "###"}},      {"4", {"#.#", "#.#", "###", "..#", "..#"}},
        {"5", {"###", "#..", "###", "..#", "###"}},      {"6", {"###", "#..", "###", "#.#", "###"}},
        {"8", {"###", "#.#", "###", "#.#", "###"}},      {"9", {"###", "#.#", "###", "..#", "###"}},
        {"7", {"####", "...#", "..#.", ".#..", ".#.."}},
    };
    return glyphs;
}

// A glyph cut from squared paper, squares two units across. Seams inside the strokes are kept at
// the chosen rate; the outline is always whole. A baseline underneath sometimes.
Design blockGlyph(Random& random, int target, const std::vector<Glyph>& glyphs) {
    const Glyph& glyph = random.pick(glyphs);
    return closestTo(target, random, 16, [&glyph](Random& r) {
        Sketch s;
        int keepPercent = r.between(30, 100);
        drawing::blockShape(s, glyph.rows, 2,
                            [&](int, int, int, int) { return r.chance(keepPercent); });
        Design design = picture(s, glyph.title);
        design.mayMirror = false;
        return design;
    });
}

Design blockLetter(Random& random, int target) {
    return blockGlyph(random, target, capitals());
}

Design digit(Random& random, int target) {
    return blockGlyph(random, target, digits());
}

// An octagonal stop sign with a band across it on a post, the band parted into letters.
Design stopSign(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-3, 8}, {3, 8}, {7, 4}, {7, -2}, {3, -6}, {-3, -6}, {-7, -2}, {-7, 4}}, true);
        // The band the word sits on, reaching the rim.
        s.line({-7, 2}, {7, 2});
        s.line({-7, 0}, {7, 0});
        int letters = r.between(2, 4);
        for (int i = 1; i < letters; ++i) {
            int x = -7 + 14 * i / letters;
            s.line({x, 0}, {x, 2});
        }
        if (r.chance(60)) {  // an inner rim, joined at the top and bottom
            s.chain({{-3, 6}, {3, 6}, {5, 4}, {5, -2}, {3, -4}, {-3, -4}, {-5, -2}, {-5, 4}}, true);
            s.line({-3, 6}, {-3, 8});
            s.line({3, -4}, {3, -6});
            for (int x : {-5, 5}) {
                s.dot({x, 0});
                s.dot({x, 2});
            }
        }
        // The post.
        s.chain({{-1, -6}, {-1, -14}, {1, -14}, {1, -6}});
        if (r.chance(50)) {
            s.line({-3, -14}, {3, -14});
        }
        return picture(s, "stop sign post");
    });
}

// A traffic light: a housing with three lamps stacked tip to tip, hoods over some of them, on a
// pole with a foot.
Design trafficLight(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        box(s, 0, 0, 8, 12);
        for (int i = 0; i < 3; ++i) {
            int y = 4 * i;
            s.chain({{4, y}, {6, y + 2}, {4, y + 4}, {2, y + 2}}, true);
        }
        // Hoods: a small triangle off each side of a lamp, hanging from one dot.
        int hooded = r.between(0, 3);
        for (int i = 3 - hooded; i < 3; ++i) {
            int y = 4 * i;
            mirroredChain(s, {{0, y + 2}, {-2, y + 4}, {-2, y + 2}}, true, 4);
        }
        s.line({4, 0}, {4, -4});
        if (r.chance(60)) {
            s.chain({{4, -4}, {2, -6}, {6, -6}}, true);
        }
        return picture(s, "traffic light");
    });
}

// A calendar page: two rings over a header and a grid of days.
Design calendar(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int cols = r.between(2, 4);
        int rows = r.between(2, 3);
        int width = cols == 4 ? 12 : 3 * cols + (cols == 2 ? 4 : 3);
        int top = 3 * rows + 4;
        box(s, 0, 0, width, top);
        cells(s, 0, 0, width, 3 * rows, cols, rows);
        // The rings over the header.
        for (int x : {3, width - 3}) {
            box(s, x - 1, top - 2, x + 1, top + 2);
            s.dot({x - 1, top});
            s.dot({x + 1, top});
        }
        if (r.chance(40)) {
            s.line({0, top - 1}, {width, top - 1});
        }
        return picture(s, "calendar");
    });
}

// An arrow with a head and two pairs of feathers, pointing up.
Design featheredArrow(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int length = 2 * r.between(8, 9);
        s.line({0, 0}, {0, length});
        mirroredChain(s, {{0, length + 4}, {-5, length}, {0, length}});
        if (r.chance(50)) {  // barbs
            mirroredChain(s, {{-5, length}, {0, length - 5}});
        }
        // Feathers: two vanes a side, each a parallelogram off the shaft.
        mirroredChain(s, {{0, 5}, {-4, 1}, {-4, 5}, {0, 9}});
        mirroredChain(s, {{-4, 5}, {-4, 9}, {0, 13}});
        if (r.chance(60)) {  // the binding across the lower vanes
            s.line({-4, 5}, {4, 5});
        }
        return picture(s, "feathered arrow");
    });
}

// A chequered flag on a pole: a grid with the dark squares crossed.
Design chequeredFlag(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        int cols = r.between(3, 4);
        int rows = r.between(2, 3);
        int top = 20;
        int bottom = top - 3 * rows;
        s.line({0, 0}, {0, top});
        cells(s, 0, bottom, 3 * cols, top, cols, rows);
        int dark = r.between(0, 1);
        for (int c = 0; c < cols; ++c) {
            for (int row = 0; row < rows; ++row) {
                if ((c + row) % 2 == dark) {
                    s.line({3 * c, bottom + 3 * row}, {3 * c + 3, bottom + 3 * row + 3});
                }
            }
        }
        if (r.chance(50)) {
            s.line({-2, 0}, {2, 0});
        }
        return picture(s, "chequered flag");
    });
}

// A shop sign: a board with a frame hanging on two chains from a bracket on the wall.
Design shopSign(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.line({0, 0}, {0, 18});  // the wall
        s.chain({{0, 16}, {12, 16}, {12, 14}, {2, 14}});
        s.line({0, 12}, {4, 16});  // the brace
        box(s, 2, 2, 12, 10);
        s.line({4, 10}, {4, 14});
        s.line({10, 10}, {10, 14});
        int kind = r.between(0, 2);
        if (kind == 0) {  // a frame inside the board
            box(s, 4, 4, 10, 8);
            s.line({2, 6}, {4, 6});
            s.line({10, 6}, {12, 6});
        } else if (kind == 1) {  // three panels
            s.line({6, 2}, {6, 10});
            s.line({8, 2}, {8, 10});
            s.line({2, 6}, {12, 6});
            s.dot({6, 6});
            s.dot({8, 6});
        } else {  // a key in a frame
            box(s, 4, 4, 10, 8);
            s.chain({{4, 6}, {6, 6}, {8, 8}});
        }
        return picture(s, "shop sign");
    });
}

}  // namespace

void addSignFamilies(std::vector<Family>& families) {
    families.push_back({"block letter", 18, 38, blockLetter, 3});
    families.push_back({"digit", 18, 38, digit, 2});
    families.push_back({"stop sign post", 26, 36, stopSign});
    families.push_back({"traffic light", 24, 42, trafficLight});
    families.push_back({"calendar", 28, 38, calendar});
    families.push_back({"feathered arrow", 20, 25, featheredArrow});
    families.push_back({"chequered flag", 26, 40, chequeredFlag});
    families.push_back({"shop sign", 22, 36, shopSign});
}

}  // namespace strokewise::levels
