#include "engine/ui.h"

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

bool controlAcrossBand(const Runtime& runtime, const GameObject& except, float low, float high) {
    bool found = false;
    runtime.visitActive([&](GameObject& object) {
        if (found || object.getComponentInParent<Canvas>() == nullptr || within(object, except)) {
            return;
        }
        if (object.getComponent<Button>() == nullptr && object.getComponent<Toggle>() == nullptr) {
            return;
        }
        const Vec3 at = object.position();
        const Vec2 scale = object.worldScale();
        const float halfWidth = object.size().x * scale.x / 2;
        const float halfHeight = object.size().y * scale.y / 2;
        found = at.x + halfWidth > 0 && at.x - halfWidth < Canvas::referenceWidth &&
                at.y + halfHeight > low && at.y - halfHeight < high;
    });
    return found;
}

}  // namespace sw
