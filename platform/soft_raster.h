#pragma once

#include <cstdint>

#include "engine/render.h"
#include "engine/types.h"

namespace sw::platform {

// 32-bit ARGB pixels in memory (SDL's ARGB8888), with the rectangle that drawing may touch; or,
// with `redLow`, red and blue trade places (bytes R, G, B, A in memory, as a browser's canvas
// reads them).
struct PixelBuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // in pixels
    int clipLeft = 0;
    int clipTop = 0;
    int clipRight = 0;  // one past the last column
    int clipBottom = 0;
    bool redLow = false;
};

// A convex shape placed in output pixels (origin top-left, y down). Its own axes: `across` runs
// along its width, and up is its top, so a gradient and a turn mean the same as on the canvas.
struct RasterShape {
    Vec2 centre;
    float halfWidth = 0;
    float halfHeight = 0;
    float cosTurn = 1;  // the canvas rotation, counter-clockwise
    float sinTurn = 0;
    bool ellipse = false;
    float cornerRadius = 0;  // of a box; half the short side makes a bar
    // Instead: a five-pointed star, point up, its tips on the circle of the shorter half side and
    // its inner corners at kStarInnerRatio of that. Sharp points, the same soft edge.
    bool star = false;
};

// A line just inside a shape's edge.
struct RasterOutline {
    Color color;
    float width = 0;  // pixels; 0 for none
};

// Fills the shape with a colour, or a blend from `bottom` to `top` along its height, with an
// exact one-pixel soft edge at any position, size and turn. An outline is laid over the fill in
// the same pass, so the edge shows neither a seam nor a halo of the fill colour.
void fillShape(PixelBuffer& target, const RasterShape& shape, const Color& bottom, const Color& top,
               bool gradient, const RasterOutline& outline = {});

// The pixels a box of these half sizes in pixels, centred on an output point and turned
// (degrees, counter-clockwise on the canvas), may touch, widened by `pad` pixels all round.
PixelRect turnedBoxReach(Vec2 centre, float halfWidth, float halfHeight, float rotation, float pad);

// The clip rectangle of a buffer as a rectangle, and the buffer clipped to one.
PixelRect clipOf(const PixelBuffer& target);
void setClip(PixelBuffer& target, const PixelRect& area);

// Every pixel inside the clip rectangle set to one opaque colour.
void clearBuffer(PixelBuffer& target, const Color& color);
// Fills the clip area row by row: `bottom` from row `footRow` down, `top` from row `headRow` up,
// and the blend of the two between (a vertical gradient continued beyond the rows it spans).
void clearBufferGradient(PixelBuffer& target, const Color& bottom, const Color& top, float headRow,
                         float footRow);

}  // namespace sw::platform
