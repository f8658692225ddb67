#include "levels/likeness.h"

#include <algorithm>
#include <cmath>

namespace strokewise::levels {

namespace {

constexpr int kSide = kPrintSide;
// Cells the picture keeps clear round its edge, so blurred ink does not fall off the print.
constexpr int kMargin = 2;
// Each bar is drawn as dots this far apart (in cells), enough for a continuous line.
constexpr double kStep = 0.25;

void blur(Print& print) {
    // Two passes of a 3-cell box blur each way: close to a small Gaussian, and plain arithmetic.
    Print scratch{};
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                float sum = 0;
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = std::clamp(x + dx, 0, kSide - 1);
                    sum += print[static_cast<std::size_t>(y * kSide + nx)];
                }
                scratch[static_cast<std::size_t>(y * kSide + x)] = sum / 3;
            }
        }
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                float sum = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    int ny = std::clamp(y + dy, 0, kSide - 1);
                    sum += scratch[static_cast<std::size_t>(ny * kSide + x)];
                }
                print[static_cast<std::size_t>(y * kSide + x)] = sum / 3;
            }
        }
    }
}

double cosine(const Print& a, const Print& b, bool mirrorB) {
    double dot = 0;
    double aa = 0;
    double bb = 0;
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            double p = a[static_cast<std::size_t>(y * kSide + x)];
            double q = b[static_cast<std::size_t>(y * kSide + (mirrorB ? kSide - 1 - x : x))];
            dot += p * q;
            aa += p * p;
            bb += q * q;
        }
    }
    return aa > 0 && bb > 0 ? dot / std::sqrt(aa * bb) : 0;
}

}  // namespace

Print printOf(const Level& level) {
    Print print{};
    if (level.nodes.empty()) {
        return print;
    }
    int minX = level.nodes[0].x, maxX = minX, minY = level.nodes[0].y, maxY = minY;
    for (const Node& node : level.nodes) {
        minX = std::min(minX, node.x);
        maxX = std::max(maxX, node.x);
        minY = std::min(minY, node.y);
        maxY = std::max(maxY, node.y);
    }
    // In doubles: coordinates may span the whole range of int.
    const double width = static_cast<double>(maxX) - minX;
    const double height = static_cast<double>(maxY) - minY;
    const double scale = (kSide - 1 - 2 * kMargin) / std::max({width, height, 1.0});
    // Centred on both axes, so a narrow picture sits in the middle of the square.
    const double offsetX = (kSide - 1 - scale * width) / 2;
    const double offsetY = (kSide - 1 - scale * height) / 2;
    auto at = [&](int index) {
        const Node& node = level.nodes[static_cast<std::size_t>(index - 1)];
        return std::pair{offsetX + scale * (static_cast<double>(node.x) - minX),
                         offsetY + scale * (static_cast<double>(node.y) - minY)};
    };
    for (const Link& link : level.links) {
        if (link.a < 1 || link.b < 1 || link.a > static_cast<int>(level.nodes.size()) ||
            link.b > static_cast<int>(level.nodes.size())) {
            continue;
        }
        auto [ax, ay] = at(link.a);
        auto [bx, by] = at(link.b);
        const double length = std::hypot(bx - ax, by - ay);
        const int steps = std::max(1, static_cast<int>(std::ceil(length / kStep)));
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            const int x =
                std::clamp(static_cast<int>(std::lround(ax + t * (bx - ax))), 0, kSide - 1);
            const int y =
                std::clamp(static_cast<int>(std::lround(ay + t * (by - ay))), 0, kSide - 1);
            print[static_cast<std::size_t>(y * kSide + x)] = 1;
        }
    }
    blur(print);
    return print;
}

double likeness(const Print& a, const Print& b) {
    return std::max(cosine(a, b, false), cosine(a, b, true));
}

}  // namespace strokewise::levels
