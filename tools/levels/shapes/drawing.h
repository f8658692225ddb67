#pragma once

// Small drawing helpers for the picture families: boxes, ruled cells, mirror images and block
// shapes cut from squared paper.
#include <string_view>
#include <vector>

#include "levels/shapes/families.h"

namespace strokewise::levels::drawing {

// A picture as drawn, titled with what it shows. It is mended to one stroke by leaving out a bar
// or adding a short one, never braced at random.
inline Design picture(Sketch& sketch, std::string_view title) {
    Design design{sketch.finish()};
    design.title = title;
    design.mend = Mend::Either;
    return design;
}

// The rectangle from (x0, y0) to (x1, y1).
inline void box(Sketch& sketch, int x0, int y0, int x1, int y1) {
    sketch.chain({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

// The rectangle from (x0, y0) to (x1, y1) divided into cols x rows equal cells, with a dot
// wherever two rules cross.
inline void cells(Sketch& sketch, int x0, int y0, int x1, int y1, int cols, int rows) {
    for (int i = 0; i <= cols; ++i) {
        int x = x0 + (x1 - x0) * i / cols;
        sketch.line({x, y0}, {x, y1});
        for (int j = 0; j <= rows; ++j) {
            sketch.dot({x, y0 + (y1 - y0) * j / rows});
        }
    }
    for (int j = 0; j <= rows; ++j) {
        int y = y0 + (y1 - y0) * j / rows;
        sketch.line({x0, y}, {x1, y});
    }
}

// The points mirrored across the vertical line x = axis.
inline std::vector<Point> mirrored(const std::vector<Point>& points, int axis = 0) {
    std::vector<Point> image;
    for (Point p : points) {
        image.push_back({2 * axis - p.x, p.y});
    }
    return image;
}

// A chain and its mirror image across x = axis.
inline void mirroredChain(Sketch& sketch, const std::vector<Point>& points, bool closed = false,
                          int axis = 0) {
    sketch.chain(points, closed);
    sketch.chain(mirrored(points, axis), closed);
}

// A shape cut from squared paper: rows of '#' (filled) and '.' (empty), top row first, each
// square `size` units. The outline is always drawn; a seam between two filled squares is drawn
// when keep(x0, y0, x1, y1) says so, which is where a stroke meets a choice.
template <typename Keep>
void blockShape(Sketch& sketch, const std::vector<std::string_view>& rows, int size, Keep keep) {
    const int height = static_cast<int>(rows.size());
    auto filled = [&](int c, int r) {
        if (r < 0 || r >= height || c < 0) {
            return false;
        }
        std::string_view row = rows[static_cast<std::size_t>(r)];
        return c < static_cast<int>(row.size()) && row[static_cast<std::size_t>(c)] == '#';
    };
    for (int r = -1; r < height; ++r) {
        for (int c = -1; c <= 8; ++c) {
            const int x = c * size;
            const int y = (height - 1 - r) * size;  // the bottom of square (c, r); y grows upwards
            // The seam along the bottom of (c, r) and the one on its right.
            bool here = filled(c, r);
            bool below = filled(c, r + 1);
            bool right = filled(c + 1, r);
            if (here != below || (here && below && keep(x, y, x + size, y))) {
                sketch.line({x, y}, {x + size, y});
            }
            if (r >= 0 &&
                (here != right || (here && right && keep(x + size, y, x + size, y + size)))) {
                sketch.line({x + size, y}, {x + size, y + size});
            }
        }
    }
}

}  // namespace strokewise::levels::drawing
