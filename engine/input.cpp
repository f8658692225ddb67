#include "engine/input.h"

#include <cmath>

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
// The pressOnSlide button a pointer at this point is over, if any.
Button* slideButtonAt(Runtime& runtime, Vec2 point) {
    Button* button = controlOf<Button>(hitTest(runtime, point));
    return button != nullptr && button->pressOnSlide ? button : nullptr;
}
}  // namespace

// Each button the pointer enters is pressed, except the one pressed last: a shaky finger that
// slips off a dot and back on has not walked it twice.
void PointerTracker::slide(Runtime& runtime, Vec2 point) {
    Button* over = slideButtonAt(runtime, point);
    if (!sliding_) {
        if (over == slideStart_.get()) {
            return;
        }
        sliding_ = true;
        slideLast_ = slideStart_;
        if (Button* start = slideStart_.get()) {
            start->press();
        }
        over = slideButtonAt(runtime, point);  // the press may have changed the board
    }
    if (over != nullptr && !slideLast_.is(over)) {
        slideLast_ = over;
        over->press();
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
        case PointerEvent::Type::Move:
            lastPoint_ = event.point;
            if (down_ && slideStart_) {
                slide(runtime, event.point);
            }
            return;
        case PointerEvent::Type::Up:
            break;
    }
    if (!down_) {
        return;
    }
    down_ = false;
    if (slideStart_ || sliding_) {
        const bool slid = sliding_ || slideButtonAt(runtime, event.point) != slideStart_.get();
        if (slid) {
            slide(runtime, event.point);  // where it was let go, if no move came before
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
