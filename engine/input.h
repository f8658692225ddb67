#pragma once

#include <optional>
#include <string>

#include "engine/types.h"
#include "engine/ui.h"
#include "engine/weak.h"

namespace sw {

class Runtime;
class GameObject;

struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type;
    Vec2 point;  // canvas coordinates
};

// The topmost object under a canvas point that catches taps: an active image that is a tap
// target. Labels and decorations do not catch taps; an active overlay does.
GameObject* hitTest(Runtime& runtime, Vec2 point);

// Turns pointer events into presses and swipes, the same for a finger, a mouse and a script.
class PointerTracker {
  public:
    void handle(Runtime& runtime, const PointerEvent& event);

  private:
    void slide(Runtime& runtime, Vec2 point);

    bool down_ = false;
    // A drag from a pressOnSlide button: the one it started on, the one pressed last, and
    // whether it has left the first yet.
    Weak<Button> slideStart_;
    Weak<Button> slideLast_;
    bool sliding_ = false;
    Vec2 downPoint_;
    Vec2 lastPoint_;
    double downTime_ = 0;
};

}  // namespace sw
