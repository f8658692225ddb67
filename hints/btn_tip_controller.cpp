/*
 * Writes the hint count to its label only when the count changes, but sets both label colours on
 * each update, because the button can be enabled or disabled without the count moving. start()
 * takes the labels' own colours as the active ones and derives the dimmed pair from them, so it
 * has to run before update() first recolours a label.
 */
#include "hints/btn_tip_controller.h"

#include <string>

#include "core/game_data.h"

namespace {
sw::Color dimmed(sw::Color color) {
    color.a = BtnTipController::inactiveAlpha;
    return color;
}
}  // namespace

void BtnTipController::start() {
    button = gameObject().getComponent<sw::Button>();
    if (const sw::Text* hints = hintsText.get()) {
        hintsColorActive = hints->color;
    }
    if (const sw::Text* plus = plusText.get()) {
        plusColorActive = plus->color;
    }
    hintsColorInactive = dimmed(hintsColorActive);
    plusColorInactive = dimmed(plusColorActive);
}

void BtnTipController::update() {
    const std::int32_t tipRemain = GameData::getInstance().tipRemain;
    // lastTips starts at -1, so a first count of 0 or more differs and fills the label.
    if (lastTips != tipRemain) {
        lastTips = tipRemain;
        if (sw::Text* hints = hintsText.get()) {
            hints->text = std::to_string(lastTips);
        }
        ActivatePlusText(lastTips == 0);
    }
    const sw::Button* own = button.get();
    // A missing or destroyed button counts as one that cannot be pressed.
    const bool active = own != nullptr && own->interactable;
    if (sw::Text* plus = plusText.get()) {
        plus->color = active ? plusColorActive : plusColorInactive;
    }
    if (sw::Text* hints = hintsText.get()) {
        hints->color = active ? hintsColorActive : hintsColorInactive;
    }
}

void BtnTipController::ActivatePlusText(bool activate) {
    if (sw::Text* plus = plusText.get()) {
        plus->gameObject().setActive(activate);
    }
    if (sw::Text* hints = hintsText.get()) {
        hints->gameObject().setActive(!activate);
    }
}
