#include "engine/input.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace sw {

namespace {
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

bool contains(const GameObject& object, const Image& image, Vec2 point) {
    const Vec3 centre = object.position();
    const Vec2 scale = object.worldScale();
    const float halfWidth = std::abs(object.size().x * scale.x) * 0.5f + image.hitPadding;
    const float halfHeight = std::abs(object.size().y * scale.y) * 0.5f + image.hitPadding;
    const float turn = -object.worldRotation() * kDegreesToRadians;
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    const float x = dx * std::cos(turn) - dy * std::sin(turn);
    const float y = dx * std::sin(turn) + dy * std::cos(turn);
    return std::abs(x) <= halfWidth && std::abs(y) <= halfHeight;
}

void hitTree(GameObject& object, Vec2 point, GameObject*& topmost) {
    if (!object.activeSelf()) {
        return;
    }
    if (const Image* image = object.getComponent<Image>();
        image && image->enabled() && image->raycastTarget && contains(object, *image, point)) {
        topmost = &object;  // drawn later, so on top
    }
    for (std::size_t i = 0; i < object.children().size(); ++i) {
        hitTree(*object.children()[i], point, topmost);
    }
}

// The control that a tap on this object reaches: its own, or the nearest one above it.
template <class Control>
Control* controlOf(GameObject* object) {
    for (GameObject* up = object; up != nullptr; up = up->parent()) {
        if (Control* control = up->getComponent<Control>(); control && control->enabled()) {
            return control;
        }
        if (up->getComponent<Button>() || up->getComponent<Toggle>()) {
            return nullptr;  // a different kind of control takes it
        }
    }
    return nullptr;
}
}  // namespace

GameObject* hitTest(Runtime& runtime, Vec2 point) {
    GameObject* topmost = nullptr;
    for (std::size_t i = 0; i < runtime.roots().size(); ++i) {
        hitTree(*runtime.roots()[i], point, topmost);
    }
    return topmost;
}

namespace {
// The board that picks among this button's neighbours, if it is on one.
PressBoard* boardOf(const Button& button) {
    PressBoard* board = button.gameObject().getComponentInParent<PressBoard>();
    return board != nullptr && board->isActiveAndEnabled() ? board : nullptr;
}

// The topmost tap target under the point, if it is a pressOnSlide button (so nothing covers it).
Button* slideButtonUnder(Runtime& runtime, Vec2 point) {
    Button* button = controlOf<Button>(hitTest(runtime, point));
    return button != nullptr && button->pressOnSlide ? button : nullptr;
}

// The pressOnSlide button a press at this point goes to, if any: the board's choice where the
// pointer is over a board.
Button* slideButtonAt(Runtime& runtime, Vec2 point) {
    Button* button = slideButtonUnder(runtime, point);
    if (button == nullptr) {
        return nullptr;
    }
    PressBoard* board = boardOf(*button);
    return board != nullptr ? board->pressAt(point) : button;
}

// Whether the point is still inside the button's own tap area.
bool stillOn(const Button& button, Vec2 point) {
    const GameObject& object = button.gameObject();
    const Image* image = object.getComponent<Image>();
    return image != nullptr && contains(object, *image, point);
}
}  // namespace

// Each button the pointer enters is pressed, except the one pressed last: a shaky finger that
// slips off a dot and back on has not walked it twice. On a board, the board says which dot the
// pointer enters on its way, so one move may walk several dots, each where the finger reaches it.
void PointerTracker::slide(Runtime& runtime, Vec2 from, Vec2 to) {
    Button* start = slideStart_.get();
    Weak<PressBoard> board = start != nullptr ? boardOf(*start) : nullptr;
    if (!board) {
        Button* over = slideButtonAt(runtime, to);
        if (!sliding_) {
            if (over == start) {
                return;
            }
            sliding_ = true;
            slideLast_ = slideStart_;
            if (start != nullptr) {
                start->press();
            }
            over = slideButtonAt(runtime, to);  // the press may have changed the board
        }
        if (over != nullptr && !slideLast_.is(over)) {
            slideLast_ = over;
            over->press();
        }
        return;
    }
    if (!sliding_) {
        // The first dot is pressed as the finger leaves it or enters another.
        if (!board->slideEnters(from, to, start) && stillOn(*start, to)) {
            return;
        }
        sliding_ = true;
        slideLast_ = slideStart_;
        const Vec3 centre = start->gameObject().position();
        if (slideButtonUnder(runtime, {centre.x, centre.y}) != nullptr) {
            start->press();
        }
    }
    // Each press may change the board (its head), so every step asks it again; a button is
    // pressed at most once per move.
    std::vector<const Button*> pressed;
    while (board) {
        const std::optional<PressBoard::Entry> entry =
            board->slideEnters(from, to, slideLast_.get());
        if (!entry || entry->button == nullptr ||
            std::find(pressed.begin(), pressed.end(), entry->button) != pressed.end()) {
            return;
        }
        if (slideButtonUnder(runtime, entry->at) == nullptr) {
            return;  // covered (a panel came over the board)
        }
        pressed.push_back(entry->button);
        slideLast_ = entry->button;
        entry->button->press();
        from = entry->at;
    }
}

void PointerTracker::handle(Runtime& runtime, const PointerEvent& event) {
    switch (event.type) {
        case PointerEvent::Type::Down:
            down_ = true;
            downPoint_ = lastPoint_ = event.point;
            downTime_ = runtime.time().realTime();
            slideStart_ = slideButtonAt(runtime, event.point);
            slideLast_.reset();
            sliding_ = false;
            return;
        case PointerEvent::Type::Move: {
            const Vec2 from = lastPoint_;
            lastPoint_ = event.point;
            if (down_ && slideStart_) {
                slide(runtime, from, event.point);
            }
            return;
        }
        case PointerEvent::Type::Up:
            break;
    }
    if (!down_) {
        return;
    }
    down_ = false;
    if (Button* start = slideStart_.get(); start != nullptr && !sliding_ && boardOf(*start)) {
        // A press on a board's dot: a slide if the finger left it, else a tap on it.
        slide(runtime, lastPoint_, event.point);
        if (!sliding_ && slideButtonUnder(runtime, event.point) != nullptr) {
            start->press();
        }
        slideStart_.reset();
        sliding_ = false;
        return;
    }
    if (slideStart_ || sliding_) {
        const bool slid = sliding_ || slideButtonAt(runtime, event.point) != slideStart_.get();
        if (slid) {
            slide(runtime, lastPoint_, event.point);  // where it was let go
            slideStart_.reset();
            sliding_ = false;
            return;
        }
        slideStart_.reset();
    }
    const float dx = event.point.x - downPoint_.x;
    const float dy = event.point.y - downPoint_.y;
    GameObject* pressed = hitTest(runtime, downPoint_);
    if (pressed == nullptr) {
        return;
    }
    if (SwipeArea* area = pressed->getComponentInParent<SwipeArea>();
        area && area->isActiveAndEnabled() && std::hypot(dx, dy) >= area->minimumDistance) {
        if (area->onSwipe) {
            area->onSwipe(area->gameObject(), dx, dy);
        }
        return;
    }
    // On a board, a tap goes to the dot the finger reaches, pressed and released on the same one.
    if (Button* button = controlOf<Button>(pressed);
        button != nullptr && button->pressOnSlide && boardOf(*button) != nullptr) {
        Button* target = slideButtonAt(runtime, downPoint_);
        if (target != nullptr && slideButtonAt(runtime, event.point) == target) {
            target->press();
        }
        return;
    }
    // A tap is a press and a release on the same object.
    if (hitTest(runtime, event.point) != pressed) {
        return;
    }
    Weak<GameObject> target(pressed);
    if (Button* button = controlOf<Button>(pressed)) {
        button->press();
    } else if (Toggle* toggle = controlOf<Toggle>(target.get())) {
        toggle->press();
    }
}

}  // namespace sw
