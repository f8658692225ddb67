/*
 * Turns a label's draw request into the cache key, the font file and the centre point a painter
 * renders and places it with. Colour, position and rotation stay out of the key, so a label that
 * only moves, turns or fades keeps the same one.
 */
#include "platform/label_layout.h"

#include <algorithm>
#include <cmath>

namespace sw::platform {

namespace {
constexpr float kPi = 3.14159265358979f;
// Beyond this a label is a mistake, and would cost a screen's worth of memory per glyph.
constexpr int kLargestFontPixels = 1024;
}  // namespace

TextKey labelKey(const TextDraw& draw, float scale) {
    if (draw.text == nullptr || draw.text->empty() || scale <= 0 || draw.fontSize <= 0) {
        return {"", 0, draw.weight, 0, draw.align};
    }
    const int pixelSize =
        std::clamp(static_cast<int>(std::lround(draw.fontSize * scale)), 1, kLargestFontPixels);
    // Rounded down, so wrapped lines stay within the box.
    const int boxWidth = static_cast<int>(std::floor(std::abs(draw.size.x) * scale));
    return {*draw.text, pixelSize, draw.weight, boxWidth, draw.align};
}

const char* fontFile(Text::Weight weight) {
    switch (weight) {
        case Text::Weight::SemiBold:
            return "fonts/Inter-SemiBold.otf";
        case Text::Weight::Bold:
            return "fonts/Inter-Bold.otf";
        case Text::Weight::Regular:
            break;
    }
    return "fonts/Inter-Regular.otf";
}

Vec2 labelMiddle(const TextDraw& draw, float renderedWidth, float scale) {
    const float halfBox = std::abs(draw.size.x) * 0.5f;
    const float halfText = renderedWidth / scale * 0.5f;
    float along = 0;
    if (draw.align == TextAlign::Left) {
        // A box 200 wide holding text 120 pixels wide at scale 2 gives -100 + 30 = -70, which puts
        // both left edges together.
        along = -halfBox + halfText;
    } else if (draw.align == TextAlign::Right) {
        along = halfBox - halfText;
    }
    const float turn = draw.rotation * kPi / 180.0f;
    return {draw.centre.x + along * std::cos(turn), draw.centre.y + along * std::sin(turn)};
}

}  // namespace sw::platform
