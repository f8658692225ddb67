/*
 * Drives a whole game in fixed steps. The constructor gives it silent audio, the assets and the
 * settings, and registers the scenes without loading one, so a test chooses where to begin. Time
 * passes only in frames(); taps and swipes queue pointer events and then run frames to have them
 * handled.
 */
#include "tests/support/play.h"

#include <cmath>

#include "scenes/scenes.h"

namespace testing_support {

std::string PlayFixture::assetsDir() {
    return std::string(STROKEWISE_SOURCE_DIR) + "/assets";
}

PlayFixture::PlayFixture() : runtime_(std::make_unique<sw::Runtime>()) {
    runtime_->log().setEchoToStderr(false);
    runtime_->log().setCapture(true);
    runtime_->files().setAssetsPath(assetsDir());
    runtime_->setAudio(std::make_unique<sw::SilentAudioDevice>(assetsDir()));
    if (auto text = sw::Files::readAll(assetsDir() + "/settings.json")) {
        runtime_->settings().mergeText(*text, "settings.json");
    }
    registerScenes(*runtime_);
}

PlayFixture::~PlayFixture() = default;

void PlayFixture::frames(int count) {
    for (int i = 0; i < count; ++i) {
        runtime_->runFrame(1.0 / 60.0);
    }
}

void PlayFixture::seconds(double s) {
    // Rounding keeps a product just under a whole number from losing a frame.
    frames(static_cast<int>(std::lround(s * 60)));
}

bool PlayFixture::tap(const std::string& name) {
    sw::GameObject* object = runtime_->find(name);
    if (object == nullptr) {
        return false;
    }
    const sw::Vec3 centre = object->position();
    tapAt(centre.x, centre.y);
    return true;
}

void PlayFixture::tapAt(float x, float y) {
    runtime_->pushPointer({sw::PointerEvent::Type::Down, {x, y}});
    // Both events are queued before the one frame runs, so a tap takes 1/60 s.
    runtime_->pushPointer({sw::PointerEvent::Type::Up, {x, y}});
    frames(1);
}

void PlayFixture::swipe(float x1, float y1, float x2, float y2) {
    runtime_->pushPointer({sw::PointerEvent::Type::Down, {x1, y1}});
    constexpr int kSteps = 12;
    // Twelve frames: from x 0 to 120 the moves land on 10, 20 and so on, and the release on 120.
    for (int step = 1; step <= kSteps; ++step) {
        const float t = static_cast<float>(step) / kSteps;
        runtime_->pushPointer(
            {step == kSteps ? sw::PointerEvent::Type::Up : sw::PointerEvent::Type::Move,
             {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t}});
        frames(1);
    }
}

}  // namespace testing_support
