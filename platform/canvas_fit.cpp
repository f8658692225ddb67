#include "platform/canvas_fit.h"

#include <algorithm>
#include <cmath>

#include "engine/ui.h"

namespace sw::platform {

Fit fitCanvas(int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};  // a minimised window: nothing is seen, but no division by zero either
    }
    const float scale = std::min(static_cast<float>(width) / Canvas::referenceWidth,
                                 static_cast<float>(height) / Canvas::referenceHeight);
    return {scale, (static_cast<float>(width) - Canvas::referenceWidth * scale) * 0.5f,
            (static_cast<float>(height) - Canvas::referenceHeight * scale) * 0.5f};
}

Vec2 canvasToOutput(const Fit& fit, Vec2 canvas) {
    return {fit.offsetX + canvas.x * fit.scale,
            fit.offsetY + (Canvas::referenceHeight - canvas.y) * fit.scale};
}

Vec2 outputToCanvas(const Fit& fit, Vec2 output) {
    return {(output.x - fit.offsetX) / fit.scale,
            Canvas::referenceHeight - (output.y - fit.offsetY) / fit.scale};
}

PixelRect canvasPixels(const Fit& fit, int width, int height) {
    const int left = static_cast<int>(std::lround(fit.offsetX));
    const int top = static_cast<int>(std::lround(fit.offsetY));
    return PixelRect{left, top,
                     left + static_cast<int>(std::lround(Canvas::referenceWidth * fit.scale)),
                     top + static_cast<int>(std::lround(Canvas::referenceHeight * fit.scale))}
        .intersected({0, 0, width, height});
}

}  // namespace sw::platform
