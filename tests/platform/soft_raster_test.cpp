// The rasteriser on a plain pixel buffer: a shape's coverage adds up to its true area wherever
// it sits, at any turn, and nothing is drawn outside the clip.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/soft_raster.h"

namespace {

using sw::Color;
using sw::platform::fillShape;
using sw::platform::PixelBuffer;
using sw::platform::RasterOutline;
using sw::platform::RasterShape;

constexpr float kPi = 3.14159265f;

struct Buffer {
    explicit Buffer(int width, int height)
        : pixels(static_cast<std::size_t>(width * height), 0xff000000u) {
        view.pixels = pixels.data();
        view.width = width;
        view.height = height;
        view.pitch = width;
        view.clipRight = width;
        view.clipBottom = height;
    }
    // The red channel summed over the buffer, in pixels of full coverage.
    double coveredArea() const {
        double sum = 0;
        for (std::uint32_t p : pixels) {
            sum += static_cast<double>((p >> 16) & 0xff) / 255.0;
        }
        return sum;
    }
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y * view.width + x)];
    }
    std::vector<std::uint32_t> pixels;
    PixelBuffer view;
};

RasterShape placed(float x, float y, float halfWidth, float halfHeight, float degrees) {
    RasterShape shape;
    shape.centre = {x, y};
    shape.halfWidth = halfWidth;
    shape.halfHeight = halfHeight;
    shape.cosTurn = std::cos(degrees * kPi / 180.0f);
    shape.sinTurn = std::sin(degrees * kPi / 180.0f);
    return shape;
}

struct AreaCase {
    const char* name;
    RasterShape shape;
    double area;
    // A share of the area; a straight-edge fade overshoots a little on tight curves.
    double tolerance = 0.01;
};

RasterShape circle(float x, float y, float radius) {
    RasterShape shape = placed(x, y, radius, radius, 0);
    shape.ellipse = true;
    return shape;
}

RasterShape bar(float x, float y, float length, float thickness, float degrees) {
    RasterShape shape = placed(x, y, length * 0.5f, thickness * 0.5f, degrees);
    shape.cornerRadius = thickness * 0.5f;
    return shape;
}

RasterShape rounded(float x, float y, float w, float h, float r, float degrees) {
    RasterShape shape = placed(x, y, w * 0.5f, h * 0.5f, degrees);
    shape.cornerRadius = r;
    return shape;
}

// A five-pointed star, its tips `radius` from the middle.
RasterShape star(float x, float y, float radius, float degrees) {
    RasterShape shape = placed(x, y, radius, radius, degrees);
    shape.star = true;
    return shape;
}

// Ten triangles from the middle to a tip and an inner corner, 36 degrees apart.
double starArea(double radius) {
    return 5 * radius * radius * sw::kStarInnerRatio * std::sin(kPi / 5);
}

class CoveredArea : public testing::TestWithParam<AreaCase> {};

TEST_P(CoveredArea, MatchesTheShapesAreaWhereverItSits) {
    const AreaCase& c = GetParam();
    Buffer buffer(200, 200);
    fillShape(buffer.view, c.shape, {1, 1, 1, 1}, {1, 1, 1, 1}, false);
    // Coverage errors of a whole pixel along the edge would be several percent.
    EXPECT_NEAR(buffer.coveredArea(), c.area, c.area * c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CoveredArea,
    testing::Values(AreaCase{"circle", circle(100.37f, 90.81f, 20.3f), kPi * 20.3 * 20.3},
                    AreaCase{"small_circle", circle(50.5f, 50.5f, 4.2f), kPi * 4.2 * 4.2, 0.02},
                    AreaCase{"ellipse",
                             [] {
                                 RasterShape s = circle(100.2f, 100.7f, 60);
                                 s.halfHeight = 25;
                                 return s;
                             }(),
                             kPi * 60 * 25},
                    AreaCase{"square_turned", placed(100.25f, 99.6f, 30, 30, 17), 60.0 * 60},
                    AreaCase{"bar_at_30", bar(100.3f, 100.1f, 150, 12, 30), 138.0 * 12 + kPi * 36},
                    AreaCase{"thin_bar_at_71", bar(99.8f, 100.45f, 120, 3, 71),
                             117.0 * 3 + kPi * 2.25},
                    AreaCase{"rounded_at_45", rounded(100.5f, 100.5f, 100, 60, 15, 45),
                             100.0 * 60 - (4 - kPi) * 15 * 15},
                    AreaCase{"star", star(100.3f, 99.8f, 60, 0), starArea(60), 0.02},
                    AreaCase{"small_star_turned", star(50.6f, 50.2f, 9, 23), starArea(9), 0.05}),
    [](const testing::TestParamInfo<AreaCase>& param) { return param.param.name; });

// A star is not convex: the notches between its points stay as they were, its points are sharp.
TEST(SoftRaster, AStarsNotchesStayClearAndItsPointsReachTheirTips) {
    Buffer buffer(200, 200);
    fillShape(buffer.view, star(100, 100, 80, 0), {1, 1, 1, 1}, {1, 1, 1, 1}, false);
    const auto lit = [&](int x, int y) { return ((buffer.at(x, y) >> 16) & 0xff) > 200; };
    const auto dark = [&](int x, int y) { return ((buffer.at(x, y) >> 16) & 0xff) < 30; };
    EXPECT_TRUE(lit(100, 100)) << "the middle";
    EXPECT_TRUE(lit(100, 26)) << "just under the top tip (y down)";
    EXPECT_TRUE(dark(100, 17)) << "above the top tip";
    // Halfway out between the top point and the upper right one, on the row between them.
    EXPECT_TRUE(dark(140, 50)) << "the notch between two points";
    EXPECT_TRUE(dark(100, 160)) << "the notch under the middle, between the two lower points";
    EXPECT_TRUE(lit(100, 60)) << "inside the top point";
}

TEST(SoftRaster, AnOutlineCoversItsRingOverTheFill) {
    Buffer buffer(200, 200);
    // An invisible fill shows the outline alone: a ring of the shape minus its inset.
    fillShape(buffer.view, circle(100.3f, 100.6f, 40), {0, 0, 0, 0}, {0, 0, 0, 0}, false,
              RasterOutline{{1, 1, 1, 1}, 6});
    EXPECT_NEAR(buffer.coveredArea(), kPi * (40.0 * 40 - 34.0 * 34), 15);
    EXPECT_EQ(buffer.at(100, 100), 0xff000000u) << "the middle stays as it was";
}

TEST(SoftRaster, HalfTransparentFillsBlendOnceEvenWhereScansMeet) {
    Buffer buffer(100, 100);
    fillShape(buffer.view, placed(50, 50, 30, 20, 33), {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, false);
    // Every pixel fully inside is half white: none twice blended where the scans from the left
    // and from the right meet.
    EXPECT_EQ(buffer.at(50, 50) & 0xffffffu, 0x808080u);
    for (int x = 35; x <= 65; ++x) {
        EXPECT_EQ(buffer.at(x, 50) & 0xffffffu, 0x808080u) << "at " << x;
    }
}

TEST(SoftRaster, NothingIsDrawnOutsideTheClipEvenForShapesPastTheBuffer) {
    Buffer buffer(100, 100);
    buffer.view.clipLeft = 20;
    buffer.view.clipTop = 10;
    buffer.view.clipRight = 80;
    buffer.view.clipBottom = 90;
    fillShape(buffer.view, circle(0, 0, 150), {1, 1, 1, 1}, {1, 1, 1, 1}, false);
    fillShape(buffer.view, bar(110, 50, 300, 30, 80), {1, 1, 1, 1}, {1, 1, 1, 1}, false);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 20 && x < 80 && y >= 10 && y < 90;
            if (!inside) {
                ASSERT_EQ(buffer.at(x, y), 0xff000000u) << "at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(buffer.at(50, 50), 0xffffffffu);
}

TEST(SoftRaster, AGradientIsExactAtItsEndsAndTurnsWithItsShape) {
    Buffer buffer(100, 100);
    // Turned a quarter counter-clockwise, its bottom colour faces right on the screen.
    fillShape(buffer.view, placed(50, 50, 50, 50, 90), {1, 0, 0, 1}, {0, 0, 1, 1}, true);
    auto red = [&](int x, int y) { return static_cast<int>((buffer.at(x, y) >> 16) & 0xff); };
    auto blue = [&](int x, int y) { return static_cast<int>(buffer.at(x, y) & 0xff); };
    EXPECT_GE(red(99, 50), 252);
    EXPECT_LE(blue(99, 50), 3);
    EXPECT_LE(red(0, 50), 3);
    EXPECT_GE(blue(0, 50), 252);
    EXPECT_NEAR(red(50, 50), 128, 3);
    EXPECT_EQ(buffer.at(50, 0), buffer.at(50, 99)) << "no change along the turned rows";
}

}  // namespace
