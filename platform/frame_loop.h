#pragma once

#include <functional>
#include <limits>

#include "engine/time.h"

namespace sw {
class Runtime;
}

namespace sw::platform {

class Window;

// The window's frame loop. A frame runs when the runtime has something due (a tween, a routine
// whose time has come), when input arrives, and after a frame that changed the picture; it is
// shown only if it drew something new. In between the loop sleeps in the window's event wait, so a
// still screen costs next to nothing. Game time follows the real clock exactly as with a frame
// every sixtieth of a second. A minimised window runs no frames: the clocks stand still and the
// sound is paused until it is restored. `shown` is called after each frame put on screen.
// It runs until the game quits, the window is closed (answers false) or, with `seconds`, that
// much time has passed.
bool runFrameLoop(Runtime& runtime, Window& window, ClockSource& clock,
                  const std::function<void()>& shown,
                  double seconds = std::numeric_limits<double>::infinity());

}  // namespace sw::platform
