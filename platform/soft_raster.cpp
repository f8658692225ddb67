#include "platform/soft_raster.h"

#include <algorithm>
#include <cmath>

namespace sw::platform {

namespace {

// x / 255 for x up to 255 * 255, rounded, without a division.
inline std::uint32_t div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

struct Rgba8 {
    std::uint32_t r, g, b, a;
};

Rgba8 toRgba8(const Color& c) {
    auto byte = [](float unit) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// Source over destination, with the source's alpha already scaled by its coverage.
inline void blend(std::uint32_t& pixel, const Rgba8& c, std::uint32_t alpha) {
    if (alpha == 0) {
        return;
    }
    if (alpha >= 255) {
        pixel = 0xff000000u | (c.r << 16) | (c.g << 8) | c.b;
        return;
    }
    const std::uint32_t keep = 255 - alpha;
    const std::uint32_t d = pixel;
    const std::uint32_t r = div255(c.r * alpha + ((d >> 16) & 0xff) * keep);
    const std::uint32_t g = div255(c.g * alpha + ((d >> 8) & 0xff) * keep);
    const std::uint32_t b = div255(c.b * alpha + (d & 0xff) * keep);
    const std::uint32_t a = alpha + div255((d >> 24) * keep);
    pixel = (a << 24) | (r << 16) | (g << 8) | b;
}

// blend() over a run of pixels in one colour and alpha, two channels side by side in each of two
// words (red and blue, alpha and green): the same sums and the same rounding (x / 255 + a is
// (x + 255 a) / 255 exactly), several times as fast over a whole screen (a dim, a fade).
inline void blendRun(std::uint32_t* pixels, int count, const Rgba8& c, std::uint32_t alpha) {
    const std::uint32_t keep = 255 - alpha;
    if (count >= 1024) {
        // A long run (a dim over the screen): each channel's result for each of its 256 values,
        // worked out once, with the very same sums.
        std::uint32_t red[256];
        std::uint32_t green[256];
        std::uint32_t blue[256];
        std::uint32_t opacity[256];
        for (std::uint32_t v = 0; v < 256; ++v) {
            red[v] = div255(c.r * alpha + v * keep) << 16;
            green[v] = div255(c.g * alpha + v * keep) << 8;
            blue[v] = div255(c.b * alpha + v * keep);
            opacity[v] = (alpha + div255(v * keep)) << 24;
        }
        for (int i = 0; i < count; ++i) {
            const std::uint32_t d = pixels[i];
            pixels[i] =
                opacity[d >> 24] | red[(d >> 16) & 0xff] | green[(d >> 8) & 0xff] | blue[d & 0xff];
        }
        return;
    }
    const std::uint32_t sourceRedBlue = ((c.r * alpha) << 16) + c.b * alpha + 0x00800080u;
    const std::uint32_t sourceAlphaGreen = ((255 * alpha) << 16) + c.g * alpha + 0x00800080u;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t d = pixels[i];
        // Each lane stays under 255 * 255 + 128, so neither carries into the other.
        std::uint32_t redBlue = (d & 0x00ff00ffu) * keep + sourceRedBlue;
        redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        std::uint32_t alphaGreen = ((d >> 8) & 0x00ff00ffu) * keep + sourceAlphaGreen;
        alphaGreen = ((alphaGreen + ((alphaGreen >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        pixels[i] = (alphaGreen << 8) | redBlue;
    }
}

// A unit value in 0..1 as a byte, rounded.
inline std::uint32_t unitByte(float value) {
    return static_cast<std::uint32_t>(value * 255.0f + 0.5f);
}

inline float coverageOf(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// The shape in its own frame: signed distance to its edge in pixels, negative inside.
class Geometry {
  public:
    explicit Geometry(const RasterShape& shape) : s_(shape) {
        radius_ = std::clamp(shape.cornerRadius, 0.0f, std::min(shape.halfWidth, shape.halfHeight));
        coreWidth_ = shape.halfWidth - radius_;
        coreHeight_ = shape.halfHeight - radius_;
        circle_ = shape.ellipse && std::abs(shape.halfWidth - shape.halfHeight) < 1e-3f;
        const float a = std::max(shape.halfWidth, 1e-3f);
        const float b = std::max(shape.halfHeight, 1e-3f);
        invA_ = 1.0f / a;
        invB_ = 1.0f / b;
        invA2_ = invA_ * invA_;
        invB2_ = invB_ * invB_;
        shortHalf_ = std::min(a, b);
    }

    // The shape's own coordinates of an output point: along its width, and up.
    void local(float x, float y, float& u, float& v) const {
        const float dx = x - s_.centre.x;
        const float dy = y - s_.centre.y;
        u = dx * s_.cosTurn - dy * s_.sinTurn;
        v = -dx * s_.sinTurn - dy * s_.cosTurn;
    }

    float distance(float u, float v) const {
        if (s_.star) {
            return starDistance(u, v);
        }
        if (s_.ellipse) {
            if (circle_) {
                return std::sqrt(u * u + v * v) - s_.halfWidth;
            }
            // The distance to an ellipse has no closed form; the implicit function over its
            // gradient is exact on the edge, which is all a soft edge needs.
            const float k0 = std::sqrt(u * u * invA2_ + v * v * invB2_);
            const float k1 = std::sqrt(u * u * invA2_ * invA2_ + v * v * invB2_ * invB2_);
            return k1 > 0 ? k0 * (k0 - 1.0f) / k1 : -shortHalf_;
        }
        const float ax = std::abs(u) - coreWidth_;
        const float ay = std::abs(v) - coreHeight_;
        if (ax <= 0 || ay <= 0) {
            return std::max(ax, ay) - radius_;
        }
        return std::sqrt(ax * ax + ay * ay) - radius_;
    }

    // A star's distance: the point folded into the half of one point's sector, then measured to
    // that half's edge, from the tip to the inner corner.
    float starDistance(float u, float v) const {
        constexpr float kSector = 2.0f * 3.14159265f / 5.0f;
        const float tip = std::min(s_.halfWidth, s_.halfHeight);
        const float inner = tip * kStarInnerRatio;
        const float radius = std::sqrt(u * u + v * v);
        float angle = std::atan2(u, v);  // from the top, clockwise
        angle = std::abs(angle - kSector * std::round(angle / kSector));
        const float qx = radius * std::sin(angle);
        const float qy = radius * std::cos(angle);
        const float ex = inner * std::sin(kSector / 2);
        const float ey = inner * std::cos(kSector / 2) - tip;
        const float px = qx;
        const float py = qy - tip;
        const float h = std::clamp((px * ex + py * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        const float dx = px - ex * h;
        const float dy = py - ey * h;
        const float d = std::sqrt(dx * dx + dy * dy);
        return ex * py - ey * px < 0 ? -d : d;
    }

    // The columns of a row that the shape's rectangle, grown by a pixel, crosses.
    bool span(int row, const PixelBuffer& target, int& first, int& last) const {
        const float dy = static_cast<float>(row) + 0.5f - s_.centre.y;
        const float extentU = s_.halfWidth + 1.0f;
        const float extentV = s_.halfHeight + 1.0f;
        float low = -1e9f;
        float high = 1e9f;
        // |dx cos - dy sin| <= extentU and |-dx sin - dy cos| <= extentV, solved for dx.
        auto limit = [&](float slope, float offset, float extent) {
            if (std::abs(slope) < 1e-6f) {
                return std::abs(offset) <= extent;
            }
            float a = (-extent - offset) / slope;
            float b = (extent - offset) / slope;
            if (a > b) {
                std::swap(a, b);
            }
            low = std::max(low, a);
            high = std::min(high, b);
            return low <= high;
        };
        if (!limit(s_.cosTurn, -dy * s_.sinTurn, extentU) ||
            !limit(-s_.sinTurn, -dy * s_.cosTurn, extentV)) {
            return false;
        }
        if (circle_) {
            // A round dot's rows are shorter than its square's: no need to look at the corners.
            const float reach = s_.halfWidth + 1.0f;
            const float half = reach * reach - dy * dy;
            if (half < 0) {
                return false;
            }
            low = std::max(low, -std::sqrt(half));
            high = std::min(high, std::sqrt(half));
        }
        first = std::max(target.clipLeft, static_cast<int>(std::floor(s_.centre.x + low)));
        last = std::min(target.clipRight - 1, static_cast<int>(std::ceil(s_.centre.x + high)));
        return first <= last;
    }

    void rows(const PixelBuffer& target, int& top, int& bottom) const {
        const float extent = std::abs(s_.sinTurn) * (s_.halfWidth + 1.0f) +
                             std::abs(s_.cosTurn) * (s_.halfHeight + 1.0f);
        top = std::max(target.clipTop, static_cast<int>(std::floor(s_.centre.y - extent)));
        bottom = std::min(target.clipBottom - 1, static_cast<int>(std::ceil(s_.centre.y + extent)));
    }

    const RasterShape& shape() const { return s_; }

  private:
    RasterShape s_;
    float radius_ = 0;
    float coreWidth_ = 0;
    float coreHeight_ = 0;
    bool circle_ = false;
    float invA_ = 1, invB_ = 1, invA2_ = 1, invB2_ = 1;
    float shortHalf_ = 0;
};

// The paint of a point: flat, or blended by height between two colours.
class Paint {
  public:
    Paint(const Color& bottom, const Color& top, bool gradient, float halfHeight)
        : bottom_(bottom),
          top_(top),
          gradient_(gradient && halfHeight > 0),
          half_(halfHeight),
          flat_(toRgba8(bottom)) {}

    bool flat() const { return !gradient_; }
    Rgba8 at(float v) const {
        if (!gradient_) {
            return flat_;
        }
        const float t = std::clamp((v + half_) / (2.0f * half_), 0.0f, 1.0f);
        return toRgba8(lerp(bottom_, top_, t));
    }

  private:
    Color bottom_;
    Color top_;
    bool gradient_;
    float half_;
    Rgba8 flat_;
};

// A colour with premultiplied alpha, all in 0..1, for the few pixels where layers meet.
struct Layer {
    float r = 0, g = 0, b = 0, a = 0;
};

Layer premultiplied(const Rgba8& c) {
    const float a = static_cast<float>(c.a) / 255.0f;
    return {static_cast<float>(c.r) / 255.0f * a, static_cast<float>(c.g) / 255.0f * a,
            static_cast<float>(c.b) / 255.0f * a, a};
}

Rgba8 straight(const Layer& layer) {
    if (layer.a <= 0) {
        return {0, 0, 0, 0};
    }
    auto byte = [](float value) { return unitByte(std::clamp(value, 0.0f, 1.0f)); };
    return {byte(layer.r / layer.a), byte(layer.g / layer.a), byte(layer.b / layer.a),
            byte(layer.a)};
}

Layer over(const Layer& top, const Layer& under) {
    const float keep = 1.0f - top.a;
    return {top.r + under.r * keep, top.g + under.g * keep, top.b + under.b * keep,
            top.a + under.a * keep};
}

void blendLayer(std::uint32_t& pixel, const Layer& layer) {
    if (layer.a <= 0) {
        return;
    }
    auto unit = [](std::uint32_t byte) { return static_cast<float>(byte) / 255.0f; };
    const float keep = 1.0f - layer.a;
    const std::uint32_t d = pixel;
    auto byte = [](float value) { return unitByte(std::clamp(value, 0.0f, 1.0f)); };
    pixel = (byte(layer.a + unit(d >> 24) * keep) << 24) |
            (byte(layer.r + unit((d >> 16) & 0xff) * keep) << 16) |
            (byte(layer.g + unit((d >> 8) & 0xff) * keep) << 8) |
            byte(layer.b + unit(d & 0xff) * keep);
}

}  // namespace

// The colour as the buffer stores it: every sum treats red and blue alike, so trading the two in
// the colours trades them in the pixels.
Color inOrder(const PixelBuffer& target, const Color& color) {
    return target.redLow ? Color{color.b, color.g, color.r, color.a} : color;
}

void fillShape(PixelBuffer& target, const RasterShape& shape, const Color& bottomColor,
               const Color& topColor, bool gradient, const RasterOutline& outlineColour) {
    if (shape.halfWidth <= 0 || shape.halfHeight <= 0) {
        return;
    }
    const Color bottom = inOrder(target, bottomColor);
    const Color top = inOrder(target, topColor);
    const RasterOutline outline{inOrder(target, outlineColour.color), outlineColour.width};
    const Geometry geometry(shape);
    const Paint paint(bottom, top, gradient, shape.halfHeight);
    const float line = std::min(outline.width, std::min(shape.halfWidth, shape.halfHeight));
    const bool stroked = line > 0 && outline.color.a > 0;
    const Layer lineLayer = premultiplied(toRgba8(outline.color));
    // Where the line covers a whole pixel over a flat fill, one colour does.
    const Rgba8 lineOverFlat = straight(over(lineLayer, premultiplied(paint.at(0))));
    // Unturned gradients change only from row to row.
    const bool rowPaint = paint.flat() || std::abs(shape.sinTurn) < 1e-6f;
    // Pixels this far inside show the fill alone; the set of them is convex, like the shape.
    const float solidDepth = stroked ? -0.5f - line : -0.5f;

    int firstRow = 0;
    int lastRow = 0;
    geometry.rows(target, firstRow, lastRow);
    for (int row = firstRow; row <= lastRow; ++row) {
        int first = 0;
        int last = 0;
        if (!geometry.span(row, target, first, last)) {
            continue;
        }
        std::uint32_t* pixels = target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch;
        const float y = static_cast<float>(row) + 0.5f;
        // One pixel of the edge or the outline: answers whether it is solid fill instead.
        auto edgePixel = [&](int column) {
            float u = 0;
            float v = 0;
            geometry.local(static_cast<float>(column) + 0.5f, y, u, v);
            const float d = geometry.distance(u, v);
            if (d <= solidDepth) {
                return true;
            }
            const Rgba8 c = paint.at(v);
            const float cover = coverageOf(d);
            if (!stroked) {
                blend(pixels[column], c,
                      static_cast<std::uint32_t>(static_cast<float>(c.a) * cover + 0.5f));
                return false;
            }
            const float onLine = 1.0f - coverageOf(d + line);
            if (cover >= 1.0f && onLine >= 1.0f && paint.flat()) {
                blend(pixels[column], lineOverFlat, lineOverFlat.a);
                return false;
            }
            const Layer fill = premultiplied(c);
            const Layer lined = over(lineLayer, fill);
            const float weight = cover;
            blendLayer(pixels[column], {(fill.r + (lined.r - fill.r) * onLine) * weight,
                                        (fill.g + (lined.g - fill.g) * onLine) * weight,
                                        (fill.b + (lined.b - fill.b) * onLine) * weight,
                                        (fill.a + (lined.a - fill.a) * onLine) * weight});
            return false;
        };
        if (shape.star) {
            // Not convex: a row may cross two points with the background between, so every
            // pixel is measured.
            for (int column = first; column <= last; ++column) {
                if (edgePixel(column)) {
                    float u = 0;
                    float v = 0;
                    geometry.local(static_cast<float>(column) + 0.5f, y, u, v);
                    const Rgba8 c = paint.at(v);
                    blend(pixels[column], c, c.a);
                }
            }
            continue;
        }
        // In from the left to the first solid pixel, and from the right to the last: between
        // them all is solid, since the solid part of a convex shape is convex.
        int solidFirst = last + 1;
        for (int column = first; column <= last; ++column) {
            if (edgePixel(column)) {
                solidFirst = column;
                break;
            }
        }
        if (solidFirst > last) {
            continue;
        }
        int solidLast = solidFirst;
        for (int column = last; column > solidFirst; --column) {
            if (edgePixel(column)) {
                solidLast = column;
                break;
            }
        }
        float u = 0;
        float v = 0;
        if (rowPaint) {
            geometry.local(static_cast<float>(solidFirst) + 0.5f, y, u, v);
            const Rgba8 c = paint.at(v);
            if (c.a >= 255) {
                std::fill(pixels + solidFirst, pixels + solidLast + 1,
                          0xff000000u | (c.r << 16) | (c.g << 8) | c.b);
            } else if (c.a > 0) {
                blendRun(pixels + solidFirst, solidLast - solidFirst + 1, c, c.a);
            }
        } else {
            for (int column = solidFirst; column <= solidLast; ++column) {
                geometry.local(static_cast<float>(column) + 0.5f, y, u, v);
                const Rgba8 c = paint.at(v);
                blend(pixels[column], c, c.a);
            }
        }
    }
}

PixelRect turnedBoxReach(Vec2 centre, float halfWidth, float halfHeight, float rotation,
                         float pad) {
    const float turn = rotation * 3.14159265358979f / 180.0f;
    const float cs = std::abs(std::cos(turn));
    const float sn = std::abs(std::sin(turn));
    const float reachX = std::abs(halfWidth) * cs + std::abs(halfHeight) * sn + pad;
    const float reachY = std::abs(halfWidth) * sn + std::abs(halfHeight) * cs + pad;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(reachX) ||
        !std::isfinite(reachY)) {
        return {};
    }
    // Clamped well inside int, so a shape far off screen reaches nothing odd.
    auto whole = [](float value) { return static_cast<int>(std::clamp(value, -1.0e8f, 1.0e8f)); };
    return {whole(std::floor(centre.x - reachX)), whole(std::floor(centre.y - reachY)),
            whole(std::ceil(centre.x + reachX)) + 1, whole(std::ceil(centre.y + reachY)) + 1};
}

PixelRect clipOf(const PixelBuffer& target) {
    return {target.clipLeft, target.clipTop, target.clipRight, target.clipBottom};
}

void setClip(PixelBuffer& target, const PixelRect& area) {
    const PixelRect inside = area.intersected({0, 0, target.width, target.height});
    target.clipLeft = inside.left;
    target.clipTop = inside.top;
    target.clipRight = inside.right;
    target.clipBottom = inside.bottom;
}

void clearBuffer(PixelBuffer& target, const Color& color) {
    const Rgba8 c = toRgba8(inOrder(target, color));
    const std::uint32_t pixel = 0xff000000u | (c.r << 16) | (c.g << 8) | c.b;
    for (int row = target.clipTop; row < target.clipBottom; ++row) {
        std::uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch;
        std::fill(line + target.clipLeft, line + target.clipRight, pixel);
    }
}

void clearBufferGradient(PixelBuffer& target, const Color& bottom, const Color& top, float headRow,
                         float footRow) {
    const float span = footRow - headRow;
    for (int row = target.clipTop; row < target.clipBottom; ++row) {
        const float t =
            span > 0 ? std::clamp((footRow - (static_cast<float>(row) + 0.5f)) / span, 0.0f, 1.0f)
                     : 0.0f;
        const Color blend{bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t,
                          bottom.b + (top.b - bottom.b) * t, 1};
        const Rgba8 c = toRgba8(inOrder(target, blend));
        const std::uint32_t pixel = 0xff000000u | (c.r << 16) | (c.g << 8) | c.b;
        std::uint32_t* line = target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch;
        std::fill(line + target.clipLeft, line + target.clipRight, pixel);
    }
}

}  // namespace sw::platform
