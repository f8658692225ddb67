#include "engine/ui.h"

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

}  // namespace sw
