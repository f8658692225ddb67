#include "emblem.h"

#include <algorithm>
#include <cmath>

#include "platform/soft_raster.h"
#include "scenes/emblem_figure.h"
#include "scenes/style.h"

namespace sw::emblem {
namespace {

using platform::fillShape;
using platform::PixelBuffer;
using platform::RasterOutline;
using platform::RasterShape;

// The figure the logo scene draws.
using style::emblem::kDots;
using style::emblem::kStroke;

}  // namespace

std::vector<std::uint32_t> drawEmblem(int size, bool maskable) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0u);
    PixelBuffer target;
    target.pixels = pixels.data();
    target.width = size;
    target.height = size;
    target.pitch = size;
    target.clipRight = size;
    target.clipBottom = size;

    const float s = static_cast<float>(size);
    // The tile: the game's background gradient on a rounded square, a small margin around it
    // (a maskable one: the whole square).
    RasterShape tile;
    tile.centre = {s / 2, s / 2};
    tile.halfWidth = tile.halfHeight = maskable ? s / 2 : s * 0.46f;
    tile.cornerRadius = maskable ? 0 : s * 0.2f;
    fillShape(target, tile, style::kBackgroundBottom, style::kBackgroundTop, true);

    // The figure spans 1.8 units high (plus its dots); its middle sits 0.3 units above the
    // square's centre, so that point goes to the tile's centre. Its farthest dots stay within a
    // maskable icon's middle circle (four fifths of the side across).
    const float unit = s * (maskable ? 0.3f : 0.34f);
    const auto at = [&](int index) {
        const Vec2 dot = kDots[static_cast<std::size_t>(index)];
        return Vec2{s / 2 + dot.x * unit, s / 2 - (dot.y - 0.3f) * unit};
    };
    const float barWidth = std::max(unit * style::emblem::kBarWidth, 1.25f);
    for (std::size_t k = 0; k + 1 < kStroke.size(); ++k) {
        const Vec2 from = at(kStroke[k]);
        const Vec2 to = at(kStroke[k + 1]);
        const float dx = to.x - from.x;
        const float dy = from.y - to.y;  // up the canvas
        const float length = std::sqrt(dx * dx + dy * dy);
        RasterShape bar;
        bar.centre = {(from.x + to.x) / 2, (from.y + to.y) / 2};
        bar.halfWidth = length / 2 + barWidth / 2;
        bar.halfHeight = barWidth / 2;
        bar.cornerRadius = barWidth / 2;
        bar.cosTurn = dx / length;
        bar.sinTurn = dy / length;
        fillShape(target, bar, style::kAccent, style::kAccent, false);
    }
    const float dotRadius = std::max(unit * style::emblem::kDotRadius, 1.5f);
    for (int i = 0; i < static_cast<int>(kDots.size()); ++i) {
        RasterShape dot;
        dot.centre = at(i);
        dot.halfWidth = dot.halfHeight = dotRadius;
        dot.ellipse = true;
        const RasterOutline ring{style::kBackgroundBottom,
                                 std::max(unit * style::emblem::kDotOutline, 0.6f)};
        fillShape(target, dot, style::kAccent, style::kAccent, false, ring);
    }

    // The rasteriser blends source over destination, which over a transparent start leaves
    // premultiplied colour; PNG wants it straight.
    for (std::uint32_t& pixel : pixels) {
        const std::uint32_t alpha = pixel >> 24;
        if (alpha == 0 || alpha == 255) {
            continue;
        }
        const auto straight = [&](int shift) {
            const std::uint32_t c = (pixel >> shift) & 0xFFu;
            return std::min<std::uint32_t>(255u, (c * 255u + alpha / 2) / alpha) << shift;
        };
        pixel = (alpha << 24) | straight(16) | straight(8) | straight(0);
    }
    return pixels;
}

}  // namespace sw::emblem
