#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/runtime.h"
#include "platform/canvas_fit.h"
#include "platform/sdl_painter.h"
#include "platform/window.h"

namespace sw::platform {

namespace {

WorkArea firstWorkArea();

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};

// SDL counts subsystem users, so each owner of a window holds the video subsystem once.
class VideoSubsystem {
  public:
    VideoSubsystem() : ok_(SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {}
    ~VideoSubsystem() {
        if (ok_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        }
    }
    VideoSubsystem(const VideoSubsystem&) = delete;
    VideoSubsystem& operator=(const VideoSubsystem&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

// 720 x 1280 pixels (or the --window-size) in memory; the software renderer needs no video driver
// at all.
class OffscreenRenderer final : public Renderer {
  public:
    OffscreenRenderer(std::unique_ptr<SDL_Surface, SurfaceDeleter> surface,
                      std::unique_ptr<SDL_Renderer, RendererDeleter> renderer,
                      const std::string& assetsDir)
        : whole_(surface->w != static_cast<int>(Canvas::referenceWidth) ||
                 surface->h != static_cast<int>(Canvas::referenceHeight)),
          surface_(std::move(surface)),
          renderer_(std::move(renderer)),
          painter_(renderer_.get(), assetsDir, [this] { return surface_.get(); }) {}

    void beginFrame(Color margin) override { painter_.beginFrame(margin); }
    void beginFrameWithMargins(const WindowMargins& margins) override {
        painter_.beginFrameWithMargins(margins);
    }
    void drawImage(const ImageDraw& image) override { painter_.drawImage(image); }
    void drawText(const TextDraw& text) override { painter_.drawText(text); }
    void endFrame() override { painter_.endFrame(); }
    float canvasHeight() override { return painter_.canvasHeight(); }
    // At the canvas's own size, the canvas; at another size (a phone's), the whole picture with
    // its margins, as a window of that size shows it.
    std::string screenshot(const std::string& path) override {
        return whole_ ? painter_.screenshotWhole(path) : painter_.screenshot(path);
    }

  private:
    bool whole_;
    // Declared in the order they depend on each other, so they are destroyed in reverse.
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    Painter painter_;
};

// A software renderer in a window draws on the window's surface, which our rasteriser can
// reach too; a GPU renderer has no such surface.
std::function<SDL_Surface*()> surfaceOf(SDL_Window* window, SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) {
        return nullptr;
    }
    return [window] { return SDL_GetWindowSurface(window); };
}

class SdlWindow final : public Window {
  public:
    SdlWindow(std::unique_ptr<VideoSubsystem> video,
              std::unique_ptr<SDL_Window, WindowDeleter> window,
              std::unique_ptr<SDL_Renderer, RendererDeleter> renderer, const std::string& assetsDir)
        : video_(std::move(video)),
          window_(std::move(window)),
          renderer_(std::move(renderer)),
          painter_(renderer_.get(), assetsDir, surfaceOf(window_.get(), renderer_.get())) {}

    Renderer& renderer() override { return painter_; }

    bool pumpEvents(Runtime& runtime) override {
        bool open = true;
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (!handle(event, runtime)) {
                open = false;
            }
        }
        return open;
    }

    bool waitEvents(Runtime& runtime, double seconds, bool& arrived) override {
        SDL_Event event;
        const int milliseconds = static_cast<int>(std::ceil(std::max(seconds, 0.0) * 1000.0));
        arrived = SDL_WaitEventTimeout(&event, milliseconds) != 0;
        bool open = true;
        if (arrived && !handle(event, runtime)) {
            open = false;
        }
        return pumpEvents(runtime) && open;
    }

    bool minimised() const override { return minimised_; }

    void present() override {
        if (!shown_) {
            shown_ = true;
            SDL_ShowWindow(window_.get());
            // Full screen once the window is on screen: set on a hidden window, some window
            // managers (and none at all) leave it at its old size with a full-screen picture.
            if (fullscreenWhenShown_) {
                SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
        }
        painter_.present();
        pace();
    }

    void toggleFullscreen() override {
        const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }

    WindowPlacement placement() const override {
        WindowPlacement placement = windowed_;
        placement.fullscreen =
            shown_ ? (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0
                   : fullscreenWhenShown_;
        return placement;
    }

    void place(const WindowPlacement& placement) override {
        WindowPlacement onScreen = placement;
        if (const std::optional<WorkArea> area = workAreaUnder(placement)) {
            onScreen = fitToWorkArea(placement, *area);
        } else {
            onScreen = fitToWorkArea(placement, firstWorkArea());
            onScreen.x = SDL_WINDOWPOS_CENTERED;
            onScreen.y = SDL_WINDOWPOS_CENTERED;
        }
        SDL_SetWindowSize(window_.get(), onScreen.width, onScreen.height);
        SDL_SetWindowPosition(window_.get(), onScreen.x, onScreen.y);
        rememberWindowed();
        if (placement.fullscreen && shown_) {
            SDL_SetWindowFullscreen(window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
        }
        fullscreenWhenShown_ = placement.fullscreen;
    }

    // The size and position to keep: those of the window while it is neither full screen nor
    // minimised nor maximised, so leaving full screen next time finds the old window.
    void rememberWindowed() {
        const Uint32 flags = SDL_GetWindowFlags(window_.get());
        if ((flags &
             (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) != 0) {
            return;
        }
        SDL_GetWindowSize(window_.get(), &windowed_.width, &windowed_.height);
        SDL_GetWindowPosition(window_.get(), &windowed_.x, &windowed_.y);
    }

  private:
    // The work area of the display that a window's title bar is at least partly on; none when
    // it is on no display now connected.
    static std::optional<WorkArea> workAreaUnder(const WindowPlacement& placement) {
        const int displays = SDL_GetNumVideoDisplays();
        for (int display = 0; display < displays; ++display) {
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(display, &bounds) != 0) {
                continue;
            }
            const SDL_Rect top{placement.x, placement.y, placement.width, 40};
            if (SDL_HasIntersection(&bounds, &top) == SDL_TRUE) {
                SDL_Rect usable;
                if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
                    usable = bounds;
                }
                return WorkArea{usable.x, usable.y, usable.w, usable.h};
            }
        }
        return std::nullopt;
    }

    // Without working vertical sync (a software renderer, a virtual display) the frame loop
    // would spin as fast as it can; a frame is kept to at least a sixtieth of a second, less a
    // little so a real vertical sync still sets the beat.
    void pace() {
        const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
        const Uint64 now = SDL_GetPerformanceCounter();
        if (lastPresent_ != 0) {
            const double elapsed = static_cast<double>(now - lastPresent_) / frequency;
            const double rest = 1.0 / 60.0 - 0.002 - elapsed;
            if (rest > 0.001) {
                SDL_Delay(static_cast<Uint32>(rest * 1000.0));
            }
        }
        lastPresent_ = SDL_GetPerformanceCounter();
    }

    // Events carry window points; the painter draws in drawable pixels, which differ on
    // high-DPI screens, so input gets its own fit.
    Vec2 toCanvas(float x, float y) const {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window_.get(), &width, &height);
        return outputToCanvas(fitCanvas(width, height), {x, y});
    }

    Vec2 fingerToCanvas(const SDL_TouchFingerEvent& finger) const {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window_.get(), &width, &height);
        return outputToCanvas(fitCanvas(width, height), {finger.x * static_cast<float>(width),
                                                         finger.y * static_cast<float>(height)});
    }

    bool handle(const SDL_Event& event, Runtime& runtime) {
        using Type = PointerEvent::Type;
        switch (event.type) {
            case SDL_QUIT:
                return false;
            case SDL_APP_WILLENTERBACKGROUND:
                runtime.setApplicationPaused(true);
                return true;
            case SDL_APP_DIDENTERFOREGROUND:
                runtime.setApplicationPaused(false);
                return true;
            case SDL_APP_TERMINATING:
                // A phone may end a backgrounded game without another frame: save now.
                runtime.prefs().save();
                return true;
            case SDL_WINDOWEVENT:
                return handleWindowEvent(event.window, runtime);
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // The kept picture is gone with the textures.
                runtime.requestRedraw();
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches arrive as finger events too; their mouse copies would tap twice.
                if (event.button.which != SDL_TOUCH_MOUSEID &&
                    event.button.button == SDL_BUTTON_LEFT) {
                    runtime.pushPointer({event.type == SDL_MOUSEBUTTONDOWN ? Type::Down : Type::Up,
                                         toCanvas(static_cast<float>(event.button.x),
                                                  static_cast<float>(event.button.y))});
                }
                return true;
            case SDL_MOUSEMOTION:
                if (event.motion.which != SDL_TOUCH_MOUSEID &&
                    (event.motion.state & SDL_BUTTON_LMASK) != 0) {
                    runtime.pushPointer({Type::Move, toCanvas(static_cast<float>(event.motion.x),
                                                              static_cast<float>(event.motion.y))});
                }
                return true;
            case SDL_FINGERDOWN:
                // One finger draws; others resting on the glass are ignored.
                if (!finger_) {
                    finger_ = event.tfinger.fingerId;
                    runtime.pushPointer({Type::Down, fingerToCanvas(event.tfinger)});
                }
                return true;
            case SDL_FINGERMOTION:
                if (finger_ == event.tfinger.fingerId) {
                    runtime.pushPointer({Type::Move, fingerToCanvas(event.tfinger)});
                }
                return true;
            case SDL_FINGERUP:
                if (finger_ == event.tfinger.fingerId) {
                    finger_.reset();
                    runtime.pushPointer({Type::Up, fingerToCanvas(event.tfinger)});
                }
                return true;
            case SDL_KEYDOWN:
                if (event.key.repeat != 0) {
                    return true;
                }
                switch (event.key.keysym.sym) {
                    case SDLK_ESCAPE:
                    case SDLK_AC_BACK:
                        runtime.pushKey("escape");
                        break;
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER:
                        runtime.pushKey("enter");
                        break;
                    case SDLK_F11:
                        toggleFullscreen();
                        break;
                    default:
                        break;
                }
                return true;
            default:
                return true;
        }
    }

    bool handleWindowEvent(const SDL_WindowEvent& event, Runtime& runtime) {
        switch (event.event) {
            case SDL_WINDOWEVENT_CLOSE:
                return false;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                // A minimised window is the desktop's background. The window is hidden until its
                // first frame, and that is no minimising.
                if (shown_) {
                    minimised_ = true;
                    runtime.setApplicationPaused(true);
                }
                return true;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_SHOWN:
                minimised_ = false;
                runtime.setApplicationPaused(false);
                runtime.requestRedraw();
                return true;
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                rememberWindowed();
                runtime.requestRedraw();
                return true;
            case SDL_WINDOWEVENT_EXPOSED:
                runtime.requestRedraw();
                return true;
            default:
                return true;
        }
    }

    std::unique_ptr<VideoSubsystem> video_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    Painter painter_;
    std::optional<SDL_FingerID> finger_;
    Uint64 lastPresent_ = 0;
    bool minimised_ = false;
    bool shown_ = false;
    bool fullscreenWhenShown_ = false;
    WindowPlacement windowed_;
};

// A GL that draws on the processor itself (Mesa's llvmpipe and softpipe, as on a virtual
// display) costs several times our own rasteriser for each frame and must show every frame whole;
// SDL's software renderer on the window's own framebuffer lets us send only what changed. A
// renderer named by SDL_RENDER_DRIVER is left as chosen.
bool drawsOnTheProcessor(SDL_Renderer* renderer) {
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) {
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 ||
        std::string_view(info.name).substr(0, 6) != "opengl") {
        return false;
    }
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(name));
    for (std::string_view soft : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
        if (text.find(soft) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// The first display's work area; none (no size) when the system cannot tell.
WorkArea firstWorkArea() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return {};
    }
    return {usable.x, usable.y, usable.w, usable.h};
}

}  // namespace

std::unique_ptr<Window> openWindow(const std::string& assetsDir, std::string& error) {
    // A phone's back key reaches us as AC_BACK only if SDL does not turn it into a quit.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    auto video = std::make_unique<VideoSubsystem>();
    if (!video->ok()) {
        error = std::string("could not start video: ") + SDL_GetError();
        return nullptr;
    }
    // Never larger than the screen's work area: on a narrow screen the window is as wide as it.
    const WorkArea area = firstWorkArea();
    const WindowPlacement start = startingPlacement(area);
    const bool known = area.width > 0 && area.height > 0;
    std::unique_ptr<SDL_Window, WindowDeleter> window(SDL_CreateWindow(
        "Strokewise", known ? start.x : static_cast<int>(SDL_WINDOWPOS_CENTERED),
        known ? start.y : static_cast<int>(SDL_WINDOWPOS_CENTERED), start.width, start.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
    if (!window) {
        error = std::string("could not open a window: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window.get(), 180, 320);
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
        SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (renderer && drawsOnTheProcessor(renderer.get())) {
        renderer.reset();
    }
    if (!renderer) {
        // The window's own framebuffer, not one that SDL would emulate with a GL texture (which
        // sends the whole picture through GL at every update).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer) {
        error = std::string("could not draw in the window: ") + SDL_GetError();
        return nullptr;
    }
    auto opened = std::make_unique<SdlWindow>(std::move(video), std::move(window),
                                              std::move(renderer), assetsDir);
    opened->rememberWindowed();
    return opened;
}

std::unique_ptr<Renderer> createOffscreenRenderer(const std::string& assetsDir, std::string& error,
                                                  int width, int height) {
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface) {
        error = std::string("could not make the offscreen picture: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
        SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) {
        error = std::string("could not draw offscreen: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<OffscreenRenderer>(std::move(surface), std::move(renderer), assetsDir);
}

}  // namespace sw::platform
