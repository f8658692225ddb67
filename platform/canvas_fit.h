#pragma once

#include <cstdint>

#include "engine/render.h"
#include "engine/types.h"

namespace sw::platform {

// Where the canvas sits in an output of some pixel size: 720 units wide and as tall as the
// output's shape asks (Canvas::heightFor: 1280 at 9:16 or wider, up to 1680 at 9:21), scaled to
// fit and centred, the rest left as margins. Output coordinates are SDL's: origin top-left, y
// down.
struct Fit {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;
    float canvasHeight = Canvas::referenceHeight;
};

Fit fitCanvas(int width, int height);

// Fills what lies around `area` in a frame (`pitch` pixels a row) with the colours at the area's
// edges: each row's band at the left and right takes the row's first and last pixel, the bands
// above and below the colour of the area's top and bottom left corner. (The area's outermost
// pixels, which a picture may cover only in part, count as outside: the colours are those one
// pixel in.) The browser puts the game's picture, which leaves out the phone's safe-area insets,
// in the whole window this way: its background reaches the window's edges with no band or seam.
// Pixels are copied, of any format.
void extendCanvasEdges(std::uint32_t* pixels, int width, int height, int pitch, PixelRect area);

// Canvas points (origin bottom-left, y up) to output points and back.
Vec2 canvasToOutput(const Fit& fit, Vec2 canvas);
Vec2 outputToCanvas(const Fit& fit, Vec2 output);

// The fit that draws a layer placed at `place` on the canvas into a picture of its own: the
// layer's origin lands on the picture's pixel (originX, originY), moved by where it falls within
// a pixel at its place (not at all for a layer on whole pixels), so the picture laid at a whole
// pixel is the layer drawn in place.
Fit layerFit(const Fit& fit, Vec2 place, int originX = 0, int originY = 0);

// The output pixels the canvas covers in an output of this size: nothing is drawn beyond them.
PixelRect canvasPixels(const Fit& fit, int width, int height);

}  // namespace sw::platform
