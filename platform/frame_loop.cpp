#include "platform/frame_loop.h"

#include <algorithm>

#include "engine/runtime.h"
#include "platform/window.h"

namespace sw::platform {

namespace {
constexpr double kFrameSeconds = 1.0 / 60.0;
// The longest sleep without a frame: a component polling something in its update that changes
// nothing on screen until it sees it still gets a frame this often.
constexpr double kLongestSleep = 0.25;
// A frame later than planned by more than this (a dragged window, a debugger) does not leap the
// game ahead.
constexpr double kLongestStall = 0.1;
// How long one wait lasts while minimised before the window is asked again.
constexpr double kMinimisedWait = 1.0;

// Sleeps in the window's event wait until the deadline; an event ends the sleep early, but
// never sooner than `earliest`, so a flood of pointer motion runs at most 60 frames a second.
bool sleepUntil(Runtime& runtime, Window& window, ClockSource& clock, double earliest,
                double deadline) {
    for (;;) {
        const double now = clock.now();
        if (now >= deadline) {
            return true;
        }
        bool arrived = false;
        if (!window.waitEvents(runtime, deadline - now, arrived)) {
            return false;
        }
        if (window.minimised()) {
            return true;
        }
        if (arrived) {
            deadline = std::min(deadline, earliest);
        }
    }
}

// Stands still until the window comes back; answers false if it was closed meanwhile.
bool waitWhileMinimised(Runtime& runtime, Window& window) {
    runtime.audio().setPaused(true);
    bool open = true;
    while (open && window.minimised() && !runtime.quitRequested()) {
        bool arrived = false;
        open = window.waitEvents(runtime, kMinimisedWait, arrived);
    }
    runtime.audio().setPaused(false);
    runtime.requestRedraw();
    return open;
}
}  // namespace

bool runFrameLoop(Runtime& runtime, Window& window, ClockSource& clock,
                  const std::function<void()>& shown, double seconds) {
    double last = clock.now();
    const double end = last + seconds;
    double planned = 0;  // how long the loop chose to wait before this frame
    while (!runtime.quitRequested() && clock.now() < end) {
        if (!window.pumpEvents(runtime)) {
            return false;
        }
        const double now = clock.now();
        const double delta = std::min(now - last, planned + kLongestStall);
        last = now;
        // Runs even when the window has just been minimised: the time until then is the game's.
        runtime.runFrame(delta);
        if (window.minimised()) {
            if (!waitWhileMinimised(runtime, window)) {
                return false;
            }
            last = clock.now();  // the time spent minimised never reaches the game
            planned = 0;
            continue;
        }
        if (runtime.drewLastFrame()) {
            window.present();
            if (shown) {
                shown();
            }
        }
        if (runtime.quitRequested()) {
            return true;
        }
        // A frame that changed the picture may be the first of an animation made in update().
        const double due = runtime.drewLastFrame() ? 0.0 : runtime.secondsUntilDue();
        planned = std::clamp(due, kFrameSeconds, kLongestSleep);
        if (!sleepUntil(runtime, window, clock, last + kFrameSeconds,
                        std::min(last + planned, std::max(end, last + kFrameSeconds)))) {
            return false;
        }
    }
    return true;
}

}  // namespace sw::platform
