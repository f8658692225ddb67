// The canvas in a window of any shape: scaled to fit, centred, aspect kept, y turned over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/canvas_fit.h"

namespace {

using sw::PixelRect;
using sw::Vec2;
using sw::platform::canvasToOutput;
using sw::platform::extendCanvasEdges;
using sw::platform::Fit;
using sw::platform::fitCanvas;
using sw::platform::outputToCanvas;

struct FitCase {
    const char* name;
    int width;
    int height;
    Fit expected;
};

class FitCanvas : public testing::TestWithParam<FitCase> {};

TEST_P(FitCanvas, ScalesToTheTighterSideAndCentresTheRest) {
    const FitCase& c = GetParam();
    const Fit fit = fitCanvas(c.width, c.height);
    EXPECT_FLOAT_EQ(fit.scale, c.expected.scale);
    EXPECT_FLOAT_EQ(fit.offsetX, c.expected.offsetX);
    EXPECT_FLOAT_EQ(fit.offsetY, c.expected.offsetY);

    // The canvas's corners land on the corners of the fitted area: bottom-left of the canvas is
    // the output's lower left (largest y), top-right its upper right.
    const Vec2 bottomLeft = canvasToOutput(fit, {0, 0});
    EXPECT_FLOAT_EQ(fit.canvasHeight, c.expected.canvasHeight);
    const Vec2 topRight = canvasToOutput(fit, {720, fit.canvasHeight});
    EXPECT_FLOAT_EQ(bottomLeft.x, fit.offsetX);
    EXPECT_FLOAT_EQ(bottomLeft.y, static_cast<float>(c.height) - fit.offsetY);
    EXPECT_FLOAT_EQ(topRight.x, static_cast<float>(c.width) - fit.offsetX);
    EXPECT_FLOAT_EQ(topRight.y, fit.offsetY);
}

INSTANTIATE_TEST_SUITE_P(
    WindowShapes, FitCanvas,
    testing::Values(FitCase{"exact", 720, 1280, {1, 0, 0, 1280}},
                    FitCase{"half", 360, 640, {0.5f, 0, 0, 1280}},
                    // Taller phones: the canvas grows with them, no bands.
                    FitCase{"tall", 720, 1600, {1, 0, 0, 1600}},
                    FitCase{"phone", 390, 844, {390.0f / 720, 0, 0, 720.0f * 844 / 390}},
                    FitCase{"nineByTwentyOne", 360, 840, {0.5f, 0, 0, 1680}},
                    // Taller than 9:21: the canvas stops, bands above and
                    // below.
                    FitCase{"taller", 360, 1000, {0.5f, 0, 80, 1680}},
                    // A desktop monitor: bands left and right.
                    FitCase{"wide", 1920, 1080, {0.84375f, 656.25f, 0, 1280}},
                    FitCase{"square", 1000, 1000, {0.78125f, 218.75f, 0, 1280}}),
    [](const testing::TestParamInfo<FitCase>& param) { return param.param.name; });

TEST(FitCanvas, AMinimisedWindowGivesAFitThatMapsNothingAndDividesByNothing) {
    for (const Fit& fit : {fitCanvas(0, 0), fitCanvas(0, 800), fitCanvas(-5, 100)}) {
        const Vec2 point = outputToCanvas(fit, {10, 10});
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
    }
}

TEST(FitCanvas, AHighDpiDrawableOfTwiceTheSizeShowsTheSamePicture) {
    // Events come in window points, drawing goes to drawable pixels: both must agree on where
    // a canvas point is.
    const Fit points = fitCanvas(450, 900);
    const Fit pixels = fitCanvas(900, 1800);
    EXPECT_FLOAT_EQ(pixels.scale, 2 * points.scale);
    for (Vec2 canvas : {Vec2{0, 0}, Vec2{360, 640}, Vec2{700, 20}}) {
        const Vec2 point = canvasToOutput(points, canvas);
        const Vec2 pixel = canvasToOutput(pixels, canvas);
        EXPECT_FLOAT_EQ(pixel.x, 2 * point.x);
        EXPECT_FLOAT_EQ(pixel.y, 2 * point.y);
    }
}

TEST(FitCanvas, PointsSurviveTheRoundTripAndMarginsLieOutsideTheCanvas) {
    for (const Fit& fit : {fitCanvas(720, 1280), fitCanvas(1920, 1080), fitCanvas(411, 914)}) {
        for (Vec2 canvas : {Vec2{0, 0}, Vec2{720, 1280}, Vec2{123.5f, 987.25f}}) {
            const Vec2 back = outputToCanvas(fit, canvasToOutput(fit, canvas));
            EXPECT_NEAR(back.x, canvas.x, 1e-3);
            EXPECT_NEAR(back.y, canvas.y, 1e-3);
        }
    }
    // A click in the left band of a wide window is left of the canvas, not on its edge.
    const Vec2 inBand = outputToCanvas(fitCanvas(1920, 1080), {100, 540});
    EXPECT_LT(inBand.x, 0);
    EXPECT_NEAR(inBand.y, 640, 1e-3);
}

// A frame whose canvas area holds a different colour in each row (a vertical gradient) and
// stray values everywhere else.
struct Frame {
    int width;
    int height;
    PixelRect area;
    std::vector<std::uint32_t> pixels;

    Frame(int w, int h, PixelRect a) : width(w), height(h), area(a), pixels(w * h, 0xDEADBEEFu) {
        for (int y = a.top; y < a.bottom; ++y) {
            for (int x = a.left; x < a.right; ++x) {
                at(x, y) = 0xFF000000u + static_cast<std::uint32_t>(y);
            }
        }
    }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)]; }
    void extend() { extendCanvasEdges(pixels.data(), width, height, width, area); }
};

TEST(ExtendCanvasEdges, BandsAboveAndBelowTakeTheColourJustInsideTheAreasTopAndFoot) {
    Frame frame(6, 14, {0, 4, 6, 10});
    frame.extend();
    for (int x = 0; x < 6; ++x) {
        for (int y = 0; y <= 4; ++y) {
            // The area's own top row may be only partly covered: it takes row 5's colour too.
            EXPECT_EQ(frame.at(x, y), 0xFF000005u) << x << "," << y;
        }
        for (int y = 9; y < 14; ++y) {
            EXPECT_EQ(frame.at(x, y), 0xFF000008u) << x << "," << y;
        }
        EXPECT_EQ(frame.at(x, 6), 0xFF000006u);  // the area itself is kept
    }
}

TEST(ExtendCanvasEdges, BandsBesideTheAreaContinueEachRow) {
    Frame frame(12, 6, {4, 0, 8, 6});
    // Something crossing the area's right edge on one row only tints that row's band.
    frame.at(6, 2) = 0xFF00FF00u;
    frame.extend();
    for (int y = 1; y < 5; ++y) {
        const std::uint32_t row = 0xFF000000u + static_cast<std::uint32_t>(y);
        for (int x = 0; x <= 4; ++x) {
            EXPECT_EQ(frame.at(x, y), row) << x << "," << y;
        }
        for (int x = 7; x < 12; ++x) {
            EXPECT_EQ(frame.at(x, y), y == 2 ? 0xFF00FF00u : row) << x << "," << y;
        }
    }
}

TEST(ExtendCanvasEdges, AFrameWithNextToNoCanvasIsLeftAlone) {
    for (const PixelRect area :
         {PixelRect{0, 0, 0, 0}, PixelRect{2, 2, 4, 9}, PixelRect{3, 3, 2, 8}}) {
        Frame frame(6, 10, area);
        const std::vector<std::uint32_t> before = frame.pixels;
        frame.extend();
        EXPECT_EQ(frame.pixels, before);
    }
}

}  // namespace
