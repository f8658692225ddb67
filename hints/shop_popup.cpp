#include "hints/shop_popup.h"

#include <string>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "hints/video_reward.h"

void ShopPopup::awake() {
    sw::GameObject* button = gameObject().findDescendant("btnVideo");
    videoButton = button != nullptr ? button->getComponent<sw::Button>() : nullptr;
    // The first time the hints run out, the popup also says what a hint does; once.
    if (sw::GameObject* lesson = gameObject().findDescendant("lb_lesson")) {
        sw::PrefsStore& prefs = runtime().prefs();
        const bool first = prefs.getInt(lessonKey, 0) == 0;
        lesson->setActive(first);
        if (first) {
            prefs.setInt(lessonKey, 1);
            // The offer makes room for it under the title.
            if (sw::GameObject* offer = gameObject().findDescendant("lb_offer")) {
                const sw::Vec3 at = offer->localPosition();
                offer->setLocalPosition({at.x, at.y - lessonRoom, at.z});
            }
        }
    }
}

void ShopPopup::update() {
    // Keys come here while the popup is up (a house ad takes them while it shows, then lets go).
    if (runtime().keyFocus() == nullptr) {
        runtime().setKeyFocus(this);
    }
    // After a reward the popup stays: its title then says what the player has now.
    if (sw::GameObject* title = gameObject().findDescendant("lb_title")) {
        if (sw::Text* label = title->getComponent<sw::Text>()) {
            const std::int32_t hints = GameData::getInstance().tipRemain;
            // Zero or fewer reads "Out of hints", 1 takes the singular, and 3 gives "You have 3
            // hints".
            label->text = hints <= 0   ? "Out of hints"
                          : hints == 1 ? "You have 1 hint"
                                       : "You have " + std::to_string(hints) + " hints";
        }
    }
    // The countdown under the hint button is covered by the popup: say it here as well.
    sw::GameObject* mirror = gameObject().findDescendant("lb_freeTip");
    sw::Text* text = mirror != nullptr ? mirror->getComponent<sw::Text>() : nullptr;
    if (text == nullptr) {
        return;
    }
    const sw::GameObject* countdown = runtime().find("lb_notip");
    const sw::Text* source = countdown != nullptr ? countdown->getComponent<sw::Text>() : nullptr;
    // An empty source text means no countdown is running, and the line is then hidden with its old
    // text left in place.
    const bool running = source != nullptr && !source->text.empty();
    mirror->setActive(running);
    if (running) {
        text->text = source->text;
    }
}

void ShopPopup::onKey(std::string_view key) {
    if (key == "escape") {
        OnCloseButtonClick();
    }
}

void ShopPopup::OnVideoRewardClick() {
    requestVideoReward(false);
}

void ShopPopup::OnCloseButtonClick() {
    // Escape and the button both lead here, so repeated presses must not start a second destroy
    // routine.
    if (!closing_) {
        closing_ = true;
        runtime().startRoutine(*this, DestroyWithDelay());
    }
    if (sw::Animator* animator = gameObject().getComponent<sw::Animator>()) {
        animator->setTrigger("Close");
    }
}

sw::Routine ShopPopup::DestroyWithDelay() {
    co_await sw::waitSeconds(closeDelay);
    runtime().destroy(gameObject());
}

void ShopPopup::closeStep(float shown) {
    if (sw::GameObject* card = gameObject().child("card")) {
        // The card shrinks from full size at 1 to 0.6 at 0; half way it is 0.6 + 0.4 * 0.5 = 0.8.
        // It is hidden at 0.02 and below.
        const float scale = 0.6f + 0.4f * shown;
        card->setLocalScale({scale, scale});
        card->setActive(shown > 0.02f);
    }
    if (sw::GameObject* backdrop = gameObject().child("backdrop")) {
        if (sw::Image* image = backdrop->getComponent<sw::Image>()) {
            // A negative value means the alpha has not been read yet. Each step scales this first
            // alpha, not the current one, or the fades would multiply: from 0.6, two steps at 0.5
            // must both give 0.3, not 0.3 and then 0.15.
            if (backdropAlpha_ < 0) {
                backdropAlpha_ = image->color.a;
            }
            image->color.a = backdropAlpha_ * shown;
        }
    }
}
