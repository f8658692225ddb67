#pragma once

#include "engine/render.h"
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

// Canvas points (origin bottom-left, y up) to output points and back.
Vec2 canvasToOutput(const Fit& fit, Vec2 canvas);
Vec2 outputToCanvas(const Fit& fit, Vec2 output);

// The output pixels the canvas covers in an output of this size: nothing is drawn beyond them.
PixelRect canvasPixels(const Fit& fit, int width, int height);

}  // namespace sw::platform
