// The offscreen renderer, read back from its screenshots: shapes where they belong, in their
// colours, with soft edges; labels aligned in their boxes; missing files logged once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/runtime.h"
#include "picture.h"
#include "platform/sdl_painter.h"
#include "platform/window.h"

namespace {

using picture::between;
using picture::looksLike;
using picture::near;
using picture::Picture;
using picture::Rgb;
using picture::rgb;
using sw::Color;
using sw::ImageDraw;
using sw::Shape;
using sw::TextDraw;
using sw::Vec2;

// The macro is a string literal set by the build, joined to "/assets" at compile time, so the
// tests find the assets from any working directory.
const std::string kAssets = STROKEWISE_SOURCE_DIR "/assets";
const Color kBackground{0.1f, 0.1f, 0.15f, 1};

// Fills in what every shape needs and leaves the other fields at their defaults; callers set
// cornerRadius, outline, color2 or sprite afterwards. The centre is in canvas units with y
// upwards, and the rotation is in degrees counter-clockwise.
ImageDraw shape(Shape kind, Vec2 centre, Vec2 size, Color color, float rotation = 0) {
    ImageDraw draw;
    draw.shape = kind;
    draw.centre = centre;
    draw.size = size;
    draw.color = color;
    draw.rotation = rotation;
    return draw;
}

// The canvas point that lies distance along an axis turned by degrees, and across to the left of
// it. From {360, 700} at 30 degrees, 120 along gives about (463.9, 760), and 12 across moves that
// to about (457.9, 770.4).
Vec2 along(Vec2 centre, float degrees, float distance, float across = 0) {
    const float turn = degrees * 3.14159265f / 180.0f;
    return {centre.x + distance * std::cos(turn) - across * std::sin(turn),
            centre.y + distance * std::sin(turn) + across * std::cos(turn)};
}

// Gives each test a fresh renderer, log and scratch folder. The renderer is declared last and so
// destroyed first, while the runtime and the folder still exist.
class OffscreenRenderer : public testing::Test {
  protected:
    void SetUp() override {
        // Capturing starts before the renderer is made, so lines logged while it is being created
        // are counted too.
        runtime.log().setCapture(true);
        runtime.log().setEchoToStderr(false);
        std::string error;
        renderer = sw::platform::createOffscreenRenderer(kAssets, error);
        // A null renderer means failure, with the reason in error. A fatal failure in SetUp keeps
        // the test body from running, so the tests use the renderer without checking it.
        ASSERT_TRUE(renderer) << error;
    }

    // Draws one frame on a plain background and reads it back.
    template <class Draw>
    Picture frame(Draw draw, Color background = kBackground) {
        renderer->beginFrameWithMargins({{0, 0, 0, 1}, {0, 0, 0, 1}});
        // Covers the whole 720 by 1280 canvas, so the colour that tests compare with does not
        // depend on what the renderer clears to.
        renderer->drawImage(shape(Shape::Rect, {360, 640}, {720, 1280}, background));
        draw(*renderer);
        renderer->endFrame();
        // Each call overwrites the same file, while tests hold several pictures at once. That
        // works as long as a Picture keeps its own pixels and does not go back to the file.
        const std::string path = dir.file("frame.png");
        // An empty string means success. EXPECT and not ASSERT, because ASSERT cannot be used in a
        // function that returns a value; callers check loaded() instead.
        EXPECT_EQ(renderer->screenshot(path), "");
        return Picture(path);
    }

    int linesStartingWith(const std::string& prefix) {
        int count = 0;
        for (const auto& line : runtime.log().captured()) {
            // Searching backwards from position 0 can match at the start only, so this is a test
            // for a prefix. The lines counted are all those since SetUp.
            count += line.text.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return count;
    }

    sw::Runtime runtime;
    picture::TempDir dir;
    std::unique_ptr<sw::Renderer> renderer;
};

TEST_F(OffscreenRenderer, ShapesFillTheirOutlinesInTheirColoursWithSoftEdges) {
    const Color red{0.9f, 0.2f, 0.2f, 1};
    const Color green{0.3f, 0.85f, 0.5f, 1};
    const Color blue{0.2f, 0.4f, 0.95f, 1};
    const Vec2 circle{200, 1000};
    const Vec2 ellipse{520, 1000};
    const Vec2 bar{360, 700};
    const Vec2 box{360, 300};
    const Picture picture = frame([&](sw::Renderer& r) {
        r.drawImage(shape(Shape::Circle, circle, {100, 100}, red));
        r.drawImage(shape(Shape::Circle, ellipse, {200, 80}, red));
        r.drawImage(shape(Shape::Bar, bar, {300, 16}, green, 30));
        ImageDraw rounded = shape(Shape::RoundedRect, box, {300, 120}, blue);
        rounded.cornerRadius = 40;
        r.drawImage(rounded);
    });
    ASSERT_TRUE(picture.loaded());
    ASSERT_EQ(picture.width(), 720);
    ASSERT_EQ(picture.height(), 1280);
    const Rgb background = rgb(kBackground);

    // The circle: its colour inside, the background just outside, and a blend on the edge.
    EXPECT_PRED2(looksLike, picture.at(circle), rgb(red));
    EXPECT_PRED2(looksLike, picture.at(circle.x + 46, circle.y), rgb(red));
    // The radius is 50. This point is about 46.7 from the centre, so inside; the next one, 37 each
    // way, is about 52.3 away: outside the circle but within its square.
    EXPECT_PRED2(looksLike, picture.at(circle.x - 33, circle.y + 33), rgb(red));
    EXPECT_PRED2(looksLike, picture.at(circle.x + 37, circle.y + 37), background)
        << "a circle, not its square";
    EXPECT_PRED2(looksLike, picture.at(circle.x, circle.y + 53), background);
    int blended = 0;
    // At 30 above the centre the circle's half width is 40, so its edges cross this row at x 160
    // and 240. The scan stops at 360, before the ellipse begins at 420.
    for (int x = 0; x < 360; ++x) {
        // The edge crosses this row at a slant, so some pixel is only partly covered.
        blended += between(picture.at(static_cast<float>(x), circle.y + 30), rgb(red), background);
    }
    EXPECT_GE(blended, 2) << "both edges of the circle are anti-aliased";

    // An ellipse fills its rectangle, wide and flat.
    EXPECT_PRED2(looksLike, picture.at(ellipse.x + 95, ellipse.y), rgb(red));
    EXPECT_PRED2(looksLike, picture.at(ellipse.x, ellipse.y + 45), background);

    // The bar lies along its 30 degree axis, 16 thick, with round caps.
    for (float d : {-140.0f, -100.0f, -50.0f, 0.0f, 60.0f, 120.0f, 146.0f}) {
        EXPECT_PRED2(looksLike, picture.at(along(bar, 30, d)), rgb(green)) << "at " << d;
        EXPECT_PRED2(looksLike, picture.at(along(bar, 30, d, 5)), rgb(green)) << "at " << d;
        EXPECT_PRED2(looksLike, picture.at(along(bar, 30, d, 12)), background) << "at " << d;
        EXPECT_PRED2(looksLike, picture.at(along(bar, 30, d, -12)), background) << "at " << d;
    }
    EXPECT_PRED2(looksLike, picture.at(along(bar, 30, 155)), background) << "beyond its end";
    // Seen from the cap's centre this is 6.5 each way, about 9.2 away and so beyond the radius of
    // 8, while a square end would have covered it.
    EXPECT_PRED2(looksLike, picture.at(along(bar, 30, 148.5f, 6.5f)), background)
        << "the cap is round, not square";
    // A level bar would end here. With the turn, the point is 75 away from the bar's axis.
    EXPECT_PRED2(looksLike, picture.at(bar.x + 150, bar.y), background) << "turned, not level";
    int barEdge = 0;
    // Steps across the edge, which lies 8 from the axis, in quarter units so that no pixel on the
    // way is missed. One pixel can count several times, so the check asks for one hit and no exact
    // number.
    for (float across = 4; across <= 12; across += 0.25f) {
        barEdge += between(picture.at(along(bar, 30, 20, across)), rgb(green), background);
    }
    EXPECT_GE(barEdge, 1) << "the turned bar's edge is anti-aliased";

    // The rounded rectangle: square along its sides, cut at its corners.
    EXPECT_PRED2(looksLike, picture.at(box), rgb(blue));
    EXPECT_PRED2(looksLike, picture.at(box.x, box.y + 57), rgb(blue));
    EXPECT_PRED2(looksLike, picture.at(box.x + 147, box.y), rgb(blue));
    // With a radius of 40 the corner's arc is centred 110 and 20 from the middle. This point is 37
    // further each way, about 52.3 from there, and so is cut off.
    EXPECT_PRED2(looksLike, picture.at(box.x + 147, box.y + 57), background);
    EXPECT_PRED2(looksLike, picture.at(box.x - 147, box.y - 57), background);
    // Only 15 and 25 from the arc's centre, about 29.2, so the cut must not reach here.
    EXPECT_PRED2(looksLike, picture.at(box.x + 125, box.y + 45), rgb(blue))
        << "inside the corner arc";
}

TEST_F(OffscreenRenderer, OutlinesLieInsideTheEdgeAndAlphaBlends) {
    const Color white{1, 1, 1, 1};
    const Color orange{1, 0.5f, 0, 1};
    const Vec2 ringed{600, 450};
    const Picture picture = frame([&](sw::Renderer& r) {
        ImageDraw dot = shape(Shape::Circle, ringed, {100, 100}, white);
        // The dot's radius is 50, so an outline of 10 kept inside it fills the ring from 40 to 50.
        // The samples at 35, 45 and 55 fall on the fill, the ring and the background.
        dot.outlineWidth = 10;
        dot.outlineColor = orange;
        r.drawImage(dot);
        r.drawImage(shape(Shape::Rect, {120, 450}, {100, 100}, {1, 1, 1, 0.5f}));
        // Half-transparent, turned: no triangle seams may show twice-blended lines inside.
        r.drawImage(shape(Shape::RoundedRect, {360, 450}, {150, 150}, {1, 1, 1, 0.5f}, 20));
    });
    ASSERT_TRUE(picture.loaded());
    EXPECT_PRED2(looksLike, picture.at(ringed), rgb(white));
    EXPECT_PRED2(looksLike, picture.at(ringed.x + 35, ringed.y), rgb(white));
    EXPECT_PRED2(looksLike, picture.at(ringed.x + 45, ringed.y), rgb(orange));
    EXPECT_PRED2(looksLike, picture.at(ringed.x, ringed.y - 45), rgb(orange));
    EXPECT_PRED2(looksLike, picture.at(ringed.x + 55, ringed.y), rgb(kBackground))
        << "the outline does not grow the shape";

    // White at half opacity comes to the midpoint between background and white: 0.1 becomes 0.55,
    // about 140 of 255. A pixel blended twice would reach about 198, far outside the tolerance of
    // 2.
    const Rgb half = rgb(lerp(kBackground, white, 0.5f));
    EXPECT_PRED3(near, picture.at(120, 450), half, 2);
    // All these points lie inside the turned square. The farthest, 60 right and 50 up from the
    // centre, is about (73.5, 26.5) in the square's own axes, and half a side is 75.
    for (float x = 300; x <= 420; x += 1) {
        for (float y : {400.0f, 450.0f, 500.0f}) {
            // ASSERT ends the test at the first bad pixel, so a broken blend does not report
            // hundreds of them.
            ASSERT_PRED3(near, picture.at(x, y), half, 2) << "at " << x << ", " << y;
        }
    }
}

TEST_F(OffscreenRenderer, AGradientRunsFromItsFirstColourAtTheBottomToItsSecondAtTheTop) {
    const Color bottom{0.1f, 0.2f, 0.3f, 1};
    const Color top{0.9f, 0.6f, 0.1f, 1};
    const Picture picture = frame([&](sw::Renderer& r) {
        ImageDraw gradient = shape(Shape::VerticalGradient, {360, 640}, {720, 1280}, bottom);
        gradient.color2 = top;
        r.drawImage(gradient);
    });
    ASSERT_TRUE(picture.loaded());
    // The y axis points up, so y 1 is at the bottom and shows the first colour.
    EXPECT_PRED2(looksLike, picture.at(360, 1), rgb(bottom));
    EXPECT_PRED2(looksLike, picture.at(10, 640), rgb(lerp(bottom, top, 0.5f)));
    // 960 of 1280 is three quarters of the way up. The samples also use different columns, so a
    // gradient running sideways would fail.
    EXPECT_PRED2(looksLike, picture.at(700, 960), rgb(lerp(bottom, top, 0.75f)));
    EXPECT_PRED2(looksLike, picture.at(360, 1279), rgb(top));
}

// How many bright pixels a canvas rectangle holds.
int brightPixels(const Picture& picture, float left, float bottom, float right, float top) {
    int count = 0;
    for (float y = bottom; y < top; y += 1) {
        for (float x = left; x < right; x += 1) {
            count += picture.at(x, y).r > 160 ? 1 : 0;
        }
    }
    return count;
}

TEST_F(OffscreenRenderer, LabelsSitInTheirBoxAsAlignedVerticallyCentredAndTurned) {
    const std::string word = "MMMM";
    // Draws the word alone on black in a box 600 by 100 around the canvas's middle, so that any
    // bright pixel belongs to the label.
    auto label = [&](sw::TextAlign align, float rotation) {
        return frame(
            [&](sw::Renderer& r) {
                TextDraw text;
                text.centre = {360, 640};
                text.size = {600, 100};
                // The draw holds a pointer to the string, so the string has to live at least until
                // drawText() returns.
                text.text = &word;
                text.fontSize = 60;
                text.weight = sw::Text::Weight::Bold;
                text.align = align;
                text.rotation = rotation;
                text.color = {1, 1, 1, 1};
                r.drawText(text);
            },
            {0, 0, 0, 1});
    };
    // The box runs from x 60 to 660; four capitals of 60 are about 220 wide.
    const Picture left = label(sw::TextAlign::Left, 0);
    // The word then runs from 60 to about 280: this window is full of it, and from 420 on there is
    // nothing.
    EXPECT_GT(brightPixels(left, 60, 600, 200, 680), 500);
    EXPECT_EQ(brightPixels(left, 420, 560, 720, 720), 0);
    EXPECT_EQ(brightPixels(left, 0, 560, 55, 720), 0) << "not before the box";

    const Picture right = label(sw::TextAlign::Right, 0);
    // Against the right side the word covers about 440 to 660, so the left part of the canvas
    // stays empty.
    EXPECT_GT(brightPixels(right, 520, 600, 660, 680), 500);
    EXPECT_EQ(brightPixels(right, 0, 560, 300, 720), 0);

    const Picture centred = label(sw::TextAlign::Center, 0);
    // Centred on 360 the word covers about 250 to 470, which leaves both outer windows empty.
    EXPECT_GT(brightPixels(centred, 300, 600, 420, 680), 500);
    EXPECT_EQ(brightPixels(centred, 0, 560, 220, 720), 0);
    EXPECT_EQ(brightPixels(centred, 500, 560, 720, 720), 0);
    // Capitals stand about 44 high, centred on the box's middle line.
    EXPECT_EQ(brightPixels(centred, 0, 680, 720, 760), 0);
    EXPECT_EQ(brightPixels(centred, 0, 520, 720, 600), 0);
    EXPECT_GT(brightPixels(centred, 0, 640, 720, 660), 200);
    EXPECT_GT(brightPixels(centred, 0, 620, 720, 640), 200);

    // A quarter turn counter-clockwise stands the word up along the vertical.
    const Picture turned = label(sw::TextAlign::Center, 90);
    // The word's 220 units now run up from about y 530 to 750, and this window and the next hold
    // its two ends. The windows after them lie beside it, where a level word or one drawn too wide
    // would show.
    EXPECT_GT(brightPixels(turned, 330, 700, 390, 740), 300);
    EXPECT_GT(brightPixels(turned, 330, 540, 390, 580), 300);
    EXPECT_EQ(brightPixels(turned, 420, 600, 720, 680), 0);
    EXPECT_EQ(brightPixels(turned, 0, 600, 300, 680), 0);
}

TEST_F(OffscreenRenderer, ALabelTooLongForItsBoxWrapsInsideIt) {
    const std::string sentence = "Draw every bar in one stroke";
    const Picture picture = frame(
        [&](sw::Renderer& r) {
            TextDraw text;
            text.centre = {360, 640};
            // The sentence needs about 500 and the box is 300 wide, so the renderer has to break
            // it; the 200 of height leave room for several lines.
            text.size = {300, 200};
            text.text = &sentence;
            text.fontSize = 40;
            text.color = {1, 1, 1, 1};
            r.drawText(text);
        },
        {0, 0, 0, 1});
    // On one line it would be about 500 wide; wrapped, it keeps to x 210..510 in two or more
    // lines, above and below the middle.
    EXPECT_EQ(brightPixels(picture, 0, 500, 205, 780), 0);
    EXPECT_EQ(brightPixels(picture, 515, 500, 720, 780), 0);
    // Ink both above and below the middle line shows more than one line. A single line centred on
    // 640 would leave most of both windows empty.
    EXPECT_GT(brightPixels(picture, 210, 645, 510, 700), 200);
    EXPECT_GT(brightPixels(picture, 210, 580, 510, 635), 200);
}

TEST_F(OffscreenRenderer, ARepeatedLabelLooksTheSameEachFrameInEachColour) {
    // The label texture is kept between frames and tinted per draw.
    const std::string word = "Stars";
    // Every call is a full frame of its own, so the second and third find whatever the renderer
    // kept of the label from the first.
    auto draw = [&](Color color) {
        return frame([&](sw::Renderer& r) {
            TextDraw text;
            text.centre = {360, 640};
            text.size = {400, 120};
            text.text = &word;
            text.fontSize = 100;
            text.color = color;
            r.drawText(text);
        });
    };
    const Picture first = draw({1, 1, 1, 1});
    const Picture again = draw({1, 1, 1, 1});
    // A kept label must not carry the colour it was first drawn in: after two white frames the
    // same word has to come out green.
    const Picture green = draw({0, 1, 0, 1});
    int solid = 0;
    for (float y = 600; y < 680; y += 1) {
        for (float x = 200; x < 520; x += 1) {
            EXPECT_PRED2(looksLike, first.at(x, y), again.at(x, y));
            // Only pixels the letters cover fully, white in the first frame, can be pure green in
            // the third. On the edges the colour is mixed with the background.
            if (near(first.at(x, y), {255, 255, 255})) {
                ++solid;
                // The extra parentheses keep the commas inside the braces from being read as
                // separate macro arguments.
                EXPECT_PRED2(looksLike, green.at(x, y), (Rgb{0, 255, 0}));
            }
        }
    }
    // Without this, a label that was never drawn would pass, since two empty frames are alike and
    // no pixel would reach the green check.
    EXPECT_GT(solid, 200);
}

TEST_F(OffscreenRenderer, AScreenshotThatCannotBeWrittenAnswersWhy) {
    renderer->beginFrameWithMargins({{0, 0, 0, 1}, {0, 0, 0, 1}});
    renderer->endFrame();
    // The folders in this path do not exist and are not created for the caller, so the answer has
    // to be a message and not the empty string of success.
    EXPECT_NE(renderer->screenshot(dir.file("no/such/folder/shot.png")), "");
}

// A folder of assets made by the test: one white sprite, and no fonts.
class SpriteAssets : public OffscreenRenderer {
  protected:
    // Does not call the base version, which would build a renderer on the shipped assets; it
    // repeats the log settings and points the renderer at the scratch folder.
    void SetUp() override {
        runtime.log().setCapture(true);
        runtime.log().setEchoToStderr(false);
        SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(white, nullptr);
        // Opaque white, so that multiplying by a tint gives exactly the tint, which the test can
        // compare with.
        SDL_FillRect(white, nullptr, 0xffffffff);
        ASSERT_EQ(IMG_SavePNG(white, dir.file("dot.png").c_str()), 0);
        SDL_FreeSurface(white);
        std::string error;
        renderer = sw::platform::createOffscreenRenderer(dir.path(), error);
        ASSERT_TRUE(renderer) << error;
    }
};

TEST_F(SpriteAssets, SpritesAreTintedAndMissingFilesAreLoggedOnceAndSkipped) {
    const std::string dot = "dot";
    const std::string missing = "nowhere";
    const std::string words = "no font here";
    const Color green{0, 1, 0, 1};
    // Two frames ask for the same missing files, so a renderer that tried and complained again
    // each frame would log them twice.
    for (int i = 0; i < 2; ++i) {
        const Picture picture = frame([&](sw::Renderer& r) {
            ImageDraw sprite = shape(Shape::Sprite, {200, 200}, {100, 100}, green, 45);
            // The name comes without folder or extension: "dot" is found as dot.png in the assets
            // folder.
            sprite.sprite = &dot;
            r.drawImage(sprite);
            ImageDraw lost = shape(Shape::Sprite, {500, 200}, {100, 100}, green);
            lost.sprite = &missing;
            r.drawImage(lost);
            TextDraw text;
            text.centre = {360, 900};
            text.size = {600, 100};
            text.text = &words;
            text.color = {1, 1, 1, 1};
            r.drawText(text);
        });
        ASSERT_TRUE(picture.loaded());
        EXPECT_PRED2(looksLike, picture.at(200, 200), rgb(green));
        // Half a side is 50 and half the diagonal about 70.7, so 62 straight up is covered only
        // when the square stands on its corner.
        EXPECT_PRED2(looksLike, picture.at(200, 262), rgb(green)) << "turned by 45 degrees";
        // The opposite check: 45 each way is about 63.6 along a turned axis, past the side at 50,
        // while an unturned square would cover it.
        EXPECT_PRED2(looksLike, picture.at(245, 245), rgb(kBackground));
        EXPECT_PRED2(looksLike, picture.at(500, 200), rgb(kBackground));
        // The label's box is y 850 to 950. With no font to draw with, it stays empty and the rest
        // of the frame is still drawn.
        EXPECT_EQ(brightPixels(picture, 0, 800, 720, 1000), 0);
    }
    // The counts cover both frames: one line for each missing file and none for the sprite that
    // was found.
    EXPECT_EQ(linesStartingWith("could not load the sprite \"nowhere\""), 1);
    EXPECT_EQ(linesStartingWith("could not load the sprite \"dot\""), 0);
    EXPECT_EQ(linesStartingWith("could not open the font"), 1);
}

// The painter on an output of another shape than the canvas, as in a resized window.
TEST(Painter, FitsTheCanvasIntoAWideOutputFillsTheMarginsAndScalesScreenshotsBack) {
    sw::Runtime runtime;
    picture::TempDir dir;
    struct FreeSurface {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    struct FreeRenderer {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    // The surface is declared before the renderer that draws into it, so the renderer is destroyed
    // first and does not outlive its pixels.
    std::unique_ptr<SDL_Surface, FreeSurface> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 1000, 1000, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_NE(surface, nullptr);
    std::unique_ptr<SDL_Renderer, FreeRenderer> target(SDL_CreateSoftwareRenderer(surface.get()));
    ASSERT_NE(target, nullptr);
    const Color margin{0, 0, 1, 1};
    const Color red{1, 0, 0, 1};
    {
        // The block ends the painter before the pixels are read and well before its SDL renderer
        // goes, which it was given as a plain pointer.
        sw::platform::Painter painter(target.get(), kAssets);
        painter.beginFrameWithMargins({margin, margin});
        painter.drawImage(shape(Shape::Rect, {360, 640}, {720, 1280}, red));
        // Reaches past the canvas's left edge: the margin must stay clean.
        painter.drawImage(shape(Shape::Circle, {0, 640}, {200, 200}, {0, 1, 0, 1}));
        painter.endFrame();
        const std::string path = dir.file("wide.png");
        ASSERT_EQ(painter.screenshot(path), "");
        // The height is the tighter side, so it sets the scale: 1000 / 1280 is 0.78125, and the
        // 720 units of width become 562.5 pixels.
        EXPECT_FLOAT_EQ(painter.fit().scale, 1000.0f / 1280.0f);

        const Picture shot(path);
        ASSERT_TRUE(shot.loaded());
        // The screenshot is brought back to the canvas's own size and leaves the margins out,
        // whatever the shape of the output.
        EXPECT_EQ(shot.width(), 720);
        EXPECT_EQ(shot.height(), 1280);
        EXPECT_PRED2(looksLike, shot.at(700, 20), rgb(red));
        EXPECT_PRED2(looksLike, shot.at(20, 640), (Rgb{0, 255, 0}));
    }
    // SDL may hold back draw calls in a batch. Reading the surface directly goes round the calls
    // that would run them, so they are flushed by hand first.
    SDL_RenderFlush(target.get());
    auto pixel = [&surface](int x, int y) {
        // The pitch is the length of a row in bytes and may include padding, so the row is found
        // through a byte pointer before it is read as 32-bit pixels. Here y counts down from the
        // top, unlike in canvas points.
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
        return Rgb{static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                   static_cast<int>(value & 0xff)};
    };
    // The canvas is 562.5 wide, from x 218.75 to 781.25.
    EXPECT_PRED2(looksLike, pixel(100, 500), rgb(margin));
    // Unclipped, the circle's radius of 100 would be 78.125 pixels here and reach left to about x
    // 140.6, so this pixel would be green.
    EXPECT_PRED2(looksLike, pixel(215, 500), rgb(margin)) << "the green circle is clipped";
    EXPECT_PRED2(looksLike, pixel(900, 500), rgb(margin));
    EXPECT_PRED2(looksLike, pixel(500, 2), rgb(red));
    // Close to the canvas's right edge and to the bottom of the output, so the canvas fills the
    // full height without a margin below.
    EXPECT_PRED2(looksLike, pixel(770, 997), rgb(red));
}

// The painter on an SDL renderer draws its labels and sprites from the same pictures as the
// software painter: a label or a tinted sprite, unturned, lands on the same pixels in nearly the
// same colours (the two blend with their own rounding).
TEST(Painter, LabelsAndSpritesAreTheSoftwarePaintersPictures) {
    sw::Runtime runtime;
    picture::TempDir dir;
    struct FreeSurface {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    struct FreeRenderer {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    // The surface has the canvas's own size, so the scale is 1 and both painters can be compared
    // pixel by pixel.
    std::unique_ptr<SDL_Surface, FreeSurface> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ARGB8888));
    ASSERT_NE(surface, nullptr);
    std::unique_ptr<SDL_Renderer, FreeRenderer> target(SDL_CreateSoftwareRenderer(surface.get()));
    ASSERT_NE(target, nullptr);
    // The shipped fonts, and a translucent sprite of one colour.
    std::filesystem::create_directory_symlink(kAssets + "/fonts", dir.file("fonts"));
    SDL_Surface* tint = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(tint, nullptr);
    // In ARGB order this is alpha 192, red 96, green 128 and blue 255: different channels, so a
    // swapped pair would show, and an alpha below full, so blending is compared too.
    SDL_FillRect(tint, nullptr, 0xc06080ffu);
    ASSERT_EQ(IMG_SavePNG(tint, dir.file("tint.png").c_str()), 0);
    SDL_FreeSurface(tint);
    std::string error;
    auto soft = sw::platform::createOffscreenRenderer(dir.path(), error);
    ASSERT_TRUE(soft) << error;
    sw::platform::Painter painter(target.get(), dir.path());
    const std::string words = "Level 12 ★ 01:54";
    const std::string sprite = "tint";
    // Both painters go through the same Renderer calls with the same values, so a difference
    // between the two files comes from the painting itself.
    const auto draw = [&](sw::Renderer& renderer, const std::string& path) {
        renderer.beginFrameWithMargins({kBackground, kBackground});
        renderer.drawImage(shape(Shape::Rect, {360, 640}, {720, 1280}, kBackground));
        TextDraw text;
        text.centre = {360, 900};
        text.size = {600, 100};
        text.text = &words;
        text.fontSize = 48;
        text.weight = sw::Text::Weight::Bold;
        text.color = {1, 0.85f, 0.3f, 1};
        renderer.drawText(text);
        ImageDraw star = shape(Shape::Sprite, {360, 500}, {160, 160}, {0.4f, 0.8f, 1, 1});
        star.sprite = &sprite;
        renderer.drawImage(star);
        renderer.endFrame();
        EXPECT_EQ(renderer.screenshot(path), "");
    };
    draw(*soft, dir.file("soft.png"));
    draw(painter, dir.file("sdl.png"));
    const Picture one(dir.file("soft.png"));
    const Picture two(dir.file("sdl.png"));
    ASSERT_TRUE(one.loaded());
    ASSERT_TRUE(two.loaded());
    // The label's box whole, and the sprite within its edges: the two soften a picture's edge
    // each their own way.
    const Rgb plain = one.at(5, 5);
    int inked = 0;
    int worst = 0;
    const auto compare = [&](int left, int top, int right, int bottom) {
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const Rgb a = one.at(x, y);
                const Rgb b = two.at(x, y);
                inked += a.r != plain.r || a.g != plain.g || a.b != plain.b ? 1 : 0;
                // Keeps the largest difference of a single channel over both calls of compare, so
                // one wrong pixel is enough to fail and cannot be averaged away.
                worst = std::max(
                    {worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
            }
        }
    };
    // The box is x 60 to 660 and y 850 to 950. The area goes 20 further at the sides and 10 above
    // and below, so that ink straying out of the box counts as well.
    compare(40, 840, 680, 960);  // the label's box, in canvas points
    // The sprite, 280 to 440 each way, less its edges: a texel is 10 pixels wide, and the
    // software painter's bilinear read fades the outermost half of it.
    compare(286, 426, 434, 574);
    EXPECT_LE(worst, 3) << "the largest difference of a channel";
}

// At a phone's size (margins above and below) and a wide window's (margins beside), the margins go
// on with the background: the head's colour above, the foot's below, the blend beside; and the
// whole picture is written, margins and all.
TEST(OffscreenMargins, TheMarginsContinueTheBackgroundAtAnyWindowSize) {
    const Color foot{0.1f, 0.1f, 0.2f, 1};
    const Color head{0.2f, 0.3f, 0.6f, 1};
    const Rgb footRgb = rgb(foot), headRgb = rgb(head);
    const struct {
        int width, height;
        // The canvas stays 720 units wide and its height follows the output up to a limit. At 390
        // by 1000, filling the output would take about 1846 units; the limit of 1680 leaves the
        // bands. The wide output keeps 1280.
        float canvasHeight;                                       // as the output's shape makes it
        std::vector<std::pair<std::pair<int, int>, Rgb>> pixels;  // (column, row) from top-left
    } cases[] = {
        // Taller than 9:21: the canvas is 1680 units, 910 pixels of 1000, bands of 45 above and
        // below.
        {390, 1000, 1680, {{{5, 5}, headRgb}, {{385, 40}, headRgb}, {{5, 995}, footRgb}}},
        {1280,
         720,
         1280,
         {{{5, 3}, headRgb}, {{1275, 716}, footRgb}, {{5, 360}, rgb(Color{0.15f, 0.2f, 0.4f, 1})}}},
    };
    // The wide case scales by 720 / 1280, so the canvas is 405 pixels across with 437.5 on each
    // side. Its samples in columns 5 and 1275 are therefore margin, and row 360 is half way down,
    // where the blend of foot and head is (0.15, 0.2, 0.4).
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string error;
        auto renderer = sw::platform::createOffscreenRenderer(kAssets, error, c.width, c.height);
        ASSERT_TRUE(renderer) << error;
        // The foot's colour comes first and the head's second, the same order as color and color2
        // of the gradient below; swapping one pair alone would break the join at the canvas's
        // edge.
        renderer->beginFrameWithMargins({foot, head});
        EXPECT_FLOAT_EQ(renderer->canvasHeight(), c.canvasHeight);
        ImageDraw canvas;
        // The gradient is sized by the height this output gives. With a fixed 1280, the tall case
        // would leave part of its 1680 units undrawn.
        canvas.centre = {360, c.canvasHeight / 2};
        canvas.size = {720, c.canvasHeight};
        canvas.shape = Shape::VerticalGradient;
        canvas.color = foot;
        canvas.color2 = head;
        renderer->drawImage(canvas);
        renderer->endFrame();
        picture::TempDir dir;
        const std::string path = dir.file("margins.png");
        ASSERT_EQ(renderer->screenshot(path), "");
        const Picture shot(path);
        ASSERT_TRUE(shot.loaded());
        // The file has the size of the output and not of the canvas, so the margins can be read
        // from it.
        EXPECT_EQ(shot.width(), c.width);
        EXPECT_EQ(shot.height(), c.height);
        for (const auto& [at, expected] : c.pixels) {
            // pixel() takes a column and a row of the image counted from the top left, which can
            // reach the margins; the canvas points used elsewhere count y from the bottom.
            EXPECT_PRED3(near, shot.pixel(at.first, at.second), expected, 6)
                << "at " << at.first << ", " << at.second;
        }
    }
}

}  // namespace
