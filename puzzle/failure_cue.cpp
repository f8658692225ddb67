/*
 * Watches the game data for a failed attempt and switches the failure message, pulse and halo on
 * or off when that changes. update() calls tell() on the change alone, then settles the countdown
 * and works out the pulse from the time since the failure.
 */
#include "puzzle/failure_cue.h"

#include <cmath>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

void FailureCue::update() {
    const GameData& data = GameData::getInstance();
    const bool failed = data.isfail && !data.isWin;
    if (failed != telling_) {
        tell(failed);
    }
    // Comes after tell(), since it depends on telling_ and on whether the instruction is now
    // active.
    showCountdown();
    if (!telling_) {
        return;
    }
    // A soft breath: from rest up to the top and back, easing at both ends.
    const double phase = (runtime().time().realTime() - since_) / pulseSeconds;
    // Starts at 0 when the failure is told, so nothing jumps. With the defaults it reaches 1 after
    // 0.7 s: button 1.07, halo 1.14.
    const auto swell = static_cast<float>(0.5 - 0.5 * std::cos(kTwoPi * phase));
    if (sw::GameObject* button = retry.get()) {
        const float scale = 1 + pulseScale * swell;
        button->setLocalScale({scale, scale});
    }
    if (sw::GameObject* glow = halo.get()) {
        const float scale = 1 + 2 * pulseScale * swell;
        glow->setLocalScale({scale, scale});
        if (sw::Image* image = glow->getComponent<sw::Image>()) {
            image->color.a = haloAlpha * swell;
        }
    }
}

void FailureCue::showCountdown() {
    const sw::GameObject* words = instruction.get();
    const bool lineTaken = telling_ || (words != nullptr && words->activeInHierarchy());
    if (sw::GameObject* note = countdown.get()) {
        // The text is switched only when its state is wrong.
        if (auto* text = note->getComponent<sw::Text>();
            text != nullptr && text->enabled() == lineTaken) {
            text->setEnabled(!lineTaken);
        }
    }
}

void FailureCue::tell(bool failed) {
    telling_ = failed;
    since_ = runtime().time().realTime();
    if (sw::GameObject* line = message.get()) {
        line->setActive(failed);
    }
    if (sw::GameObject* words = instruction.get()) {
        if (failed) {
            instructionWasShown_ = words->activeSelf();
            words->setActive(false);
        } else if (instructionWasShown_) {
            words->setActive(true);
        }
    }
    if (sw::GameObject* button = retry.get()) {
        // The pulse stops wherever it is, so the size is put back here.
        button->setLocalScale({1, 1});
    }
    if (sw::GameObject* glow = halo.get()) {
        glow->setActive(failed);
        glow->setLocalScale({1, 1});
    }
}
