#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/notifications.h"
#include "engine/prefs.h"
#include "engine/url_opener.h"
#include "platform/soft_painter.h"

namespace sw {
class Runtime;
}

namespace sw::platform::web {

// The page's <canvas>: the whole window at the screen's pixel density, showing the painter's
// frames, and turning mouse, touch and keys into the runtime's input. The game is fitted into
// the part of the window that the phone's notch, rounded corners and home bar leave free (the
// safe area); its background reaches every edge. A phone held sideways pauses the game under the
// page's "Turn your phone upright" card.
class WebCanvas {
  public:
    WebCanvas(Runtime& runtime, const std::string& assetsDir);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    SoftPainter& renderer() { return painter_; }
    // Follows the canvas's size on the page and its safe area; called before each frame.
    // Answers whether the size changed (the canvas is then blank until the next frame is drawn).
    bool fitToPage();
    // Puts the frame drawn since the last call on the canvas.
    void present();
    // Whether the game runs: not while the page is hidden or the phone is held sideways (the
    // runtime hears either as the application's pause).
    bool running();

    // For the event handlers: a point in the canvas element's CSS pixels to canvas units.
    Vec2 toCanvas(double cssX, double cssY) const;
    Runtime& runtime() { return runtime_; }
    long touch = -1;  // the finger that draws; others are ignored
    bool mouseDown = false;
    bool hidden = false;

  private:
    // Lays the painter's overlays over the canvas as the page's layers, as far as they changed.
    void showOverlays();

    Runtime& runtime_;
    SoftPainter painter_;
    // The page's overlays as last shown: a veil's colour, or a picture's version and place.
    struct Shown {
        bool veil = false;
        bool window = false;  // a veil over the whole canvas
        int red = -1;
        int green = -1;
        int blue = -1;
        double alpha = -1;
        std::uint64_t version = 0;
        int left = 0;
        int top = 0;
    };
    std::vector<Shown> shown_;
    std::size_t shownCount_ = 0;
    PixelRect shownBox_;
    double shownRatio_ = 0;
    int shownWidth_ = 0;
    int shownHeight_ = 0;
    std::vector<std::uint32_t> straight_;  // a picture in straight colour, for the page
    double pixelRatio_ = 1;
    int width_ = 0;  // the whole canvas, in pixels
    int height_ = 0;
    int safeLeft_ = 0;  // where the painter's frame (the safe area) sits in it
    int safeTop_ = 0;
    // The whole canvas's picture while the painter's frame leaves out safe-area insets.
    std::vector<std::uint32_t> whole_;
};

// Web Audio: clips decoded here (WAV, Ogg Vorbis), played by the browser. Browsers keep sound
// locked until the player's first tap or key; until then the game runs silently.
std::unique_ptr<AudioDevice> openAudioDevice(const std::string& assetsDir, std::string& error);

// HTTP through the browser's fetch; replies arrive between frames.
std::unique_ptr<HttpClient> createHttpClient();

// Saved data in the browser's localStorage, all of it in one item written at once.
std::unique_ptr<PrefsStore> openPrefsStore(Log& log);

// Web addresses (http and https only) open in a new tab.
std::unique_ptr<UrlOpener> createUrlOpener(Log& log);

// Reminders while the page is open: a browser notification when the player has allowed them,
// else a banner over the game. A page cannot wake itself once closed, so the schedule is only
// kept (in localStorage, "strokewise.reminders") for the next visit to replace.
std::unique_ptr<LocalNotifications> createNotifications(Runtime& runtime);
// {"pending":[{"id":1,"title":...,"text":...,"fireAt":"2026-05-04T15:00:02"}]}
std::string pendingRemindersJson(const LocalNotifications& notifications);

}  // namespace sw::platform::web
