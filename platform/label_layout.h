#pragma once

#include <string>
#include <tuple>

#include "engine/render.h"

namespace sw::platform {

// What both painters need to render a label once and find it again: the text at a whole pixel
// size, with the box width in pixels it wraps to.
struct TextKey {
    std::string text;
    int pixelSize;
    Text::Weight weight;
    int boxWidth;  // pixels; longer lines wrap to it
    TextAlign align;
    friend bool operator<(const TextKey& a, const TextKey& b) {
        return std::tie(a.text, a.pixelSize, a.weight, a.boxWidth, a.align) <
               std::tie(b.text, b.pixelSize, b.weight, b.boxWidth, b.align);
    }
};

// The key of a label drawn at a canvas scale; none (an empty text) for nothing to draw.
TextKey labelKey(const TextDraw& draw, float scale);

// The font file of a weight, in the assets folder.
const char* fontFile(Text::Weight weight);

// The canvas point where the middle of a rendered label goes: the box's centre, moved along the
// label's own axis when it is aligned left or right. `renderedWidth` is in output pixels.
Vec2 labelMiddle(const TextDraw& draw, float renderedWidth, float scale);

}  // namespace sw::platform
