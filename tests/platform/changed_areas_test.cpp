// Drawing only what changed gives exactly the picture of drawing everything: a scene is drawn,
// changed, and drawn again in parts on a painter that kept its picture; a second painter draws
// the changed scene whole, and every pixel must be the same. The software painter is checked on
// both its buffers (a window's surface, red in the high byte, as on the desktop; its own, red in
// the low byte, as the browser's canvas takes it), at an output of another shape than the canvas
// so that margins and a fractional scale take part; and both buffers hold the same picture. The
// painter of SDL's renderers is checked on a surface of its own and in a window, where it keeps
// its picture in a texture and lays what moves or fades over it (with SDL's software renderer,
// which draws the same pixels everywhere).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "picture.h"
#include "platform/canvas_fit.h"
#include "platform/sdl_painter.h"
#include "platform/soft_painter.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using sw::Color;
using sw::PixelRect;
using sw::Shape;

// Compares partial redrawing with full redrawing, pixel by pixel. A FrameDrawer finds what changed
// since its own last draw, so each check draws a Scene once, changes it and draws again with the
// same drawer and painter. A fresh drawer and painter then give the whole picture to compare with.
// Target hides how pixels are read, which lets the templated checks run on both painters, and
// Watching sits between drawer and painter to count calls. The last tests cover unchanged scenes,
// a resized output and the merging of rectangles.
const std::string kAssets = STROKEWISE_SOURCE_DIR "/assets";
// The 720 by 1280 canvas fits this output at a scale of 977 / 1280, about 0.763. It is then about
// 549.6 pixels wide, which leaves bands of about 25.7 pixels at the left and right, so the canvas
// edges fall between pixels.
constexpr int kWidth = 601;
constexpr int kHeight = 977;

// A painter under test and a way to read its pixels, as 0xRRGGBB.
class Target {
  public:
    virtual ~Target() = default;
    virtual sw::Renderer& renderer() = 0;
    virtual std::uint32_t pixel(int x, int y) const = 0;
};

// The painter's own buffer, as the browser's canvas shows it: bytes R, G, B, A.
class SoftTarget final : public Target {
  public:
    SoftTarget() : painter_(kAssets) { painter_.resize(kWidth, kHeight); }
    sw::Renderer& renderer() override { return painter_; }
    sw::platform::SoftPainter& painter() { return painter_; }
    std::uint32_t pixel(int x, int y) const override {
        const std::uint32_t p = painter_.pixels()[static_cast<std::size_t>(y) * kWidth + x];
        return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }

  private:
    sw::platform::SoftPainter painter_;
};

// A surface in SDL's ARGB8888 with rows wider than the picture, asked for before each frame, as
// a window's surface without a GPU.
class SurfaceTarget final : public Target {
  public:
    SurfaceTarget()
        : surface_(
              SDL_CreateRGBSurfaceWithFormat(0, kWidth + 7, kHeight, 32, SDL_PIXELFORMAT_ARGB8888)),
          painter_(kAssets) {
        painter_.targetEachFrame([this] {
            sw::platform::PixelBuffer buffer;
            buffer.pixels = static_cast<std::uint32_t*>(surface_->pixels);
            buffer.width = kWidth;
            buffer.height = kHeight;
            buffer.pitch = surface_->pitch / 4;
            return buffer;
        });
    }
    sw::Renderer& renderer() override { return painter_; }
    std::uint32_t pixel(int x, int y) const override {
        const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    }

  private:
    struct FreeSurface {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    std::unique_ptr<SDL_Surface, FreeSurface> surface_;
    sw::platform::SoftPainter painter_;
};

struct FreeSurface {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct FreeRenderer {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct FreeWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};

// The painter of SDL's renderers drawing on a surface of the caller's, with SDL's software
// renderer: no window, so everything is drawn in place.
class SdlSurfaceTarget final : public Target {
  public:
    SdlSurfaceTarget()
        : surface_(
              SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888)),
          target_(SDL_CreateSoftwareRenderer(surface_.get())),
          painter_(target_.get(), kAssets) {}
    sw::Renderer& renderer() override { return painter_; }
    std::uint32_t pixel(int x, int y) const override {
        SDL_RenderFlush(target_.get());
        const auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
        return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
    }

  private:
    // Destruction runs the other way round: the painter goes first, then the renderer, and the
    // surface they draw on last. Reordering these members would break that.
    std::unique_ptr<SDL_Surface, FreeSurface> surface_;
    std::unique_ptr<SDL_Renderer, FreeRenderer> target_;
    sw::platform::Painter painter_;
};

// The same painter in a window: the picture is kept in a texture, and what moves or fades goes
// over it as the window shows it (unless told to draw everything into the texture). On SDL's
// dummy display with its software renderer, or on its offscreen display with GL where Mesa gives
// one (on the processor, as a GPU draws). Its pixels are what the window shows, read again
// whenever the painter may have drawn since (whoever asks for the renderer may).
class WindowTarget final : public Target {
  public:
    enum class Display { Software, Gl };
    explicit WindowTarget(Display display = Display::Software, bool overlays = true) {
        const bool gl = display == Display::Gl;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, gl ? "offscreen" : "dummy");
        video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        window_.reset(SDL_CreateWindow("layers", 0, 0, kWidth, kHeight,
                                       SDL_WINDOW_HIDDEN | (gl ? SDL_WINDOW_OPENGL : 0)));
        target_.reset(
            window_ ? SDL_CreateRenderer(window_.get(), -1,
                                         gl ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE)
                    : nullptr);
        SDL_RendererInfo info;
        if (target_ && gl &&
            (SDL_GetRendererInfo(target_.get(), &info) != 0 ||
             std::string(info.name).rfind("opengl", 0) != 0)) {
            target_.reset();
        }
        if (target_) {
            painter_ = std::make_unique<sw::platform::Painter>(target_.get(), kAssets);
            painter_->setOverlaysApart(overlays);
        }
    }
    ~WindowTarget() override {
        painter_.reset();
        target_.reset();
        window_.reset();
        if (video_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    WindowTarget(const WindowTarget&) = delete;
    WindowTarget& operator=(const WindowTarget&) = delete;

    bool ready() const { return painter_ != nullptr; }
    sw::platform::Painter& painter() { return *painter_; }
    sw::Renderer& renderer() override {
        stale_ = true;
        return *painter_;
    }
    std::uint32_t pixel(int x, int y) const override {
        if (stale_) {
            stale_ = false;
            const std::string error = painter_->shownPixels(shown_);
            EXPECT_EQ(error, "");
            shown_.resize(static_cast<std::size_t>(kWidth) * kHeight);
        }
        return shown_[static_cast<std::size_t>(y) * kWidth + x] & 0xFFFFFFu;
    }

  private:
    bool video_ = false;
    std::unique_ptr<SDL_Window, FreeWindow> window_;
    std::unique_ptr<SDL_Renderer, FreeRenderer> target_;
    std::unique_ptr<sw::platform::Painter> painter_;
    mutable bool stale_ = true;
    mutable std::vector<std::uint32_t> shown_;
};

// A screen's worth of things: a gradient background, bars (one turned, one dashed), outlined
// dots, a rounded card under a translucent veil, and labels.
struct Scene {
    sw::Runtime runtime;
    // These pointers are borrowed from objects created through the runtime; Scene never deletes
    // them.
    sw::GameObject* background = nullptr;
    sw::GameObject* bar = nullptr;
    sw::GameObject* turnedBar = nullptr;
    sw::GameObject* dashed = nullptr;
    sw::GameObject* dotA = nullptr;
    sw::GameObject* dotB = nullptr;
    sw::GameObject* card = nullptr;
    sw::GameObject* veil = nullptr;
    sw::GameObject* clock = nullptr;
    sw::GameObject* title = nullptr;

    sw::GameObject& image(const char* name, Shape shape, sw::Vec3 at, sw::Vec2 size, Color color,
                          sw::GameObject* parent = nullptr) {
        sw::GameObject& object = runtime.createObject(name, parent);
        object.setLocalPosition(at);
        object.setSize(size);
        auto& img = object.addComponent<sw::Image>();
        img.shape = shape;
        img.color = color;
        return object;
    }
    sw::GameObject& label(const char* name, std::string text, sw::Vec3 at, float fontSize,
                          sw::GameObject* parent = nullptr) {
        sw::GameObject& object = runtime.createObject(name, parent);
        object.setLocalPosition(at);
        object.setSize({400, 80});
        auto& t = object.addComponent<sw::Text>();
        t.text = std::move(text);
        t.fontSize = fontSize;
        t.color = {1, 1, 1, 1};
        return object;
    }

    // The order of creation is the order of drawing, so the veil lies over the card and the labels
    // come after both. Moving a line here changes which things cover others.
    Scene() {
        runtime.marginColor = {0.05f, 0.05f, 0.1f, 1};
        background = &image("background", Shape::VerticalGradient, {360, 640, 0}, {720, 1280},
                            {0.1f, 0.13f, 0.28f, 1});
        background->getComponent<sw::Image>()->color2 = {0.33f, 0.25f, 0.55f, 1};
        bar = &image("bar", Shape::Bar, {360, 500, 0}, {400, 14}, {0.75f, 0.78f, 0.9f, 0.8f});
        turnedBar = &image("turned", Shape::Bar, {300, 700, 0}, {380, 14}, {1, 1, 1, 1});
        turnedBar->setLocalRotation(37);
        dashed = &image("dashed", Shape::Bar, {420, 820, 0}, {300, 14}, {0.9f, 0.4f, 0.4f, 1});
        dashed->getComponent<sw::Image>()->dashLength = 24;
        dashed->getComponent<sw::Image>()->dashGap = 14;
        // The bar runs from x 160 to 560, so the two dots are centred on its ends. Redrawing a
        // dot's rectangle must therefore bring back part of the bar as well.
        dotA = &image("dotA", Shape::Circle, {160, 500, 0}, {60, 60}, {1, 1, 1, 1});
        dotA->getComponent<sw::Image>()->outlineWidth = 5;
        dotA->getComponent<sw::Image>()->outlineColor = {0.55f, 0.65f, 1, 0.7f};
        dotB = &image("dotB", Shape::Circle, {560, 500, 0}, {60, 60}, {1, 1, 1, 1});
        card = &image("card", Shape::RoundedRect, {360, 300, 0}, {500, 220}, {0.2f, 0.2f, 0.3f, 1});
        card->getComponent<sw::Image>()->cornerRadius = 30;
        // Covers y 230 to 430 while the card covers 190 to 410, so most of the card shows through
        // the veil and a redraw there has to blend the two in order.
        veil = &image("veil", Shape::Rect, {360, 330, 0}, {720, 200}, {0, 0, 0, 0.4f});
        clock = &label("clock", "01:54", {560, 1180, 0}, 40);
        title = &label("title", "LEVEL 260", {200, 1180, 0}, 56);
    }
};

struct Change {
    const char* name;
    std::function<void(Scene&)> apply;
    bool inParts;  // small enough to be redrawn in parts
};

const Change kChanges[] = {
    {"a dot moved",
     [](Scene& s) {
         // The fractional position gives the dot's smoothed edge other pixel coverage than before,
         // and both the old and the new place need redrawing.
         s.dotA->setLocalPosition({190.3f, 512.7f, 0});
     },
     true},
    {"a bar changed colour",
     [](Scene& s) {
         s.bar->getComponent<sw::Image>()->color = {0.36f, 0.85f, 0.55f, 1};
     },
     true},
    {"a turned bar turned further", [](Scene& s) { s.turnedBar->setLocalRotation(52.5f); }, true},
    {"a dashed bar became whole",
     [](Scene& s) { s.dashed->getComponent<sw::Image>()->dashLength = 0; }, true},
    {"a dot removed", [](Scene& s) { s.dotB->setActive(false); }, true},
    {"an object added",
     [](Scene& s) {
         // The fill is fully transparent, so only the outline added below shows, and the dot of
         // size 60 inside this ring of size 90 must stay visible.
         s.image("ring", Shape::Circle, {160, 500, 0}, {90, 90}, {0, 0, 0, 0});
         auto& ring = *s.runtime.find("ring")->getComponent<sw::Image>();
         ring.outlineWidth = 6;
         ring.outlineColor = {1, 0.8f, 0.2f, 1};
     },
     true},
    {"the clock's text changed",
     [](Scene& s) { s.clock->getComponent<sw::Text>()->text = "01:53"; }, true},
    {"a longer title", [](Scene& s) { s.title->getComponent<sw::Text>()->text = "LEVEL 260 ★"; },
     true},
    {"a change under a translucent veil",
     [](Scene& s) {
         s.card->getComponent<sw::Image>()->color = {0.4f, 0.2f, 0.2f, 1};
     },
     true},
    {"overlapping changes: a dot moved onto a bar that changed colour",
     [](Scene& s) {
         // The dot leaves x 530 to 590 for x 390 to 450, and both places lie on the bar, whose own
         // rectangle changes too.
         s.dotB->setLocalPosition({420, 505, 0});
         s.bar->getComponent<sw::Image>()->color = {1, 0.3f, 0.3f, 1};
     },
     true},
    {"two changes far apart",
     [](Scene& s) {
         // The clock and the card are nearly 900 canvas units apart, so a single rectangle around
         // both would take in most of the picture's height.
         s.clock->getComponent<sw::Text>()->text = "01:52";
         s.card->setLocalPosition({360, 290, 0});
     },
     true},
    {"the draw order of two overlapping things swapped",
     [](Scene& s) { s.bar->setAsLastSibling(); }, true},
    {"a veil over the whole screen",
     [](Scene& s) {
         s.veil->setSize({720, 1280});
     },
     false},
    {"the margin colour",
     [](Scene& s) {
         // No object changes here, only the colour around the canvas, so the drawer must watch the
         // margin as well as the objects.
         s.runtime.marginColor = {0.3f, 0, 0, 1};
     },
     false},
};

// The first pixel where two painters differ, as text; empty when they agree everywhere.
std::string firstDifference(const Target& a, const Target& b) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %06x against %06x", x, y, a.pixel(x, y),
                              b.pixel(x, y));
                return text;
            }
        }
    }
    return "";
}

template <class T>
void checkEveryChange() {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        // Everything is built anew for each change, so no change builds on the one before it.
        T parts;
        T whole;
        Scene scene;
        sw::FrameDrawer drawer;
        // Gives the drawer the frame it compares the next one with; without it the second draw
        // would have nothing to be partial against.
        ASSERT_TRUE(drawer.draw(scene.runtime, parts.renderer(), false));
        change.apply(scene);
        ASSERT_TRUE(drawer.draw(scene.runtime, parts.renderer(), false)) << "the change is seen";
        const PixelRect output{0, 0, kWidth, kHeight};
        if (change.inParts) {
            // An empty list would add up to 0 pixels and pass the limit below without proving
            // anything.
            ASSERT_FALSE(drawer.lastAreas().empty());
            long long redrawn = 0;
            for (const PixelRect& area : drawer.lastAreas()) {
                // Overlapping areas count twice, so the sum is the painting work asked for. The
                // output has 587,177 pixels, and the sum must stay below 293,588.
                redrawn += area.area();
            }
            EXPECT_LT(redrawn, output.area() / 2) << "only the changed rectangles are redrawn";
        } else {
            EXPECT_EQ(drawer.lastAreas(), std::vector<PixelRect>{output});
        }
        sw::FrameDrawer fresh;
        // This drawer has seen no earlier frame and is told to draw regardless, so its picture
        // owes nothing to the partial path.
        ASSERT_TRUE(fresh.draw(scene.runtime, whole.renderer(), true));
        EXPECT_EQ(firstDifference(parts, whole), "");
    }
}

TEST(ChangedAreas, TheDesktopSoftwarePainterRedrawsChangesToExactlyTheWholePicture) {
    checkEveryChange<SurfaceTarget>();
}

TEST(ChangedAreas, TheBrowserPainterRedrawsChangesToExactlyTheWholePicture) {
    checkEveryChange<SoftTarget>();
}

TEST(ChangedAreas, TheSdlPainterRedrawsChangesToExactlyTheWholePicture) {
    checkEveryChange<SdlSurfaceTarget>();
}

TEST(ChangedAreas, TheSdlPainterInAWindowRedrawsChangesToExactlyTheWholePicture) {
    if (!WindowTarget().ready()) {
        GTEST_SKIP() << "no dummy display here: " << SDL_GetError();
    }
    checkEveryChange<WindowTarget>();
}

// The desktop's picture and the browser's are the same pixels, each frame, whatever changed.
TEST(ChangedAreas, TheDesktopAndTheBrowserDrawTheSamePixels) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        SurfaceTarget desktop;
        SoftTarget browser;
        Scene scene;
        sw::FrameDrawer onDesktop;
        sw::FrameDrawer inBrowser;
        ASSERT_TRUE(onDesktop.draw(scene.runtime, desktop.renderer(), false));
        ASSERT_TRUE(inBrowser.draw(scene.runtime, browser.renderer(), false));
        EXPECT_EQ(firstDifference(desktop, browser), "");
        change.apply(scene);
        ASSERT_TRUE(onDesktop.draw(scene.runtime, desktop.renderer(), false));
        ASSERT_TRUE(inBrowser.draw(scene.runtime, browser.renderer(), false));
        EXPECT_EQ(firstDifference(desktop, browser), "");
    }
}

// Passes every call on, counting the shapes drawn and the areas begun from the backdrop.
class Watching final : public sw::Renderer {
  public:
    // Only a reference is kept, so the wrapped renderer must outlive this object.
    explicit Watching(sw::Renderer& inner) : inner_(inner) {}
    int shapes = 0;
    int backdropAreas = 0;

    void beginFrameWithMargins(const sw::WindowMargins& margins) override {
        inner_.beginFrameWithMargins(margins);
    }
    void drawImage(const sw::ImageDraw& image) override {
        ++shapes;
        inner_.drawImage(image);
    }
    void drawText(const sw::TextDraw& text) override { inner_.drawText(text); }
    void endFrame() override { inner_.endFrame(); }
    std::string screenshot(const std::string& path) override { return inner_.screenshot(path); }
    bool keepsPicture() const override { return inner_.keepsPicture(); }
    PixelRect outputArea() override { return inner_.outputArea(); }
    PixelRect reach(const sw::ImageDraw& image) override { return inner_.reach(image); }
    PixelRect reach(const sw::TextDraw& text) override { return inner_.reach(text); }
    void beginAreaWithMargins(const sw::WindowMargins& margins, const PixelRect& area) override {
        inner_.beginAreaWithMargins(margins, area);
    }
    bool saveBackdrop() override { return inner_.saveBackdrop(); }
    bool hasBackdrop() const override { return inner_.hasBackdrop(); }
    void beginBackdropArea(const PixelRect& area) override {
        ++backdropAreas;
        inner_.beginBackdropArea(area);
    }
    bool showVeil(const Color& color) override { return inner_.showVeil(color); }
    bool showsOverlays() const override { return inner_.showsOverlays(); }
    sw::Vec2 layerPlace(sw::Vec2 origin) override { return inner_.layerPlace(origin); }
    void beginOverlayPicture(std::size_t slot, sw::Vec2 place) override {
        inner_.beginOverlayPicture(slot, place);
    }
    bool endOverlayPicture() override { return inner_.endOverlayPicture(); }
    bool hasOverlayPicture(std::size_t slot) const override {
        return inner_.hasOverlayPicture(slot);
    }
    void showOverlays(const std::vector<sw::Overlay>& overlays) override {
        inner_.showOverlays(overlays);
    }

  private:
    sw::Renderer& inner_;
};

// A veil over the whole screen fading in, frame after frame, over a still scene: from the third
// frame on only the veil and what lies above it are drawn, on a copy of the scene below; a change
// under the veil in frame 5 is drawn whole, and the copy is made again once the veil alone has
// changed for two frames (frame 7), for frames 8 and 9. Every frame must be the whole picture.
template <class T>
void checkAFadeOverAStillScreen() {
    T parts;
    Watching watching(parts.renderer());
    Scene scene;
    scene.veil->setSize({720, 1280});
    sw::FrameDrawer drawer;
    ASSERT_TRUE(drawer.draw(scene.runtime, watching, false));
    for (int frame = 1; frame <= 9; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        // Rises from 0.08 to 0.72, a new value each time, so the veil differs from the frame
        // before in every round and draw() has something to do.
        scene.veil->getComponent<sw::Image>()->color.a = 0.08f * static_cast<float>(frame);
        if (frame == 5) {
            scene.dotA->setLocalPosition({200, 540, 0});
        }
        // Reset before each draw, so the expectations below speak of this frame alone.
        watching.shapes = 0;
        watching.backdropAreas = 0;
        ASSERT_TRUE(drawer.draw(scene.runtime, watching, false));
        // Frames 1 and 2 change only the veil, and frame 3 is the first to use the copy. After the
        // break in frame 5, frames 6 and 7 play the same part for frame 8. The counts of frames 1
        // and 2 are left open, but their pixels are still compared.
        if (frame == 3 || frame == 4 || frame >= 8) {
            EXPECT_GT(watching.backdropAreas, 0) << "the frame starts from the backdrop";
            EXPECT_EQ(watching.shapes, 1) << "only the veil is drawn again";
        }
        if (frame >= 5 && frame <= 7) {
            EXPECT_EQ(watching.backdropAreas, 0) << "the scene under the veil changed";
        }
        T whole;
        sw::FrameDrawer fresh;
        ASSERT_TRUE(fresh.draw(scene.runtime, whole.renderer(), true));
        EXPECT_EQ(firstDifference(parts, whole), "");
    }
    // Then the card under the veil slides for three frames, and the veil alone fades on: the
    // copy below the card is made deeper, up to the veil, once the card has stopped.
    for (int frame = 10; frame <= 16; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        if (frame <= 12) {
            // The card's centre goes to 292.5, 285 and 277.5 in frames 10 to 12 and then stays.
            scene.card->setLocalPosition({360, 300.0f - 7.5f * static_cast<float>(frame - 9), 0});
        }
        // Starts again at 0.3, down from 0.72 in frame 9, and climbs to 0.48, so the veil keeps
        // changing after the card has stopped.
        scene.veil->getComponent<sw::Image>()->color.a = 0.03f * static_cast<float>(frame);
        watching.shapes = 0;
        watching.backdropAreas = 0;
        ASSERT_TRUE(drawer.draw(scene.runtime, watching, false));
        // Frames 13 and 14 are the first two in which the veil changes alone. From frame 15 the
        // card must be part of the copy; a copy that ended below it would need at least two
        // shapes.
        if (frame >= 15) {
            EXPECT_EQ(watching.shapes, 1) << "only the veil is drawn again";
        }
        T whole;
        sw::FrameDrawer fresh;
        ASSERT_TRUE(fresh.draw(scene.runtime, whole.renderer(), true));
        EXPECT_EQ(firstDifference(parts, whole), "");
    }
}

TEST(ChangedAreas, AFadeOverAStillScreenDrawsOnlyItselfOnTheBackdropOnTheDesktop) {
    checkAFadeOverAStillScreen<SurfaceTarget>();
}

TEST(ChangedAreas, AFadeOverAStillScreenDrawsOnlyItselfOnTheBackdropInTheBrowser) {
    checkAFadeOverAStillScreen<SoftTarget>();
}

// A veil over the whole canvas, on top (a screen's fade), is left to the one who shows the
// buffer when the painter is told so: the buffer holds the scene without it, a fade changes no
// pixel at all, and the screenshot is the picture with the veil. A painter not told so draws it.
TEST(ChangedAreas, AFadeOnTopIsAVeilForWhoeverShowsTheBuffer) {
    Scene scene;
    sw::GameObject& mask =
        scene.image("mask", Shape::Rect, {360, 640, 0}, {720, 1280}, {0, 0, 0, 0.3f});
    SoftTarget apart;
    apart.painter().setVeilsApart(true);
    SoftTarget drawn;
    Watching watching(apart.renderer());
    sw::FrameDrawer drawer;
    sw::FrameDrawer drawing;
    ASSERT_TRUE(drawer.draw(scene.runtime, watching, false));
    ASSERT_TRUE(drawing.draw(scene.runtime, drawn.renderer(), false));
    EXPECT_FLOAT_EQ(apart.painter().veil().a, 0.3f);
    EXPECT_FLOAT_EQ(drawn.painter().veil().a, 0.0f);
    for (int frame = 1; frame <= 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        mask.getComponent<sw::Image>()->color.a = 0.3f + 0.15f * static_cast<float>(frame);
        watching.shapes = 0;
        ASSERT_TRUE(drawer.draw(scene.runtime, watching, false));
        EXPECT_EQ(watching.shapes, 0) << "nothing is drawn for a fade";
        EXPECT_TRUE(drawer.lastAreas().empty());
        EXPECT_TRUE(apart.painter().changedAreas().empty());
        EXPECT_FLOAT_EQ(apart.painter().veil().a, mask.getComponent<sw::Image>()->color.a);
        ASSERT_TRUE(drawing.draw(scene.runtime, drawn.renderer(), false));
    }
    // The buffer is the scene without the veil.
    mask.setActive(false);
    SoftTarget bare;
    sw::FrameDrawer fresh;
    ASSERT_TRUE(fresh.draw(scene.runtime, bare.renderer(), true));
    EXPECT_EQ(firstDifference(apart, bare), "");
    // The screenshots show it, each painter's way, to a step of rounding.
    picture::TempDir dir;
    ASSERT_EQ(apart.renderer().screenshot(dir.file("apart.png")), "");
    ASSERT_EQ(drawn.renderer().screenshot(dir.file("drawn.png")), "");
    const picture::Picture one(dir.file("apart.png"));
    const picture::Picture two(dir.file("drawn.png"));
    ASSERT_TRUE(one.loaded() && two.loaded());
    int worst = 0;
    for (int y = 2; y < 1278; y += 3) {
        for (int x = 2; x < 718; x += 3) {
            const picture::Rgb a = one.at(static_cast<float>(x), static_cast<float>(y));
            const picture::Rgb b = two.at(static_cast<float>(x), static_cast<float>(y));
            worst =
                std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    }
    EXPECT_LE(worst, 2);
}

// A card sliding in over a dim that darkens with it, as a level's win panel arrives: the dim
// over the whole canvas (and the window's margins), then the panel (a moving layer) with a rounded,
// outlined, slightly translucent card, a star, a turned badge and a label on it.
struct SlidingPanel {
    sw::GameObject* dim = nullptr;
    sw::GameObject* panel = nullptr;
    sw::GameObject* star = nullptr;

    explicit SlidingPanel(Scene& s) {
        dim = &s.image("dim", Shape::Rect, {360, 640, 0}, {720, 1280}, {0.02f, 0.03f, 0.1f, 0});
        dim->getComponent<sw::Image>()->dimsWindow = true;
        dim->setActive(false);
        panel = &s.runtime.createObject("panel");
        panel->setSize({720, 1280});
        panel->addComponent<sw::MovingLayer>();
        sw::GameObject& card = s.image("card", Shape::RoundedRect, {0, 0, 0}, {560, 700},
                                       {0.16f, 0.19f, 0.36f, 0.96f}, panel);
        auto& image = *card.getComponent<sw::Image>();
        image.cornerRadius = 40;
        image.outlineWidth = 2;
        image.outlineColor = {1, 1, 1, 0.1f};
        star = &s.image("star", Shape::Star, {0, 170, 0}, {130, 130}, {0.4f, 0.4f, 0.5f, 1}, panel);
        s.image("badge", Shape::RoundedRect, {150, -40, 0}, {120, 44}, {1, 0.8f, 0.3f, 0.7f}, panel)
            .setLocalRotation(12);
        s.label("score", "Score: 87", {0, -150, 0}, 44, panel);
        place(0);
    }
    // Frame 0 waits above the screen; frames 1 to 12 slide down, easing out, to rest at frame 12.
    void place(int frame) {
        const float left = 1.0f - static_cast<float>(std::min(frame, 12)) / 12.0f;
        panel->setLocalPosition({360, 640 + 1560 * left * left * left, 0});
        dim->setActive(frame > 0);
        dim->getComponent<sw::Image>()->color.a = 0.6f * (1 - left);
        if (frame == 6) {
            star->getComponent<sw::Image>()->color = {1, 0.85f, 0.3f, 1};  // lights up
        }
    }
};

// The largest difference of a red, green or blue byte between two painters' pictures, leaving
// out the outermost `edge` rows and columns of `canvas` when it is given: the canvas covers the
// outermost only in part, so a dim drawn in place covers its share of them, and a veil over the
// buffer all. (SDL's software renderer puts a triangle's corners on half pixels, so a shape
// drawn in place up to the canvas's edge may leave one more row or column partly uncovered.)
int worstDifference(const std::function<std::uint32_t(int, int)>& a, const Target& b,
                    const PixelRect& canvas = {}, int edge = 1) {
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const auto nearEdge = [edge](int at, int low, int high) {
                return (at >= low && at < low + edge) || (at >= high - edge && at < high);
            };
            if (!canvas.empty() && (nearEdge(x, canvas.left, canvas.right) ||
                                    nearEdge(y, canvas.top, canvas.bottom))) {
                continue;
            }
            const std::uint32_t p = a(x, y);
            const std::uint32_t q = b.pixel(x, y);
            for (int shift = 0; shift < 24; shift += 8) {
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                 static_cast<int>((q >> shift) & 0xFF)));
            }
        }
    }
    return worst;
}

// A sliding panel drawn in parts, frame after frame, is the picture drawn whole with the panel
// at the same place: on whole pixels while it moves, exactly where it is once it rests (the
// frame after it stopped is drawn again for that, and the next one is not).
template <class T>
void checkASlide() {
    T parts;
    T whole;
    Scene scene;
    SlidingPanel slide(scene);
    sw::FrameDrawer drawer;
    sw::FrameDrawer drawingWhole;  // follows the slide too, to know where the panel moves
    for (int frame = 0; frame <= 14; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        slide.place(frame);
        EXPECT_EQ(drawer.draw(scene.runtime, parts.renderer(), false), frame != 14);
        ASSERT_TRUE(drawingWhole.draw(scene.runtime, whole.renderer(), true));
        EXPECT_EQ(firstDifference(parts, whole), "");
    }
    T fresh;
    sw::FrameDrawer first;
    ASSERT_TRUE(first.draw(scene.runtime, fresh.renderer(), true));
    EXPECT_EQ(firstDifference(parts, fresh), "") << "at rest, the panel is where it is";
}

TEST(ChangedAreas, ASlidingPanelDrawnInPartsIsTheWholePictureOnTheDesktop) {
    checkASlide<SurfaceTarget>();
}

TEST(ChangedAreas, ASlidingPanelDrawnInPartsIsTheWholePictureInTheBrowser) {
    checkASlide<SoftTarget>();
}

// For the browser, the sliding panel and the dim under it are overlays over a canvas that does
// not change: the panel's picture is drawn once, and again only when its own content changes
// (the star lighting up), then moved by whole pixels. The canvas under the overlays is the
// picture without them, and canvas and overlays together are the desktop's whole picture at
// every frame, to one step of rounding in each of the dim's and the card's blends (the card's
// picture holds premultiplied colour, rounded once more than drawing in place rounds it). At
// rest, everything is on the canvas again, exactly as the desktop draws it.
TEST(ChangedAreas, ASlidingPanelIsAnOverlayOverAStillCanvasInTheBrowser) {
    SoftTarget browser;
    browser.painter().setOverlaysApart(true);
    SurfaceTarget desktop;
    Scene scene;
    SlidingPanel slide(scene);
    sw::FrameDrawer inBrowser;
    sw::FrameDrawer onDesktop;
    std::uint64_t version = 0;
    int worst = 0;
    const auto shown = [&browser](int x, int y) { return browser.painter().shownPixel(x, y); };
    // The canvas's outermost columns, which it covers only in part, are left out while the dim
    // is a veil: the page's veil covers them whole, the dim drawn in place covers its share.
    const PixelRect canvas = sw::platform::canvasPixels(browser.painter().fit(), kWidth, kHeight);
    for (int frame = 0; frame <= 13; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        slide.place(frame);
        ASSERT_TRUE(inBrowser.draw(scene.runtime, browser.renderer(), false));
        ASSERT_TRUE(onDesktop.draw(scene.runtime, desktop.renderer(), true));
        const auto& overlays = browser.painter().overlays();
        if (frame >= 1 && frame <= 12) {
            EXPECT_TRUE(browser.painter().changedAreas().empty()) << "no canvas pixel changes";
            ASSERT_EQ(overlays.size(), 2u);
            EXPECT_FALSE(overlays[0].picture) << "the dim";
            EXPECT_NEAR(overlays[0].color.a, slide.dim->getComponent<sw::Image>()->color.a, 1e-6);
            ASSERT_TRUE(overlays[1].picture) << "the panel";
            const std::uint64_t now = browser.painter().overlayPicture(overlays[1].slot).version;
            EXPECT_EQ(now != version, frame == 1 || frame == 6) << "drawn again only when changed";
            version = now;
            worst = std::max(worst, worstDifference(shown, desktop, canvas));
        } else {
            EXPECT_TRUE(overlays.empty());
            EXPECT_EQ(worstDifference(shown, desktop), 0);
        }
    }
    EXPECT_LE(worst, 2);
}

// A screen's opening fade under a note that shows meanwhile (a sign-in's): for the browser the
// fade is a veil and the note above it one small picture, drawn once; the canvas does not change
// while the fade runs, and once it is over the canvas holds the note, exactly as drawn whole.
TEST(ChangedAreas, AFadeUnderANoteLeavesTheCanvasStillInTheBrowser) {
    SoftTarget browser;
    browser.painter().setOverlaysApart(true);
    SurfaceTarget desktop;
    Scene scene;
    sw::GameObject& mask =
        scene.image("mask", Shape::Rect, {360, 640, 0}, {720, 1280}, {0, 0, 0, 1});
    sw::GameObject& note = scene.image("note", Shape::RoundedRect, {360, 1100, 0}, {600, 60},
                                       {0.1f, 0.12f, 0.25f, 0.9f});
    scene.label("noteText", "Signed in", {0, 0, 0}, 30, &note);
    sw::FrameDrawer inBrowser;
    sw::FrameDrawer onDesktop;
    std::uint64_t version = 0;
    const auto shown = [&browser](int x, int y) { return browser.painter().shownPixel(x, y); };
    const PixelRect canvas = sw::platform::canvasPixels(browser.painter().fit(), kWidth, kHeight);
    for (int frame = 0; frame <= 8; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        mask.getComponent<sw::Image>()->color.a = 1 - static_cast<float>(frame) / 8;
        mask.setActive(frame < 8);
        ASSERT_TRUE(inBrowser.draw(scene.runtime, browser.renderer(), false));
        ASSERT_TRUE(onDesktop.draw(scene.runtime, desktop.renderer(), false));
        const auto& overlays = browser.painter().overlays();
        if (frame == 8) {
            EXPECT_TRUE(overlays.empty());
            EXPECT_EQ(worstDifference(shown, desktop), 0);
            continue;
        }
        ASSERT_EQ(overlays.size(), 2u);
        EXPECT_FALSE(overlays[0].picture) << "the fade";
        ASSERT_TRUE(overlays[1].picture) << "the note";
        const std::uint64_t now = browser.painter().overlayPicture(overlays[1].slot).version;
        if (frame > 0) {
            EXPECT_TRUE(browser.painter().changedAreas().empty()) << "no canvas pixel changes";
            EXPECT_EQ(now, version) << "the note is drawn once";
        }
        version = now;
        EXPECT_LE(worstDifference(shown, desktop, canvas), 2);
    }
}

// How a window's painter is held to the picture drawn whole while the panel slides over its
// kept picture.
struct SlideCheck {
    int firstCompared = 1;  // the first frame of the slide whose pixels are compared
    int edge = 1;           // rows and columns at the canvas's edge left out (see worstDifference)
    int tolerance = 0;      // steps of a channel the two may differ by while the panel moves
    bool screenshot = false;  // also take a screenshot mid-slide, which draws the scene whole
};

// In a window, the sliding panel and the dim under it go over the kept picture as the window
// shows it: the panel's picture is drawn into a texture of its own once, and again only when its
// own content changes (the star lighting up, frame 6), and no pixel of the kept picture changes
// meanwhile. The window shows the scene drawn whole into `inPlace` with the panel at the same
// place, to the check's tolerance while the panel moves; at rest, exactly.
void slideOverTheKeptPicture(WindowTarget& window, Target& inPlace, const SlideCheck& check) {
    Scene scene;
    SlidingPanel slide(scene);
    sw::FrameDrawer shown;
    sw::FrameDrawer drawn;
    const auto onScreen = [&window](int x, int y) { return window.pixel(x, y); };
    const PixelRect canvas = sw::platform::canvasPixels(window.painter().fit(), kWidth, kHeight);
    int worst = 0;
    for (int frame = 0; frame <= 13; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        slide.place(frame);
        Watching watching(window.renderer());
        ASSERT_TRUE(shown.draw(scene.runtime, watching, false));
        ASSERT_TRUE(drawn.draw(scene.runtime, inPlace.renderer(), true));
        if (frame >= 1 && frame <= 12) {
            EXPECT_TRUE(shown.lastAreas().empty()) << "no pixel of the kept picture changes";
            EXPECT_EQ(watching.shapes > 0, frame == 1 || frame == 6)
                << "the panel is drawn again only when it changed";
            if (frame >= check.firstCompared) {
                worst = std::max(worst, worstDifference(onScreen, inPlace, canvas, check.edge));
            }
            if (check.screenshot && frame == 12) {
                // A screenshot draws the scene whole, in place, first: nothing that lay over the
                // last frame is laid over it.
                SdlSurfaceTarget screenshot;
                sw::drawScene(scene.runtime, window.renderer());
                sw::drawScene(scene.runtime, screenshot.renderer());
                EXPECT_EQ(firstDifference(window, screenshot), "");
                shown.forget();
            }
        } else {
            EXPECT_EQ(firstDifference(window, inPlace), "");
        }
    }
    EXPECT_LE(worst, check.tolerance);
}

// On SDL's software renderer, to four steps: it blends a picture's straight colour, so the
// panel's picture is made straight from premultiplied colour and blended again, and each of the
// two roundings of a channel at a soft edge's low alpha is worth a step or two in the end. It is
// compared once the star is wholly on the screen (frame 5): drawn in place, a shape that crosses
// the output's top edge is cut there by that renderer, whose rasteriser then puts its sloping
// edges up to a pixel from where the same shape drawn whole puts them, which a point of the star
// shows; and it leaves out two rows and columns at the canvas's edge, since that renderer puts a
// triangle's corners on half pixels.
TEST(ChangedAreas, ASlidingPanelGoesOverTheKeptPictureInAWindow) {
    WindowTarget window;
    if (!window.ready()) {
        GTEST_SKIP() << "no dummy display here: " << SDL_GetError();
    }
    SdlSurfaceTarget inPlace;
    slideOverTheKeptPicture(window, inPlace,
                            {.firstCompared = 5, .edge = 2, .tolerance = 4, .screenshot = true});
}

// The same slide on GL, whose blending takes a layer's premultiplied picture as it is, beside
// the same painter drawing everything into its texture: to two steps of rounding in a channel
// (one for the dim's blend, one for the picture's), at every frame.
TEST(ChangedAreas, ASlidingPanelGoesOverTheKeptPictureOnGl) {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa's driver keeps a few allocations it never frees; this painter's own are checked for
    // leaks on SDL's software renderer above.
    const __lsan::ScopedDisabler mesaKeepsSome;
#endif
    WindowTarget window(WindowTarget::Display::Gl);
    if (!window.ready()) {
        GTEST_SKIP() << "no GL on an offscreen display here: " << SDL_GetError();
    }
    WindowTarget inPlace(WindowTarget::Display::Gl, false);
    ASSERT_TRUE(inPlace.ready());
    slideOverTheKeptPicture(window, inPlace, {.firstCompared = 1, .edge = 1, .tolerance = 2});
}

// A screen's opening fade under a note, in a window: the fade is a blended rectangle and the note
// above it a small picture drawn once, over a kept picture that does not change while the fade
// runs; once it is over, the window shows the note in the picture, exactly as drawn whole.
TEST(ChangedAreas, AFadeUnderANoteGoesOverTheKeptPictureInAWindow) {
    WindowTarget window;
    if (!window.ready()) {
        GTEST_SKIP() << "no dummy display here: " << SDL_GetError();
    }
    SdlSurfaceTarget inPlace;
    Scene scene;
    sw::GameObject& mask =
        scene.image("mask", Shape::Rect, {360, 640, 0}, {720, 1280}, {0, 0, 0, 1});
    sw::GameObject& note = scene.image("note", Shape::RoundedRect, {360, 1100, 0}, {600, 60},
                                       {0.1f, 0.12f, 0.25f, 0.9f});
    scene.label("noteText", "Signed in", {0, 0, 0}, 30, &note);
    sw::FrameDrawer shown;
    sw::FrameDrawer drawn;
    const auto onScreen = [&window](int x, int y) { return window.pixel(x, y); };
    const PixelRect canvas = sw::platform::canvasPixels(window.painter().fit(), kWidth, kHeight);
    for (int frame = 0; frame <= 8; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        mask.getComponent<sw::Image>()->color.a = 1 - static_cast<float>(frame) / 8;
        mask.setActive(frame < 8);
        Watching watching(window.renderer());
        ASSERT_TRUE(shown.draw(scene.runtime, watching, false));
        ASSERT_TRUE(drawn.draw(scene.runtime, inPlace.renderer(), true));
        if (frame == 8) {
            EXPECT_EQ(firstDifference(window, inPlace), "");
            continue;
        }
        if (frame > 0) {
            EXPECT_TRUE(shown.lastAreas().empty()) << "no pixel of the kept picture changes";
            EXPECT_EQ(watching.shapes, 0) << "the note is drawn once";
        }
        EXPECT_LE(worstDifference(onScreen, inPlace, canvas, 2), 4);
    }
}

TEST(ChangedAreas, AnUnchangedSceneDrawsNothingAndAResizedOutputDrawsEverything) {
    Scene scene;
    sw::platform::SoftPainter painter(kAssets);
    painter.resize(kWidth, kHeight);
    sw::FrameDrawer drawer;
    ASSERT_TRUE(drawer.draw(scene.runtime, painter, false));
    EXPECT_FALSE(drawer.draw(scene.runtime, painter, false));
    painter.resize(500, 900);
    scene.clock->getComponent<sw::Text>()->text = "00:10";
    ASSERT_TRUE(drawer.draw(scene.runtime, painter, false));
    const std::vector<PixelRect> everything{PixelRect{0, 0, 500, 900}};
    EXPECT_EQ(drawer.lastAreas(), everything);
    EXPECT_EQ(painter.changedAreas(), everything);
}

TEST(ChangedAreas, ManyRectanglesMergeIntoFewThatCoverThemAll) {
    struct Case {
        const char* name;
        std::vector<PixelRect> areas;
        // The upper limit handed to mergeAreas; the next field is the exact number of rectangles
        // that must come back.
        std::size_t most;
        std::size_t expected;
    };
    // Right and bottom edges are exclusive, so the nearly touching pair has a gap of 4 pixels,
    // from x 10 to 14, and still joins, while a gap of 490 does not. In the last case five small
    // squares lie far apart, and only the limit of 3 forces them together.
    const Case cases[] = {
        {"none", {}, 4, 0},
        {"empty ones are dropped", {{5, 5, 5, 9}, {0, 0, 10, 10}}, 4, 1},
        {"overlapping ones join", {{0, 0, 10, 10}, {5, 5, 20, 20}}, 4, 1},
        {"nearly touching ones join", {{0, 0, 10, 10}, {14, 0, 30, 10}}, 4, 1},
        {"far apart ones stay apart", {{0, 0, 10, 10}, {500, 500, 510, 510}}, 4, 2},
        {"too many are merged",
         {{0, 0, 5, 5}, {100, 0, 105, 5}, {200, 0, 205, 5}, {300, 0, 305, 5}, {0, 300, 5, 305}},
         3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PixelRect> merged = sw::mergeAreas(c.areas, c.most);
        EXPECT_EQ(merged.size(), c.expected);
        for (const PixelRect& area : c.areas) {
            // The rectangle {5, 5, 5, 9} has no width and is dropped by the merge, so there is
            // nothing to find covered.
            if (area.empty()) {
                continue;
            }
            bool covered = false;
            for (const PixelRect& m : merged) {
                // The overlap equals the area only when one merged rectangle holds all of it;
                // being covered by two together does not count.
                covered = covered || (m.intersected(area) == area);
            }
            EXPECT_TRUE(covered) << area.left << "," << area.top;
        }
    }
}

}  // namespace
