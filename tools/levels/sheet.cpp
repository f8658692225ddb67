/*
 * Paints a contact sheet of levels into an RGB image held in memory. drawSheet sizes the image
 * from the number of entries, wraps it in a Canvas and, for each entry, lays down a card, then the
 * level's figure, then its label. All painting ends in Canvas::blend, which clips to the image and
 * mixes with what is already there, so the order of calls decides what shows on top. drawLevel
 * centres a figure in its cell by the middle of its bounds.
 */
#include "levels/sheet.h"

#include <algorithm>
#include <cmath>

#include "levels/geometry.h"

namespace strokewise::levels {

std::vector<float> textQuads(const std::string& text, float x, float y);  // png.cpp

namespace {

constexpr int kColumns = 5;
constexpr double kShrink = 0.25;  // of the canvas
// A 640 x 920 board at a quarter size is 160 x 230, so a cell leaves 15 pixels on either side and,
// once kLabel is taken off the height, 10 above and below.
constexpr int kCellWidth = 190;
constexpr int kCellHeight = 290;
constexpr int kHeader = 56;
constexpr int kLabel = 40;

struct Colour {
    unsigned char r, g, b;
};
constexpr Colour kPaper{250, 248, 243};
constexpr Colour kCard{236, 240, 246};
constexpr Colour kBar{52, 84, 140};
constexpr Colour kDot{230, 120, 40};
constexpr Colour kInk{40, 40, 48};

class Canvas {
  public:
    explicit Canvas(Image& image) : image_(image) {}

    // Moves a pixel towards c by the share alpha: 200 blended with 100 at 0.25 becomes 175. Points
    // outside the image are dropped here, so the callers do no clipping of their own.
    void blend(int x, int y, Colour c, double alpha) {
        if (x < 0 || y < 0 || x >= image_.width || y >= image_.height || alpha <= 0) {
            return;
        }
        alpha = std::min(alpha, 1.0);
        unsigned char* p = &image_.rgb[static_cast<std::size_t>((y * image_.width + x) * 3)];
        p[0] = static_cast<unsigned char>(std::lround(p[0] + (c.r - p[0]) * alpha));
        p[1] = static_cast<unsigned char>(std::lround(p[1] + (c.g - p[1]) * alpha));
        p[2] = static_cast<unsigned char>(std::lround(p[2] + (c.b - p[2]) * alpha));
    }

    // The right and bottom edges are exclusive, so rectangles that share an edge do not overlap.
    void fill(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                blend(x, y, c, 1);
            }
        }
    }

    // A round-ended line of the given width, its edge smoothed over one pixel.
    void line(double ax, double ay, double bx, double by, double width, Colour c) {
        const double r = width / 2;
        const int x0 = static_cast<int>(std::floor(std::min(ax, bx) - r - 1));
        const int x1 = static_cast<int>(std::ceil(std::max(ax, bx) + r + 1));
        const int y0 = static_cast<int>(std::floor(std::min(ay, by) - r - 1));
        const int y1 = static_cast<int>(std::ceil(std::max(ay, by) + r + 1));
        const double dx = bx - ax, dy = by - ay;
        const double length2 = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - ax, py = y + 0.5 - ay;
                // The nearest point of the segment to the pixel's centre, as a fraction of its
                // length. Clamping to 0..1 is what rounds the ends; a line of no length takes 0
                // and comes out as a disc, which is how drawLevel makes its dots.
                const double t =
                    length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0;
                const double distance = std::hypot(px - t * dx, py - t * dy);
                // For width 3.5 the colour is full up to 1.25 from the axis and fades to nothing
                // at 2.25.
                blend(x, y, c, r + 0.5 - distance);
            }
        }
    }

    void text(const std::string& words, int x, int y, int scale, Colour c) {
        const std::vector<float> corners = textQuads(words, 0, 0);
        // Eight floats make one quad, and its first and third corners are taken as opposite
        // corners of a rectangle. They are laid out from the origin so that scale enlarges the
        // words without moving x and y.
        for (std::size_t q = 0; q + 7 < corners.size(); q += 8) {
            const int qx0 = x + static_cast<int>(corners[q] * scale);
            const int qy0 = y + static_cast<int>(corners[q + 1] * scale);
            const int qx1 = x + static_cast<int>(corners[q + 4] * scale);
            const int qy1 = y + static_cast<int>(corners[q + 5] * scale);
            fill(std::min(qx0, qx1), std::min(qy0, qy1), std::max(qx0, qx1), std::max(qy0, qy1), c);
        }
    }

  private:
    Image& image_;
};

void drawLevel(Canvas& canvas, const Level& level, int left, int top) {
    if (level.nodes.empty()) {
        return;
    }
    std::vector<Point> points;
    for (const Node& node : level.nodes) {
        points.push_back({node.x, node.y});
    }
    const Bounds bounds = boundsOf(points);
    const double scale = boardScale(bounds) * kShrink;
    const double cx = (bounds.minX + bounds.maxX) / 2.0;
    const double cy = (bounds.minY + bounds.maxY) / 2.0;
    const double middleX = left + kCellWidth / 2.0;
    const double middleY = top + (kCellHeight - kLabel) / 2.0;
    // Finds a node by position, so the level's nodes must be numbered 1..N in order.
    auto at = [&](int index) {
        const Node& node = level.nodes[static_cast<std::size_t>(index - 1)];
        // Board y grows upwards, the image's downwards.
        return std::pair{middleX + scale * (node.x - cx), middleY - scale * (node.y - cy)};
    };
    for (const Link& link : level.links) {
        auto [ax, ay] = at(link.a);
        auto [bx, by] = at(link.b);
        canvas.line(ax, ay, bx, by, 3.5, kBar);
    }
    // Dots come after the bars so that they cover the bar ends.
    for (const Node& node : level.nodes) {
        auto [x, y] = at(node.index);
        canvas.line(x, y, x, y, 9, kDot);
    }
}

}  // namespace

Image drawSheet(const std::string& title, const std::vector<SheetEntry>& entries) {
    Image image;
    // Rounds up to whole rows: 11 entries give 15 / 5 = 3. The minimum of 1 keeps an empty row
    // when there are no entries.
    const int rows = std::max(1, (static_cast<int>(entries.size()) + kColumns - 1) / kColumns);
    image.width = kColumns * kCellWidth;
    image.height = kHeader + rows * kCellHeight;
    image.rgb.assign(static_cast<std::size_t>(image.width * image.height * 3), 0);
    Canvas canvas(image);
    canvas.fill(0, 0, image.width, image.height, kPaper);
    canvas.text(title, 12, 12, 3, kInk);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entry 7 falls in column 2 of row 1, so its cell starts at (380, 346).
        const int left = static_cast<int>(i % kColumns) * kCellWidth;
        const int top = kHeader + static_cast<int>(i / kColumns) * kCellHeight;
        canvas.fill(left + 4, top + 4, left + kCellWidth - 4, top + kCellHeight - 4, kCard);
        drawLevel(canvas, entries[i].level, left, top);
        std::string label = std::to_string(entries[i].number);
        if (!entries[i].name.empty()) {
            label += " " + entries[i].name;
        }
        canvas.text(label, left + 10, top + kCellHeight - kLabel + 6, 2, kInk);
    }
    return image;
}

}  // namespace strokewise::levels
