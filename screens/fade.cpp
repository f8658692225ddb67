/*
 * Runs the black overlay's alpha through a one-second tween, for both fade directions. fadeOut
 * ends by switching the overlay off, and fadeIn ends by loading the next scene.
 */
#include "screens/fade.h"

#include "engine/runtime.h"

// The overlay must be live here; both callers check it first. The tween's callbacks test the weak
// controller before touching `this`, which may be gone by then.
void ScreenFade::startFade(float from, float to, std::function<void()> completion) {
    sw::Image* overlay = mask.get();
    overlay->gameObject().setActive(true);
    overlay->color = {0, 0, 0, from};
    const sw::Weak<sw::Component> controller(&fadeController());
    sw::TweenOptions options;
    options.time = 1;
    options.onComplete = [controller, then = std::move(completion)] {
        if (controller) {
            then();
        }
    };
    overlay->runtime().tweener().valueTo(overlay->gameObject(), from, to, options,
                                         [controller, this](float value) {
                                             if (controller) {
                                                 OnUpdateTween(value);
                                             }
                                         });
}

void ScreenFade::fadeOut() {
    if (mask) {
        startFade(1, 0, [this] { fadeOutOver(); });
    }
}

void ScreenFade::fadeIn(const std::string& sceneName) {
    sw::Image* overlay = mask.get();
    if (overlay == nullptr) {
        return;
    }
    // A finished fade-out deactivates the overlay, so an active one means a fade is still under
    // way. After a fade-in it stays active, which keeps a second request from loading another
    // scene.
    if (overlay->gameObject().activeInHierarchy() && overlay->enabled()) {
        return;  // a fade is running: the opening one or another fade-in
    }
    startFade(0, 1, [this, sceneName] { fadeInOver(sceneName); });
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
    fadeController().runtime().loadScene(sceneName);
}
