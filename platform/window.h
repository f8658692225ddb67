#pragma once

#include <memory>
#include <string>

#include "engine/audio.h"
#include "engine/http.h"
#include "engine/render.h"
#include "platform/window_placement.h"

namespace sw {
class Log;
class Runtime;
}  // namespace sw

namespace sw::platform {

// The game's window: the 720 x 1280 canvas fitted into it (aspect kept, margins filled), sharp
// on high-DPI screens, F11 for full screen.
class Window {
  public:
    virtual ~Window() = default;
    virtual Renderer& renderer() = 0;
    // Moves the window's events into the runtime: mouse and touch as pointer events in canvas
    // coordinates, Escape and the phone's back key as "escape", Enter as "enter". F11 is handled
    // here. Answers false once the player has closed the window.
    virtual bool pumpEvents(Runtime& runtime) = 0;
    // As pumpEvents, but first waits up to `seconds` for an event to come. `arrived` tells
    // whether one came. A window uncovered or resized asks the runtime for a redraw.
    virtual bool waitEvents(Runtime& runtime, double seconds, bool& arrived) = 0;
    // Minimised (or, on a phone, sent to the background): the game's frames stop until it is back.
    virtual bool minimised() const = 0;
    // Shows the frame drawn since the last call.
    virtual void present() = 0;
    virtual void toggleFullscreen() = 0;
    // Where the window is: its windowed size and position, and whether it fills the screen.
    virtual WindowPlacement placement() const = 0;
    // Puts the window there; a place on no display now connected is replaced by the centre of the
    // first one.
    virtual void place(const WindowPlacement& placement) = 0;
};

// Opens the window; none (with the reason in `error`) when there is no display.
std::unique_ptr<Window> openWindow(const std::string& assetsDir, std::string& error);

// A software renderer without a display (--headless, screenshots, tests): 720 x 1280 pixels, or
// the size given, with the canvas fitted into it as in a window of that size.
std::unique_ptr<Renderer> createOffscreenRenderer(const std::string& assetsDir, std::string& error,
                                                  int width = 720, int height = 1280);

// The sound device; none (with the reason in `error`) when no device can be opened.
std::unique_ptr<AudioDevice> openAudioDevice(const std::string& assetsDir, std::string& error);

// HTTP through libcurl; requests advance in poll() between frames and never block a frame.
// libcurl (`library`, found as the dynamic linker finds libraries) is loaded at the first request,
// not at start; if it cannot be, every request fails as a network error and `log`, if given,
// says why once.
inline constexpr const char* kHttpLibrary = "libcurl.so.4";
std::unique_ptr<HttpClient> createHttpClient(Log* log = nullptr,
                                             const std::string& library = kHttpLibrary);

}  // namespace sw::platform
