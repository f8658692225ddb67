/*
 * Compares the game's failed state with what is being told on each update, and calls tell() only
 * when the two differ. tell() switches the message, halo and instruction over and restarts the
 * pulse's clock. While a failure is told, update() also places the message again and scales the
 * button and halo. The scene objects are held weakly, and a part that is gone is skipped.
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
    if (!telling_) {
        return;
    }
    place();
    // A soft breath: from rest up to the top and back, easing at both ends.
    const double phase = (runtime().time().realTime() - since_) / pulseSeconds;
    // Runs 0, 1, 0 over one pulse. With 1.4 s and a scale of 0.07, 0.35 s gives 0.5 and 0.7 s
    // gives 1, where the button stands at 1.07 and the halo at 1.14.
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

// Whether a dot, a ring or a step label of the board reaches into the band of world heights.
bool FailureCue::boardReaches(float low, float high) const {
    const sw::GameObject* area = board.get();
    if (area == nullptr) {
        return false;
    }
    bool reaches = false;
    // The callback cannot end the visit, so once an overlap is found it skips the remaining
    // objects; otherwise a later one would overwrite the answer.
    runtime().visitActive([&](sw::GameObject& object) {
        if (reaches ||
            (object.name() != "dot" && object.name() != "ring" && object.name() != "lb_tip")) {
            return;
        }
        // Climbs to the board or to the top of the scene: an object of the same name outside the
        // board does not count.
        const sw::GameObject* up = object.parent();
        while (up != nullptr && up != area) {
            up = up->parent();
        }
        if (up == nullptr) {
            return;
        }
        const float y = object.position().y;
        const float half = object.size().y * object.worldScale().y / 2;
        // Touching edges do not overlap: for a band from 400 to 440, a dot at 450 with a half
        // height of 10 stays clear, and with 11 it reaches in.
        reaches = y + half > low && y - half < high;
    });
    return reaches;
}

void FailureCue::place() {
    sw::GameObject* line = message.get();
    if (line == nullptr) {
        return;
    }
    // The home place, size and font are read once, before the first move. Read later, they could
    // be the foot's values, and the line would never return.
    if (!placed_) {
        placed_ = true;
        home_ = line->localPosition();
        homeSize_ = line->size();
        if (const sw::GameObject* words = line->child("Text")) {
            if (const auto* text = words->getComponent<sw::Text>()) {
                homeFont_ = text->fontSize;
            }
        }
    }
    const float centre = line->parent() != nullptr ? line->parent()->position().y : 0;
    const float y = centre + home_.y;
    // Tests the home band, not where the line is now. Testing the current place would send the
    // line back as soon as it had moved clear of the dots.
    const bool atFoot = boardReaches(y - homeSize_.y / 2, y + homeSize_.y / 2);
    const float height = atFoot ? footHeight : homeSize_.y;
    line->setLocalPosition({home_.x, atFoot ? footY : home_.y, home_.z});
    line->setSize({homeSize_.x, height});
    if (sw::GameObject* words = line->child("Text")) {
        words->setSize({words->size().x, height});
        if (auto* text = words->getComponent<sw::Text>()) {
            text->fontSize = atFoot ? homeFont_ * 0.8f : homeFont_;
        }
    }
    if (auto* image = line->getComponent<sw::Image>()) {
        image->cornerRadius = height / 2;
    }
    showFootNote(!atFoot);
}

void FailureCue::showFootNote(bool shown) {
    if (sw::GameObject* note = footNote.get()) {
        if (auto* text = note->getComponent<sw::Text>()) {
            text->setEnabled(shown);
        }
    }
}

void FailureCue::tell(bool failed) {
    telling_ = failed;
    // The pulse counts from here, so it begins at rest on each change.
    since_ = runtime().time().realTime();
    if (sw::GameObject* line = message.get()) {
        line->setActive(failed);
    }
    if (failed) {
        place();
    } else {
        showFootNote(true);
    }
    if (sw::GameObject* words = instruction.get()) {
        if (failed) {
            // Remembered so that the end of the failure brings back only an instruction that was
            // showing before it.
            instructionWasShown_ = words->activeSelf();
            words->setActive(false);
        } else if (instructionWasShown_) {
            words->setActive(true);
        }
    }
    if (sw::GameObject* button = retry.get()) {
        button->setLocalScale({1, 1});
    }
    if (sw::GameObject* glow = halo.get()) {
        glow->setActive(failed);
        glow->setLocalScale({1, 1});
    }
}
