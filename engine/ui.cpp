/*
 * Gives buttons, toggles and animators their behaviour and finds a free place on the screen for a
 * note. A press on a control passes the same check, interactable and active, before it changes
 * state or calls listeners with the control's own object. clearBandCentre stands apart: it gathers
 * what should stay visible, then tries the possible heights and keeps the cheapest.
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
    // A toggle without a descendant of that name still works; it just shows no tick.
    if (GameObject* graphic = gameObject().findDescendant(graphicName)) {
        graphic->setActive(isOn_);
    }
}

// Updates state and tick even when the value is unchanged, and calls no listener.
void Toggle::setIsOnWithoutNotify(bool value) {
    isOn_ = value;
    showGraphic();
}

void Toggle::setIsOn(bool value) {
    if (isOn_ == value) {
        return;
    }
    // State and tick change before the listeners run, so a listener that asks isOn() gets the new
    // value.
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
    // Recorded before the lookup, so a trigger that has no animation appears in firedTriggers()
    // too.
    fired_.push_back(trigger);
    if (auto found = animations.find(trigger); found != animations.end()) {
        found->second(gameObject());
    }
}

namespace {

// True for the root itself as well as for what lies below it.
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
        // Leaving out `except` keeps a note that is already on screen from dodging its own
        // controls.
        if (object.getComponentInParent<Canvas>() == nullptr || within(object, except)) {
            return;
        }
        // interactable is not consulted, so a disabled button is kept clear like an enabled one.
        const Button* button = object.getComponent<Button>();
        const bool control = button != nullptr || object.getComponent<Toggle>() != nullptr;
        if (!control && object.getComponent<KeepClear>() == nullptr) {
            return;
        }
        const Vec3 at = object.position();
        const Vec2 scale = object.worldScale();
        const float halfWidth = object.size().x * scale.x / 2;
        const float halfHeight = object.size().y * scale.y / 2;
        // Drops what lies beside the note's column or off the screen, as no choice of height could
        // cover it. A note 600 wide spans x 60 to 660.
        if (at.x + halfWidth <= left || at.x - halfWidth >= right || at.y + halfHeight <= 0 ||
            at.y - halfHeight >= Canvas::referenceHeight) {
            return;
        }
        const bool soft = button != nullptr && button->pressOnSlide;
        kept.push_back(
            {at.y - halfHeight - kRoom, at.y + halfHeight + kRoom, soft ? kSoft : kHard});
    });
    const float lowest = kEdge;
    const float highest = Canvas::referenceHeight - kEdge - height;
    // Stays the answer when the note is too tall for the loop to try any height.
    float bestLow = preferFoot ? lowest : highest;
    float bestCost = -1, bestDistance = 0;
    // Tries bottom edges 2 units apart; for a height of 100 they run from 8 to 1172. The 0.01
    // keeps rounding from losing the last one.
    for (float low = lowest; low <= highest + 0.01f; low += 2) {
        const float high = low + height;
        float cost = 0;
        for (const Kept& item : kept) {
            // Strict comparisons, so a band may touch a kept range. A button from 20 to 100 is
            // kept as 16 to 104, and a band starting at 104 is clear of it.
            if (item.high > low && item.low < high) {
                cost += item.weight;
            }
        }
        const float footDistance = low - lowest;
        const float topDistance = highest - low;
        const float distance = std::min(footDistance, topDistance);
        const bool nearFoot = footDistance <= topDistance;
        // Cost decides first, then nearness to either edge, and preferFoot only between equal
        // distances. On an empty screen a note 100 tall is centred at 58 or 1222 by preferFoot;
        // with a button at the foot it goes to 1222 either way. The negative bestCost lets the
        // first band in.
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

}  // namespace sw
