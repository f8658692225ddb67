// The window on SDL's dummy video driver: events pushed into SDL's queue come out as the
// game's pointer events and keys, in canvas coordinates.
#include <gtest/gtest.h>

#include <cmath>

#include <SDL.h>

#include <cstring>

#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "picture.h"
#include "platform/canvas_fit.h"
#include "platform/sdl_painter.h"
#include "platform/window.h"

namespace {

using sw::Vec2;

// Copies each key the runtime hands out into a vector owned by the test. The pointer is followed
// without a check, so `keys` has to be set before the first key arrives.
class KeyRecorder : public sw::ComponentOf<KeyRecorder> {
  public:
    std::vector<std::string>* keys = nullptr;
    void onKey(std::string_view key) override { keys->emplace_back(key); }
};

// Holds a runtime and a real window on the dummy driver, plus three targets: a button, a swipe
// area and a key recorder. Tests push SDL events with the helpers, call `frame()`, then read
// `presses`, `swipes` and `keys`. A skip or a failed assertion in `SetUp` keeps the test body from
// running.
class DummyWindow : public testing::Test {
  protected:
    void SetUp() override {
        runtime.log().setEchoToStderr(false);
        // SDL picks its driver when the video subsystem starts, so the hint must come before the
        // window is opened.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
        std::string error;
        window = sw::platform::openWindow(STROKEWISE_SOURCE_DIR "/assets", error);
        if (!window) {
            GTEST_SKIP() << "no dummy video here: " << error;
        }
        // The test needs the raw `SDL_Window` for its size. SDL numbers windows upwards from 1 and
        // returns null for an unknown id, so the loop tries ids in turn and stops at the first
        // window with the expected title.
        for (Uint32 id = 1; id < 100 && sdlWindow == nullptr; ++id) {
            SDL_Window* candidate = SDL_GetWindowFromID(id);
            if (candidate != nullptr &&
                std::strcmp(SDL_GetWindowTitle(candidate), "Strokewise") == 0) {
                sdlWindow = candidate;
            }
        }
        ASSERT_NE(sdlWindow, nullptr);
        SDL_GetWindowSize(sdlWindow, &width, &height);
        // Opening a window queues events of its own. They are dropped here so that a test sees
        // just the events it pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        // Objects are placed by their centre, so the button covers x 300 to 420 and y 580 to 700.
        sw::GameObject& object = runtime.createObject("button");
        object.setLocalPosition({360, 640, 0});
        object.setSize({120, 120});
        object.addComponent<sw::Image>();
        object.addComponent<sw::Button>().addListener([this](sw::GameObject&) { ++presses; });
        // Covers the canvas's full 720 width and y 50 to 350, clear of the button, so a stroke in
        // here cannot also count as a press.
        sw::GameObject& area = runtime.createObject("area");
        area.setLocalPosition({360, 200, 0});
        area.setSize({720, 300});
        area.addComponent<sw::Image>();
        area.addComponent<sw::SwipeArea>().onSwipe = [this](sw::GameObject&, float dx, float dy) {
            swipes.push_back({dx, dy});
        };
        runtime.createObject("keys").addComponent<KeyRecorder>().keys = &keys;
    }

    // Where a canvas point is in window points.
    Vec2 windowPoint(Vec2 canvas) const {
        return sw::platform::canvasToOutput(sw::platform::fitCanvas(width, height), canvas);
    }

    // SDL copies a pushed event, so a local one is enough. Mouse positions are whole window
    // points: the cast drops the fraction, and the point that comes back can differ slightly from
    // `canvas`.
    void mouse(Uint32 type, Vec2 canvas, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        const Vec2 at = windowPoint(canvas);
        SDL_Event event{};
        event.type = type;
        event.button.which = which;
        event.button.button = button;
        event.button.x = static_cast<int>(at.x);
        event.button.y = static_cast<int>(at.y);
        SDL_PushEvent(&event);
    }

    // SDL reports touches as fractions of the window, 0 to 1, hence the division: a touch halfway
    // across has x 0.5. The down, motion and up of one stroke must share an `id`.
    void finger(Uint32 type, Vec2 canvas, SDL_FingerID id = 7) {
        const Vec2 at = windowPoint(canvas);
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = id;
        event.tfinger.x = at.x / static_cast<float>(width);
        event.tfinger.y = at.y / static_cast<float>(height);
        SDL_PushEvent(&event);
    }

    // A nonzero `repeat` marks the key-down events SDL sends while a key is held.
    void key(SDL_Keycode code, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = code;
        event.key.repeat = repeat;
        SDL_PushEvent(&event);
    }

    // One frame of the game loop: events in, then the frame.
    bool frame() {
        // Events are pumped before the frame runs, so input pushed by a test takes effect within
        // the same call. The result is false once the window was asked to close.
        const bool open = window->pumpEvents(runtime);
        runtime.runFrame(1.0 / 60);
        return open;
    }

    // Declared before `window`, so it is destroyed after it: members go in reverse order.
    sw::Runtime runtime;
    std::unique_ptr<sw::platform::Window> window;
    SDL_Window* sdlWindow = nullptr;
    int width = 0;
    int height = 0;
    int presses = 0;
    std::vector<Vec2> swipes;
    std::vector<std::string> keys;
};

TEST_F(DummyWindow, MouseAndFingerPressesLandOnTheCanvasPointUnderThem) {
    // Down and up are queued together and handled in a single frame, which must still count as one
    // press. The point is the button's centre, far enough from its edges that rounding to window
    // points cannot miss it.
    mouse(SDL_MOUSEBUTTONDOWN, {360, 640});
    mouse(SDL_MOUSEBUTTONUP, {360, 640});
    EXPECT_TRUE(frame());
    EXPECT_EQ(presses, 1);

    // Off the button: no press.
    mouse(SDL_MOUSEBUTTONDOWN, {360, 800});
    // y 800 is 100 units past the button's edge at 700.
    mouse(SDL_MOUSEBUTTONUP, {360, 800});
    frame();
    EXPECT_EQ(presses, 1);

    // The right button, and the mouse copies SDL makes of touches, do nothing.
    mouse(SDL_MOUSEBUTTONDOWN, {360, 640}, SDL_BUTTON_RIGHT);
    mouse(SDL_MOUSEBUTTONUP, {360, 640}, SDL_BUTTON_RIGHT);
    mouse(SDL_MOUSEBUTTONDOWN, {360, 640}, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    mouse(SDL_MOUSEBUTTONUP, {360, 640}, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    frame();
    EXPECT_EQ(presses, 1);

    // The same point by touch does press, so the ignored events above were turned down for being
    // mouse copies, not because touches do nothing.
    finger(SDL_FINGERDOWN, {360, 640});
    finger(SDL_FINGERUP, {360, 640});
    frame();
    EXPECT_EQ(presses, 2);
}

// Canvas y grows upwards, so a downward stroke has a negative y. From (200, 300) to (400, 150) the
// swipe is (200, -150), measured from press to lift, not from the last motion.
TEST_F(DummyWindow, AFingerDraggedDownTheScreenSwipesDownOnTheCanvas) {
    finger(SDL_FINGERDOWN, {200, 300});
    finger(SDL_FINGERMOTION, {300, 250});
    // A second finger landing meanwhile is not part of the stroke.
    finger(SDL_FINGERDOWN, {600, 100}, 8);
    finger(SDL_FINGERUP, {600, 100}, 8);
    finger(SDL_FINGERUP, {400, 150});
    frame();
    // Exactly one swipe: the second finger's lift must neither end the first finger's stroke nor
    // add one of its own.
    ASSERT_EQ(swipes.size(), 1u);
    EXPECT_NEAR(swipes[0].x, 200, 3);
    EXPECT_NEAR(swipes[0].y, -150, 3);
}

// Six key events give four names: Escape and the Android back key both become "escape", Return and
// keypad Enter both become "enter", while the repeat and the letter give nothing.
TEST_F(DummyWindow, KeysBecomeTheGamesKeysAndClosingEndsTheLoop) {
    key(SDLK_ESCAPE);
    key(SDLK_AC_BACK);
    key(SDLK_RETURN);
    key(SDLK_KP_ENTER);
    key(SDLK_RETURN, 1);  // held down: not another press
    key(SDLK_a);
    EXPECT_TRUE(frame());
    EXPECT_EQ(keys, (std::vector<std::string>{"escape", "escape", "enter", "enter"}));

    // Closing the window and quitting the application are separate SDL events, and each must make
    // `pumpEvents` return false.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    EXPECT_FALSE(frame());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(frame());
    // The false is not remembered: the next pump, with an empty queue, returns true again. A loop
    // has to act on it at once.
    EXPECT_TRUE(frame());
}

TEST_F(DummyWindow, GoingToTheBackgroundSavesAtOnce) {
    runtime.prefs().setInt("anyKey", 7);
    // Without a change waiting to be saved, the last check would pass even if nothing had been
    // saved.
    ASSERT_TRUE(runtime.prefs().hasPendingChanges());
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_PushEvent(&background);
    // Calls `pumpEvents` alone, not `frame()`, so a save made while a frame runs cannot pass for
    // this one.
    EXPECT_TRUE(window->pumpEvents(runtime));
    EXPECT_FALSE(runtime.prefs().hasPendingChanges()) << "saved before any frame ends";
}

TEST_F(DummyWindow, DrawsTheCanvasIntoTheWindowAndScreenshotsItAtCanvasSize) {
    picture::TempDir dir;
    sw::Renderer& renderer = window->renderer();
    // Both margin colours are blue, which neither probe below expects, so a margin showing up at a
    // probed point fails the test.
    renderer.beginFrameWithMargins({{0, 0, 1, 1}, {0, 0, 1, 1}});
    sw::ImageDraw draw;
    draw.centre = {360, 640};
    draw.size = {720, 1280};
    draw.color = {1, 0, 0, 1};
    renderer.drawImage(draw);
    // The green band is drawn second and covers y 1120 to 1280 of the red, so a probe at 300 finds
    // red and one at 1250 finds green.
    draw.centre = {360, 1200};
    draw.size = {720, 160};
    draw.color = {0, 1, 0, 1};
    renderer.drawImage(draw);
    renderer.endFrame();
    const std::string path = dir.file("window.png");
    // `screenshot` returns an error text; an empty one means success.
    ASSERT_EQ(renderer.screenshot(path), "");
    window->present();
    const picture::Picture shot(path);
    ASSERT_TRUE(shot.loaded());
    // The canvas is as tall as the window's shape makes it (a hair over 1280 for a window a
    // pixel off 9:16); the shot is the canvas at 720 wide.
    const float canvasHeight = renderer.canvasHeight();
    EXPECT_EQ(shot.width(), 720);
    EXPECT_EQ(shot.height(), static_cast<int>(std::lround(canvasHeight)));
    const int top = shot.height() - 1280;  // rows above the canvas's first 1280 units
    EXPECT_PRED2(picture::looksLike, shot.at(360, top + 300), (picture::Rgb{255, 0, 0}));
    EXPECT_PRED2(picture::looksLike, shot.at(360, top + 1250), (picture::Rgb{0, 255, 0}));
}

}  // namespace

namespace {

// Follows the window through minimise, restore and expose with a scene that is drawn only when it
// changes, so a redraw can come only from the window event just pushed.
TEST_F(DummyWindow, MinimisingIsSeenAndComingBackAsksForARedraw) {
    auto windowEvent = [](Uint8 what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        SDL_PushEvent(&event);
    };
    window->present();  // the window shows with its first frame
    EXPECT_FALSE(window->minimised());
    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    bool arrived = false;
    // The event is already queued, so the wait has something to report. No frame runs before the
    // checks below: the wait itself has to pass the pause on to the runtime.
    EXPECT_TRUE(window->waitEvents(runtime, 1.0, arrived));
    EXPECT_TRUE(arrived);
    EXPECT_TRUE(window->minimised());
    EXPECT_TRUE(runtime.applicationPaused()) << "the game hears it went to the background";

    runtime.setRenderer(&window->renderer());
    runtime.setDrawEveryFrame(true);
    runtime.setDrawOnlyWhenChanged(true);
    // Two frames let the scene go still. If the second one still drew, the redraw expected after
    // the restore would prove nothing.
    frame();
    frame();
    ASSERT_FALSE(runtime.drewLastFrame()) << "a still scene";
    windowEvent(SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(frame());
    EXPECT_FALSE(window->minimised());
    EXPECT_FALSE(runtime.applicationPaused());
    EXPECT_TRUE(runtime.drewLastFrame()) << "the picture is drawn again on return";
    // Uses up the redraw caused by the restore, so that the next one is due to the expose event.
    frame();
    windowEvent(SDL_WINDOWEVENT_EXPOSED);
    frame();
    EXPECT_TRUE(runtime.drewLastFrame()) << "an uncovered window is drawn again";

    // Nothing comes: the wait ends by itself.
    EXPECT_TRUE(window->waitEvents(runtime, 0.01, arrived));
    // `arrived` was left true by the first wait, so this also shows that a wait with no events
    // sets it back to false.
    EXPECT_FALSE(arrived);
}

}  // namespace

namespace {

TEST_F(DummyWindow, APlacementIsTakenAndOnePastEveryDisplayIsBroughtBack) {
    // The values are x, y, width, height and fullscreen, read back one by one below.
    window->place({20, 30, 360, 640, false});
    sw::platform::WindowPlacement placed = window->placement();
    EXPECT_EQ(placed.width, 360);
    EXPECT_EQ(placed.height, 640);
    EXPECT_FALSE(placed.fullscreen);
    EXPECT_EQ(placed.x, 20);
    EXPECT_EQ(placed.y, 30);

    // A screen that was on the right is gone: the window comes back onto the first display.
    window->place({90000, 30, 360, 640, false});
    placed = window->placement();
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0);
    // Just the left edge is checked: it must lie left of the first display's right edge, which
    // 90000 would not.
    EXPECT_LT(placed.x, bounds.x + bounds.w);
}

}  // namespace

namespace {

// The painter of SDL's renderers in a window takes a fade on top as a veil: a fade frame over a
// still screen draws nothing, the veil is laid over the picture as it goes out, and the
// screenshot shows it as the same frame drawn with the fade as a shape does.
TEST(WindowPainter, AFadeOnTopIsLaidOverThePictureAsItGoesOut) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        GTEST_SKIP() << "no dummy video here: " << SDL_GetError();
    }
    SDL_Window* window = SDL_CreateWindow("painter", 0, 0, 360, 640, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* target = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    {
        // The inner scope destroys the painter and its images before the SDL renderer they draw
        // with is destroyed below.
        sw::Runtime runtime;
        runtime.marginColor = {0.1f, 0.1f, 0.2f, 1};
        // Returns the image so that the caller can change its colour later. Shapes made later lie
        // on top, so the mask must be made last.
        const auto shape = [&runtime](const char* name, sw::Vec3 at, sw::Vec2 size,
                                      sw::Color color) -> sw::Image& {
            sw::GameObject& object = runtime.createObject(name);
            object.setLocalPosition(at);
            object.setSize(size);
            auto& image = object.addComponent<sw::Image>();
            image.color = color;
            return image;
        };
        shape("background", {360, 640, 0}, {720, 1280}, {0.2f, 0.3f, 0.6f, 1});
        shape("card", {360, 500, 0}, {400, 300}, {0.9f, 0.8f, 0.3f, 1});
        sw::Image& mask = shape("mask", {360, 640, 0}, {720, 1280}, {0, 0, 0, 0.2f});
        sw::platform::Painter painter(target, STROKEWISE_SOURCE_DIR "/assets");
        sw::FrameDrawer drawer;
        ASSERT_TRUE(drawer.draw(runtime, painter, false));
        painter.present();
        // Only the mask's alpha changes between the two frames, which is what makes the second a
        // pure fade frame. `draw` must still return true, since the picture going out has changed.
        mask.color.a = 0.6f;
        ASSERT_TRUE(drawer.draw(runtime, painter, false));
        EXPECT_TRUE(drawer.lastAreas().empty()) << "the fade draws nothing";
        painter.present();
        picture::TempDir dir;
        ASSERT_EQ(painter.screenshot(dir.file("veiled.png")), "");
        // The same frame with the fade drawn as a shape, by the offscreen painter.
        std::string error;
        auto offscreen =
            sw::platform::createOffscreenRenderer(STROKEWISE_SOURCE_DIR "/assets", error);
        ASSERT_TRUE(offscreen) << error;
        // A new drawer has no earlier frame to build on, so it draws the whole scene with the mask
        // at 0.6.
        sw::FrameDrawer whole;
        ASSERT_TRUE(whole.draw(runtime, *offscreen, true));
        ASSERT_EQ(offscreen->screenshot(dir.file("drawn.png")), "");
        const picture::Picture one(dir.file("veiled.png"));
        const picture::Picture two(dir.file("drawn.png"));
        ASSERT_TRUE(one.loaded() && two.loaded());
        // Background, card, background. The tolerance of 3 levels in 255 allows for the two ways
        // of blending rounding differently.
        for (const Vec2 point : {Vec2{100, 100}, Vec2{360, 500}, Vec2{650, 1200}}) {
            const picture::Rgb a = one.at(point);
            const picture::Rgb b = two.at(point);
            EXPECT_NEAR(a.r, b.r, 3) << point.x << ", " << point.y;
            EXPECT_NEAR(a.g, b.g, 3) << point.x << ", " << point.y;
            EXPECT_NEAR(a.b, b.b, 3) << point.x << ", " << point.y;
        }
        // The card's red is 0.9 x 255, about 230. Under a black fade of 0.6 it keeps 0.4 of that,
        // about 92; with the first frame's 0.2 it would be about 184, so the limit of 120 tells
        // the two apart.
        EXPECT_LT(one.at(360, 500).r, 120) << "the card is darkened by the fade";
    }
    // The renderer belongs to the window, so it goes first.
    SDL_DestroyRenderer(target);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
