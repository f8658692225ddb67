#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/runtime.h"
#include "platform/canvas_fit.h"
#include "platform/sdl_painter.h"
#include "platform/soft_painter.h"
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

// Our rasteriser writes 32-bit pixels with red and blue in one of the two places 32-bit surfaces
// keep them; a surface of another layout gets a picture of ours copied in.
bool rasterCompatible(const SDL_Surface& surface, bool& redLow) {
    const SDL_PixelFormat& format = *surface.format;
    if (format.BytesPerPixel != 4 || format.Gmask != 0x0000ff00u || surface.pitch % 4 != 0 ||
        SDL_MUSTLOCK(&surface)) {
        return false;
    }
    redLow = format.Rmask == 0x000000ffu && format.Bmask == 0x00ff0000u;
    return redLow || (format.Rmask == 0x00ff0000u && format.Bmask == 0x000000ffu);
}

class SdlWindow final : public Window {
  public:
    // On a GPU with `renderer`; without one, our own painter on the window's surface.
    SdlWindow(std::unique_ptr<VideoSubsystem> video,
              std::unique_ptr<SDL_Window, WindowDeleter> window,
              std::unique_ptr<SDL_Renderer, RendererDeleter> renderer, const std::string& assetsDir)
        : video_(std::move(video)), window_(std::move(window)), renderer_(std::move(renderer)) {
        if (renderer_) {
            gpu_ = std::make_unique<Painter>(renderer_.get(), assetsDir);
        } else {
            soft_ = std::make_unique<SoftPainter>(assetsDir, [this] { return surfaceBuffer(); });
        }
    }

    Renderer& renderer() override {
        return gpu_ ? static_cast<Renderer&>(*gpu_) : static_cast<Renderer&>(*soft_);
    }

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
        if (gpu_) {
            gpu_->present();
        } else {
            showSurface();
        }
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

    // Without working vertical sync (our own painter, a virtual display) the frame loop would
    // spin as fast as it can; frames are kept to a beat of a sixtieth of a second. With a real
    // vertical sync, presenting has waited for the display already and no sleep is left to do.
    void pace() {
        using Clock = std::chrono::steady_clock;
        const auto frame =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
        const Clock::time_point now = Clock::now();
        // A frame late by more than a beat (a stall, a still screen) starts the beat again.
        if (beat_ == Clock::time_point{} || now > beat_ + frame) {
            beat_ = now;
            return;
        }
        beat_ += frame;
        if (beat_ > now) {
            std::this_thread::sleep_until(beat_);
        }
    }

    // The pixels our painter draws into: the window's surface itself, or, where its layout is
    // not ours, a picture of ours that showSurface() copies in.
    PixelBuffer surfaceBuffer() {
        SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
        PixelBuffer buffer;
        if (surface == nullptr) {
            return buffer;
        }
        bool redLow = false;
        if (rasterCompatible(*surface, redLow)) {
            copy_.reset();
            buffer.pixels = static_cast<std::uint32_t*>(surface->pixels);
            buffer.pitch = surface->pitch / 4;
            buffer.redLow = redLow;
        } else {
            if (!copy_ || copy_->w != surface->w || copy_->h != surface->h) {
                copy_.reset(SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32,
                                                           SDL_PIXELFORMAT_ARGB8888));
            }
            if (!copy_) {
                return buffer;
            }
            SDL_SetSurfaceBlendMode(copy_.get(), SDL_BLENDMODE_NONE);
            buffer.pixels = static_cast<std::uint32_t*>(copy_->pixels);
            buffer.pitch = copy_->pitch / 4;
        }
        buffer.width = surface->w;
        buffer.height = surface->h;
        return buffer;
    }

    // Only the rectangles the frame changed go to the screen: the rest of the window's picture
    // is as it was.
    void showSurface() {
        std::vector<SDL_Rect> rects;
        for (const PixelRect& area : soft_->changedAreas()) {
            if (!area.empty()) {
                rects.push_back(
                    {area.left, area.top, area.right - area.left, area.bottom - area.top});
            }
        }
        if (rects.empty()) {
            return;
        }
        if (copy_) {
            SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
            if (surface == nullptr) {
                return;
            }
            for (SDL_Rect rect : rects) {
                SDL_Rect to = rect;
                SDL_BlitSurface(copy_.get(), &rect, surface, &to);
            }
        }
        SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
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
                // The kept picture is gone with the textures, and so are the layers' pictures.
                if (gpu_) {
                    gpu_->texturesLost();
                }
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
    std::unique_ptr<Painter> gpu_;
    std::unique_ptr<SoftPainter> soft_;
    std::unique_ptr<SDL_Surface, SurfaceDeleter> copy_;  // for a window surface of another layout
    std::optional<SDL_FingerID> finger_;
    std::chrono::steady_clock::time_point beat_;
    bool minimised_ = false;
    bool shown_ = false;
    bool fullscreenWhenShown_ = false;
    WindowPlacement windowed_;
};

// A GL that draws on the processor itself (Mesa's llvmpipe and softpipe, as on a virtual
// display) costs several times our own painter for each frame, must show every frame whole and
// keeps a hundred megabytes and a few dozen threads of its own; our painter on the window's
// framebuffer sends only what changed.
bool drawsOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::string_view(info.name).substr(0, 6) != "opengl") {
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

// Whether a GPU may be worth loading GL for, known before GL is loaded: not when SDL is told to
// draw in software, nor on a Linux machine without a graphics device to draw with (a container,
// a virtual machine without one), where GL could only draw on the processor.
bool mayHaveGpu() {
    if (const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        return std::string_view(driver) != "software";
    }
#if defined(__linux__)
    std::error_code error;
    for (const char* device : {"/dev/dri", "/dev/nvidia0", "/dev/nvidiactl"}) {
        if (std::filesystem::exists(device, error)) {
            return true;
        }
    }
    return false;
#else
    return true;
#endif
}

// The first display's work area; none (no size) when the system cannot tell.
WorkArea firstWorkArea() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return {};
    }
    return {usable.x, usable.y, usable.w, usable.h};
}

// The game's window, hidden until its first frame, never larger than the screen's work area (on
// a narrow screen it is as wide as the screen).
std::unique_ptr<SDL_Window, WindowDeleter> makeWindow(std::string& error) {
    const WorkArea area = firstWorkArea();
    const WindowPlacement start = startingPlacement(area);
    const bool known = area.width > 0 && area.height > 0;
    std::unique_ptr<SDL_Window, WindowDeleter> window(SDL_CreateWindow(
        "Strokewise", known ? start.x : static_cast<int>(SDL_WINDOWPOS_CENTERED),
        known ? start.y : static_cast<int>(SDL_WINDOWPOS_CENTERED), start.width, start.height,
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
    if (!window) {
        error = std::string("could not open a window: ") + SDL_GetError();
    }
    return window;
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
    std::unique_ptr<SDL_Window, WindowDeleter> window = makeWindow(error);
    if (!window) {
        return nullptr;
    }
    SDL_SetWindowMinimumSize(window.get(), 180, 320);
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    if (mayHaveGpu()) {
        renderer.reset(SDL_CreateRenderer(window.get(), -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        // A renderer named by SDL_RENDER_DRIVER is left as chosen.
        if (renderer && SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr &&
            drawsOnTheProcessor(renderer.get())) {
            renderer.reset();
            // GL stays loaded as long as a window made for it lives: a new window lets it go.
            window = makeWindow(error);
            if (!window) {
                return nullptr;
            }
            SDL_SetWindowMinimumSize(window.get(), 180, 320);
        }
    }
    if (!renderer) {
        // The window's own framebuffer, not one that SDL would emulate with a GL texture (which
        // sends the whole picture through GL at every update).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_GetWindowSurface(window.get()) == nullptr) {
            error = std::string("could not draw in the window: ") + SDL_GetError();
            return nullptr;
        }
    }
    auto opened = std::make_unique<SdlWindow>(std::move(video), std::move(window),
                                              std::move(renderer), assetsDir);
    opened->rememberWindowed();
    return opened;
}

std::unique_ptr<Renderer> createOffscreenRenderer(const std::string& assetsDir, std::string& error,
                                                  int width, int height) {
    if (width <= 0 || height <= 0) {
        error = "an offscreen picture needs a size";
        return nullptr;
    }
    // The same painter as a window without a GPU and the browser: the same pixels. At the
    // canvas's own size a screenshot is the canvas; at another (a phone's), the whole picture
    // with its margins, as a window of that size shows it.
    auto painter = std::make_unique<SoftPainter>(assetsDir);
    painter->resize(width, height);
    painter->setScreenshotsWhole(width != static_cast<int>(Canvas::referenceWidth) ||
                                 height != static_cast<int>(Canvas::referenceHeight));
    return painter;
}

}  // namespace sw::platform
