#pragma once

#include <cstdint>

#include "engine/types.h"

namespace sw::platform {

// Where the 720 x 1280 canvas sits in an output of some pixel size: scaled to fit with its aspect
// kept and centred, the rest left as margins. Output coordinates are SDL's: origin top-left, y
// down.
struct Fit {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;
};

Fit fitCanvas(int width, int height);

// Whole output pixels, right and bottom one past the last.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The pixels the canvas covers in an output of that size, as the painters clip to it.
PixelRect canvasArea(const Fit& fit, int width, int height);

// Fills the margins of a frame (`pitch` pixels a row) around its canvas area with the colours at
// the area's edges: each row's band at the left and right takes the row's first and last pixel,
// the bands above and below the colour of the area's top and bottom left corner. (The area's
// outermost pixels, which the scene may cover only in part, count as margin: the colours are
// those one pixel in.) The game's
// background (and a dim over the whole canvas) then reaches the frame's borders with no seam;
// something crossing a corner tints its band while it does. Pixels are copied, of any format.
void extendCanvasEdges(std::uint32_t* pixels, int width, int height, int pitch, PixelRect area);

// Canvas points (origin bottom-left, y up) to output points and back.
Vec2 canvasToOutput(const Fit& fit, Vec2 canvas);
Vec2 outputToCanvas(const Fit& fit, Vec2 output);

}  // namespace sw::platform
