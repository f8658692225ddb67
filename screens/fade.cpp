/*
 * Runs a fade as a tween whose calls come back by method name. startFade switches the overlay on
 * and gives the tweener the names, receiveFade turns each name back into a member call, and the
 * completion call either hides the overlay or loads the scene.
 */
#include "screens/fade.h"

#include "engine/runtime.h"

void ScreenFade::startFade(float from, float to, const char* completion, sw::Value parameter) {
    sw::Image* overlay = mask.get();
    // Until fadeOutOver switches the overlay off again, its active state is also what makes fadeIn
    // drop a request.
    overlay->gameObject().setActive(true);
    overlay->color = {0, 0, 0, from};
    sw::TweenOptions options;
    options.time = 1;
    // These names must match the strings compared in receiveFade, or the call goes unhandled.
    options.onUpdate = "OnUpdateTween";
    options.onUpdateTarget = &fadeHost();
    options.onComplete = completion;
    options.onCompleteTarget = &fadeHost();
    options.onCompleteParams = std::move(parameter);
    overlay->runtime().tweener().valueTo(overlay->gameObject(), from, to, options);
}

void ScreenFade::fadeOut() {
    if (mask) {
        startFade(1, 0, "fadeOutOver", {});
    }
}

void ScreenFade::fadeIn(const std::string& sceneName) {
    sw::Image* overlay = mask.get();
    if (overlay == nullptr) {
        return;
    }
    if (overlay->gameObject().activeInHierarchy() && overlay->enabled()) {
        return;  // a fade is running: the opening one or another fade-in
    }
    startFade(0, 1, "fadeInOver", sceneName);
}

void ScreenFade::OnUpdateTween(float value) {
    if (sw::Image* overlay = mask.get()) {
        overlay->color = {0, 0, 0, value};
    }
}

void ScreenFade::fadeOutOver() {
    if (sw::Image* overlay = mask.get()) {
        overlay->gameObject().setActive(false);
    }
}

void ScreenFade::fadeInOver(const std::string& sceneName) {
    fadeHost().runtime().loadScene(sceneName);
}

bool ScreenFade::receiveFade(std::string_view method, const sw::Value& arg) {
    if (method == "OnUpdateTween") {
        // An argument that is not a float leaves the alpha alone, yet the call still counts as
        // handled.
        if (const float* value = std::get_if<float>(&arg)) {
            OnUpdateTween(*value);
        }
        return true;
    }
    if (method == "fadeOutOver") {
        fadeOutOver();
        return true;
    }
    if (method == "fadeInOver") {
        const std::string* scene = std::get_if<std::string>(&arg);
        fadeInOver(scene != nullptr ? *scene : std::string());
        return true;
    }
    return false;
}
