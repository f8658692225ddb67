/*
 * Handles presses on buttons and toggles, starts named animations, finds room for a note, and fits
 * objects to the canvas height. Canvas and Anchor both call layOutForCanvasHeight when enabled; an
 * anchor's laidOutFor records the height already applied, so repeated calls add no further shift.
 * clearBandCentre only reads the scene and returns a height, leaving placement to its caller.
 */
#include "engine/ui.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/runtime.h"

namespace sw {

void Button::press() {
    if (!interactable || !isActiveAndEnabled()) {
        return;
    }
    const std::vector<ControlListener> listeners = onClick;  // a listener may change the list
    GameObject& self = gameObject();
    for (const auto& listener : listeners) {
        listener(self);
    }
}

void Toggle::showGraphic() {
    if (GameObject* graphic = gameObject().findDescendant(graphicName)) {
        graphic->setActive(isOn_);
    }
}

void Toggle::setIsOnWithoutNotify(bool value) {
    isOn_ = value;
    showGraphic();
}

void Toggle::setIsOn(bool value) {
    if (isOn_ == value) {
        return;
    }
    // Changed before the listeners run, so they read the new value, and one that sets it again
    // returns at the check above.
    isOn_ = value;
    showGraphic();
    const std::vector<ControlListener> listeners = onValueChanged;
    GameObject& self = gameObject();
    for (const auto& listener : listeners) {
        listener(self);
    }
}

void Toggle::press() {
    if (!interactable || !isActiveAndEnabled()) {
        return;
    }
    setIsOn(!isOn_);
}

void Animator::setTrigger(const std::string& trigger) {
    // Recorded before the lookup, so firedTriggers also lists names that have no animation.
    fired_.push_back(trigger);
    if (auto found = animations.find(trigger); found != animations.end()) {
        found->second(gameObject());
    }
}

namespace {

bool within(const GameObject& object, const GameObject& root) {
    for (const GameObject* at = &object; at != nullptr; at = at->parent()) {
        if (at == &root) {
            return true;
        }
    }
    return false;
}

}  // namespace

float clearBandCentre(const Runtime& runtime, const GameObject& except, float width, float height,
                      bool preferFoot) {
    constexpr float kEdge = 8;     // room kept from the screen's edges
    constexpr float kRoom = 4;     // room kept around what must stay clear
    constexpr float kHard = 1000;  // a button, a toggle, a title, a clock
    constexpr float kSoft = 1;     // a dot of the board (a control a drag slides over)
    struct Kept {
        float low, high, weight;
    };
    std::vector<Kept> kept;
    const float left = (Canvas::referenceWidth - width) / 2;
    const float right = left + width;
    runtime.visitActive([&](GameObject& object) {
        // Skips objects outside any canvas and those under `except`, which counts as within
        // itself.
        if (object.getComponentInParent<Canvas>() == nullptr || within(object, except)) {
            return;
        }
        const Button* button = object.getComponent<Button>();
        const bool control = button != nullptr || object.getComponent<Toggle>() != nullptr;
        if (!control && object.getComponent<KeepClear>() == nullptr) {
            return;
        }
        const Vec3 at = object.position();
        const Vec2 scale = object.worldScale();
        const float halfWidth = object.size().x * scale.x / 2;
        const float halfHeight = object.size().y * scale.y / 2;
        if (at.x + halfWidth <= left || at.x - halfWidth >= right || at.y + halfHeight <= 0 ||
            at.y - halfHeight >= runtime.canvasHeight()) {
            return;
        }
        const bool soft = button != nullptr && button->pressOnSlide;
        // One hard item costs as much as 1000 soft ones. An item centred at 100 with half height
        // 40 keeps 56 to 144 clear.
        kept.push_back(
            {at.y - halfHeight - kRoom, at.y + halfHeight + kRoom, soft ? kSoft : kHard});
    });
    const float lowest = kEdge;
    const float highest = runtime.canvasHeight() - kEdge - height;
    // Stands as the answer if the note is too tall for the loop to try any position.
    float bestLow = preferFoot ? lowest : highest;
    float bestCost = -1, bestDistance = 0;
    for (float low = lowest; low <= highest + 0.01f; low += 2) {
        const float high = low + height;
        float cost = 0;
        for (const Kept& item : kept) {
            if (item.high > low && item.low < high) {
                cost += item.weight;
            }
        }
        const float footDistance = low - lowest;
        const float topDistance = highest - low;
        const float distance = std::min(footDistance, topDistance);
        const bool nearFoot = footDistance <= topDistance;
        // Costs are never negative, so -1 means nothing tried yet. Lower cost wins, then the
        // shorter distance to an edge. On an empty 1280 canvas with height 100, low = 8 and low =
        // 1172 both have distance 0; the later one replaces the first only when preferFoot is
        // false.
        const bool better =
            bestCost < 0 || cost < bestCost ||
            (cost == bestCost &&
             (distance < bestDistance - 0.01f ||
              (std::abs(distance - bestDistance) <= 0.01f && nearFoot == preferFoot)));
        if (better) {
            bestCost = cost;
            bestDistance = distance;
            bestLow = low;
        }
    }
    return bestLow + height / 2;
}

float Canvas::heightFor(float outputWidth, float outputHeight) {
    if (outputWidth <= 0 || outputHeight <= 0) {
        return referenceHeight;
    }
    // An output of 1080 by 2400 gives 720 * 2400 / 1080 = 1600; 1920 by 1080 gives 405, raised to
    // 1280.
    return std::clamp(referenceWidth * outputHeight / outputWidth, referenceHeight, tallestHeight);
}

void Canvas::onEnable() {
    layOutForCanvasHeight(gameObject(), runtime().canvasHeight());
}

// layOutForCanvasHeight does not descend to children, so each anchor lays out its own object here.
void Anchor::onEnable() {
    layOutForCanvasHeight(gameObject(), runtime().canvasHeight());
}

void layOutForCanvasHeight(GameObject& object, float height) {
    if (object.parent() == nullptr) {
        if (Canvas* canvas = object.getComponent<Canvas>()) {
            // A screen's root: its foot stays at y = 0 and it is as tall as the canvas, wherever
            // its builder put it.
            const Vec3 at = object.localPosition();
            if (at.y != height / 2 || object.size().y != height) {
                object.setLocalPosition({at.x, height / 2, at.z});
                object.setSize({object.size().x, height});
            }
            canvas->laidOutFor = height;
        }
    }
    Anchor* anchor = object.getComponent<Anchor>();
    if (anchor == nullptr || anchor->laidOutFor == height) {
        return;
    }
    // Only the change since the last layout is applied, so going back to the earlier height undoes
    // it.
    const float extra = height - anchor->laidOutFor;
    anchor->laidOutFor = height;
    if (anchor->edge == Anchor::Edge::Fill) {
        object.setSize({object.size().x, object.size().y + extra});
        return;
    }
    Vec3 at = object.localPosition();
    // From 1280 to 1600 the canvas's middle rises by 160 and carries the object along; another 160
    // up keeps its distance from the top, and 160 down keeps its distance from the foot.
    at.y += anchor->edge == Anchor::Edge::Top ? extra / 2 : -extra / 2;
    object.setLocalPosition(at);
}

}  // namespace sw
