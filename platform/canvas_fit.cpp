/*
 * Maps between the canvas and an output of any pixel size, and fills the margins around the
 * canvas. The fit computed first, a scale with two offsets and a canvas height, is what the
 * conversions work from. Canvas y points up and output y down, so each conversion flips y about
 * the canvas height.
 */
#include "platform/canvas_fit.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/ui.h"

namespace sw::platform {

Fit fitCanvas(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};  // a minimised window: nothing is seen, but no division by zero either
    }
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float canvasHeight = Canvas::heightFor(w, h);
    // The tighter side decides. At 1920 by 1080 the canvas is 1280 high, so the scale is
    // min(2.667, 0.84375) = 0.84375; the canvas is 607.5 pixels wide and offsetX is 656.25.
    const float scale = std::min(w / Canvas::referenceWidth, h / canvasHeight);
    return {scale, (w - Canvas::referenceWidth * scale) * 0.5f, (h - canvasHeight * scale) * 0.5f,
            canvasHeight};
}

void extendCanvasEdges(std::uint32_t* pixels, int width, int height, int pitch, PixelRect area) {
    // One pixel comes off each side below, so 3 is the least that leaves a pixel to copy from.
    if (area.right - area.left < 3 || area.bottom - area.top < 3) {
        return;  // next to no canvas shows: nothing to extend
    }
    // The area's outermost pixels may be only partly covered by the scene (its edges fall
    // between pixels): they take the colours from one pixel further in, as the margins do.
    ++area.left;
    ++area.top;
    --area.right;
    --area.bottom;
    std::uint32_t* const first = pixels + static_cast<std::ptrdiff_t>(area.top) * pitch;
    std::uint32_t* const last = pixels + static_cast<std::ptrdiff_t>(area.bottom - 1) * pitch;
    const std::uint32_t above = first[area.left];
    const std::uint32_t below = last[area.left];
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        if (y < area.top || y >= area.bottom) {
            std::fill(row, row + width, y < area.top ? above : below);
            continue;
        }
        // The area must lie within the frame. A left edge given as 10 is now 11, so columns 0 to
        // 10 take the colour of column 11.
        std::fill(row, row + area.left, row[area.left]);
        std::fill(row + area.right, row + width, row[area.right - 1]);
    }
}

Vec2 canvasToOutput(const Fit& fit, Vec2 canvas) {
    return {fit.offsetX + canvas.x * fit.scale,
            fit.offsetY + (fit.canvasHeight - canvas.y) * fit.scale};
}

Fit layerFit(const Fit& fit, Vec2 place, int originX, int originY) {
    const Vec2 at = canvasToOutput(fit, place);
    // The part of a pixel lost by rounding, from -0.5 to 0.5: a place at 100.25 leaves 0.25.
    const Vec2 within{at.x - std::round(at.x), at.y - std::round(at.y)};
    Fit layer = fit;
    layer.offsetX = static_cast<float>(originX) + within.x;
    // canvasToOutput adds the full scaled height for y = 0; taking it off here puts the layer's
    // origin at originY plus the fraction.
    layer.offsetY = static_cast<float>(originY) + within.y - fit.canvasHeight * fit.scale;
    return layer;
}

// Needs a scale other than zero. Points in the margins are not clamped and come out beyond the
// canvas.
Vec2 outputToCanvas(const Fit& fit, Vec2 output) {
    return {(output.x - fit.offsetX) / fit.scale,
            fit.canvasHeight - (output.y - fit.offsetY) / fit.scale};
}

// Offset and size are rounded separately: 656.25 and 607.5 give columns 656 up to, but not
// including, 1264.
PixelRect canvasPixels(const Fit& fit, int width, int height) {
    const int left = static_cast<int>(std::lround(fit.offsetX));
    const int top = static_cast<int>(std::lround(fit.offsetY));
    return PixelRect{left, top,
                     left + static_cast<int>(std::lround(Canvas::referenceWidth * fit.scale)),
                     top + static_cast<int>(std::lround(fit.canvasHeight * fit.scale))}
        .intersected({0, 0, width, height});
}

}  // namespace sw::platform
