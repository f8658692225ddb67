// The game's emblem as an icon: the desktop's on a rounded tile with clear corners, the web app's
// maskable one filling its square, with the figure inside the middle circle every mask keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "scenes/style.h"
#include "tools/emblem/emblem.h"

namespace {

std::uint32_t accentPixel() {
    const sw::Color c = style::kAccent;
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// Whether a pixel is (close to) the figure's accent colour.
bool isAccent(std::uint32_t pixel) {
    const std::uint32_t accent = accentPixel();
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((pixel >> shift) & 0xFFu);
        const int b = static_cast<int>((accent >> shift) & 0xFFu);
        if (std::abs(a - b) > 12) {
            return false;
        }
    }
    return (pixel >> 24) == 0xFFu;
}

TEST(Emblem, TheDesktopIconHasClearCornersAndTheMaskableOneFillsItsSquare) {
    for (int size : {192, 512}) {
        const auto tile = sw::emblem::drawEmblem(size, false);
        const auto maskable = sw::emblem::drawEmblem(size, true);
        for (int corner : {0, size - 1, size * (size - 1), size * size - 1}) {
            EXPECT_EQ(tile[static_cast<std::size_t>(corner)] >> 24, 0u) << size;
            EXPECT_EQ(maskable[static_cast<std::size_t>(corner)] >> 24, 0xFFu) << size;
        }
    }
}

TEST(Emblem, TheMaskableFigureStaysInsideTheCircleEveryMaskKeeps) {
    for (int size : {192, 512}) {
        const auto pixels = sw::emblem::drawEmblem(size, true);
        const float middle = (static_cast<float>(size) - 1) / 2;
        int accent = 0;
        float farthest = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                if (isAccent(pixels[static_cast<std::size_t>(y * size + x)])) {
                    ++accent;
                    farthest = std::max(farthest, std::hypot(x - middle, y - middle));
                }
            }
        }
        EXPECT_GT(accent, size * size / 100) << "the figure is drawn at " << size;
        // The safe zone of a maskable icon: a circle of four fifths of the side across.
        EXPECT_LT(farthest, 0.4f * static_cast<float>(size)) << size;
    }
}

}  // namespace
