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

// A parent of pressOnSlide buttons that decides which of them a finger reaches (the board's dots,
// whose touch areas overlap). Where the topmost tap target under the pointer is one of its
// buttons, the board picks the button instead; without a board the topmost one takes it.
class PressBoard : public Component {
  public:
    // The button a tap or a press at the point goes to; none if it reaches none.
    virtual Button* pressAt(Vec2 point) = 0;
    // During a drag: the first of its buttons other than `last` that the pointer enters as it
    // moves from `from` to `to`, and where on the way.
    struct Entry {
        Button* button = nullptr;
        Vec2 at;
    };
    virtual std::optional<Entry> slideEnters(Vec2 from, Vec2 to, const Button* last) = 0;
};

// Turns pointer events into presses and swipes, the same for a finger, a mouse and a script.
class PointerTracker {
  public:
    void handle(Runtime& runtime, const PointerEvent& event);

  private:
    void slide(Runtime& runtime, Vec2 from, Vec2 to);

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
