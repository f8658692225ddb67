// A bar drawn broken: the scene walk hands the renderer short bars along the bar's own axis,
// evenly spread with a dash at each end, turned and scaled with the bar.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

// Keeps every image draw in the order it arrives, so a test can read the dashes from one end of
// the bar to the other.
class RecordingRenderer final : public sw::Renderer {
  public:
    std::vector<sw::ImageDraw> images;
    // Emptying the list here leaves only the latest frame's draws, which is why a second drawScene
    // on the same renderer can still be expected to give exactly one image.
    void beginFrameWithMargins(const sw::WindowMargins&) override { images.clear(); }
    void drawImage(const sw::ImageDraw& image) override { images.push_back(image); }
    void drawText(const sw::TextDraw&) override {}
    void endFrame() override {}
    std::string screenshot(const std::string&) override { return ""; }
};

// The length is in the bar's own units, before scale; the rotation is in degrees; dashes is the
// expected number of draws.
struct DashCase {
    float length;
    float rotation;
    float scale;
    int dashes;
};

TEST(DashedBar, DashesCoverTheBarFromEndToEndWithEqualGaps) {
    const DashCase cases[] = {
        {100, 0, 1, 3},    // (100 + 10) / (24 + 10) = 3.2
        {300, 63, 1, 9},   // turned: (300 + 10) / 34 = 9.1
        {150, -90, 2, 4},  // scaled: 300 long, dashes and gaps twice the size: 320 / 68 = 4.7
        {20, 0, 1, 1},     // shorter than one dash: the bar whole
    };
    for (const DashCase& test : cases) {
        SCOPED_TRACE(test.length);
        sw::Runtime runtime;
        sw::GameObject& holder = runtime.createObject("holder");
        // The scale sits on the parent, so dashes and gaps have to follow the bar's whole
        // hierarchy, not just its own transform.
        holder.setLocalScale({test.scale, test.scale});
        sw::GameObject& bar = runtime.createObject("mc", &holder);
        bar.setLocalPosition({200, 300, 0});
        bar.setLocalRotation(test.rotation);
        bar.setSize({test.length, 12});
        sw::Image& image = bar.addComponent<sw::Image>();
        image.shape = sw::Shape::Bar;
        image.color = {1, 0, 0, 1};
        image.dashLength = 24;
        image.dashGap = 10;
        RecordingRenderer renderer;
        sw::drawScene(runtime, renderer);
        // Stops the test on a wrong count, since front() and back() below need at least one draw.
        ASSERT_EQ(static_cast<int>(renderer.images.size()), test.dashes);
        const float length = test.length * test.scale;
        const float turn = test.rotation * 3.14159265f / 180.0f;
        const sw::Vec3 centre = bar.position();
        float covered = 0;
        std::vector<float> offsets;
        for (const sw::ImageDraw& dash : renderer.images) {
            EXPECT_EQ(dash.shape, sw::Shape::Bar);
            EXPECT_FLOAT_EQ(dash.rotation, test.rotation);
            EXPECT_FLOAT_EQ(dash.size.y, 12 * test.scale);
            EXPECT_EQ(dash.color, image.color);
            // On the bar's axis: no distance across it.
            const float dx = dash.centre.x - centre.x;
            const float dy = dash.centre.y - centre.y;
            EXPECT_NEAR(-dx * std::sin(turn) + dy * std::cos(turn), 0, 1e-3);
            // Signed distance from the bar's centre along its axis, which makes the checks below
            // independent of the turn.
            offsets.push_back(dx * std::cos(turn) + dy * std::sin(turn));
            covered += dash.size.x;
        }
        // Dashes stretch to fill the bar while the gap stays exact: for length 100 with two gaps
        // of 10, each of the three is 80 / 3 = 26.67 long, centred at -36.67, 0 and 36.67.
        const float piece = renderer.images.front().size.x;
        EXPECT_NEAR(offsets.front() - piece / 2, -length / 2, 1e-3) << "a dash at one end";
        EXPECT_NEAR(offsets.back() + piece / 2, length / 2, 1e-3) << "and at the other";
        for (std::size_t i = 1; i < offsets.size(); ++i) {
            EXPECT_NEAR(offsets[i] - offsets[i - 1] - piece, 10 * test.scale, 1e-3) << "the gap";
        }
        // Three dashes on 100 cover 100 - 20 = 80. For a lone dash the two end checks already fix
        // its size.
        if (test.dashes > 1) {
            EXPECT_NEAR(covered, length - 10 * test.scale * static_cast<float>(test.dashes - 1),
                        1e-3);
        }
    }
}

TEST(DashedBar, OnlyBarsAreDashedAndASolidBarIsOneShape) {
    sw::Runtime runtime;
    sw::GameObject& object = runtime.createObject("shape");
    object.setSize({300, 12});
    sw::Image& image = object.addComponent<sw::Image>();
    image.shape = sw::Shape::Rect;
    // A dash length on a rectangle must have no effect.
    image.dashLength = 24;
    RecordingRenderer renderer;
    sw::drawScene(runtime, renderer);
    EXPECT_EQ(renderer.images.size(), 1u);
    image.shape = sw::Shape::Bar;
    // Zero dash length means a solid bar.
    image.dashLength = 0;
    sw::drawScene(runtime, renderer);
    EXPECT_EQ(renderer.images.size(), 1u);
}

}  // namespace
