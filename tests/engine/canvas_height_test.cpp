// The canvas on a tall screen: a root canvas takes the screen's height (1280 to 1680 units), what
// is anchored keeps its distance from its edge or fills the extra height, and the rest keeps its
// place from the middle.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

using Edge = sw::Anchor::Edge;

struct Screen {
    sw::Runtime runtime;
    sw::GameObject* canvas = nullptr;

    Screen() {
        runtime.log().setEchoToStderr(false);
        canvas = &runtime.createObject("Canvas");
        canvas->setLocalPosition({360, 640, 0});
        canvas->setSize({720, 1280});
        canvas->addComponent<sw::Canvas>();
    }
    // A child laid out for the 1280-unit canvas, at `y` from its middle, `height` tall.
    sw::GameObject& child(const char* name, float y, float height, const Edge* edge) {
        sw::GameObject& object = runtime.createObject(name, canvas);
        object.setLocalPosition({0, y, 0});
        object.setSize({100, height});
        if (edge != nullptr) {
            object.addComponent<sw::Anchor>(*edge);
        }
        return object;
    }
    float top(const char* name) {
        const sw::GameObject& object = *canvas->findDescendant(name);
        return object.position().y + object.size().y / 2;
    }
    float foot(const char* name) {
        const sw::GameObject& object = *canvas->findDescendant(name);
        return object.position().y - object.size().y / 2;
    }
};

TEST(CanvasHeight, AnchoredObjectsKeepTheirEdgesAndDimsFillTheScreen) {
    const Edge top = Edge::Top, bottom = Edge::Bottom, fill = Edge::Fill;
    for (float height : {1280.0f, 1558.15f, 1680.0f}) {
        SCOPED_TRACE(height);
        Screen screen;
        screen.child("title", 575, 64, &top);
        screen.child("buttons", -564, 76, &bottom);
        screen.child("dim", 0, 1280, &fill);
        screen.child("card", 100, 400, nullptr);
        sw::GameObject& hidden = screen.child("hiddenTitle", 575, 64, &top);
        hidden.setActive(false);
        screen.runtime.setCanvasHeight(height);

        EXPECT_FLOAT_EQ(screen.canvas->position().y, height / 2);
        EXPECT_FLOAT_EQ(screen.canvas->size().y, height);
        EXPECT_NEAR(height - screen.top("title"), 1280 - (640 + 575 + 32), 1e-3);
        EXPECT_NEAR(height - screen.top("hiddenTitle"), 1280 - (640 + 575 + 32), 1e-3)
            << "an inactive object is laid out too";
        EXPECT_NEAR(screen.foot("buttons"), 640 - 564 - 38, 1e-3);
        EXPECT_NEAR(screen.foot("dim"), 0, 1e-3);
        EXPECT_NEAR(screen.top("dim"), height, 1e-3);
        EXPECT_NEAR(screen.top("card"), height / 2 + 100 + 200, 1e-3) << "kept from the middle";
    }
}

TEST(CanvasHeight, TheHeightIsClampedAndEveryChangeLaysOutFromTheLastOne) {
    Screen screen;
    const Edge top = Edge::Top;
    screen.child("title", 575, 64, &top);
    const float fromTop = 1280 - screen.top("title");
    for (float asked : {1500.0f, 2400.0f, 1000.0f, 1558.15f, 1558.15f}) {
        SCOPED_TRACE(asked);
        screen.runtime.setCanvasHeight(asked);
        const float height = std::clamp(asked, 1280.0f, 1680.0f);
        EXPECT_FLOAT_EQ(screen.runtime.canvasHeight(), height);
        EXPECT_NEAR(height - screen.top("title"), fromTop, 1e-3);
    }
    // Made after the change: laid out when it first wakes.
    screen.child("late", 575, 64, &top);
    EXPECT_NEAR(screen.runtime.canvasHeight() - screen.top("late"), fromTop, 1e-3);
    // A copy of a laid-out object is not moved a second time.
    sw::GameObject& copy =
        screen.runtime.instantiate(*screen.canvas->child("title"), screen.canvas);
    EXPECT_NEAR(screen.runtime.canvasHeight() - screen.top(copy.name().c_str()), fromTop, 1e-3);
}

// What a platform tells: the renderer's output shape sets the height at the start of a frame, and
// a root canvas made by code for 1280 (a popup, a toast) takes it before it is drawn.
class ShapedRenderer final : public sw::Renderer {
  public:
    float height = 1280;
    void beginFrameWithMargins(const sw::WindowMargins&) override {}
    void drawImage(const sw::ImageDraw&) override {}
    void drawText(const sw::TextDraw&) override {}
    void endFrame() override {}
    std::string screenshot(const std::string&) override { return ""; }
    float canvasHeight() override { return height; }
};

TEST(CanvasHeight, TheRendererSetsTheHeightAndALateRootCanvasTakesIt) {
    Screen screen;
    ShapedRenderer renderer;
    renderer.height = sw::Canvas::heightFor(430, 932);
    screen.runtime.setRenderer(&renderer);
    EXPECT_NEAR(screen.runtime.canvasHeight(), 720.0f * 932 / 430, 1e-2);
    EXPECT_FLOAT_EQ(screen.canvas->size().y, screen.runtime.canvasHeight());

    sw::GameObject& popup = screen.runtime.createObject("Popup");
    popup.addComponent<sw::Canvas>();
    popup.setLocalPosition({360, 640, 0});  // its maker's idea of the middle
    popup.setSize({720, 1280});
    renderer.height = sw::Canvas::heightFor(360, 800);
    screen.runtime.runFrame(1.0 / 60);
    EXPECT_FLOAT_EQ(screen.runtime.canvasHeight(), 1600);
    EXPECT_FLOAT_EQ(popup.position().y, 800);
    EXPECT_FLOAT_EQ(popup.size().y, 1600);
    EXPECT_FLOAT_EQ(screen.canvas->size().y, 1600);
    screen.runtime.setRenderer(nullptr);
}

TEST(CanvasHeight, OnlyOutputsTallerThanNineBySixteenGrowTheCanvas) {
    const struct {
        float width, height, expected;
    } cases[] = {
        {720, 1280, 1280}, {1920, 1080, 1280}, {390, 844, 720.0f * 844 / 390},
        {360, 840, 1680},  {360, 1000, 1680},  {0, 800, 1280},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(sw::Canvas::heightFor(c.width, c.height), c.expected)
            << c.width << "x" << c.height;
    }
}

}  // namespace
