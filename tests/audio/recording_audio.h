#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/runtime.h"
#include "tests/support/play.h"

namespace testing_support {

// Silent audio that also remembers every start of a clip, so a test can tell a restarted sound
// from one that simply goes on.
class RecordingAudio : public sw::SilentAudioDevice {
  public:
    using SilentAudioDevice::SilentAudioDevice;

    int play(const std::shared_ptr<sw::AudioClip>& clip, bool loop, float volume) override {
        if (clip) {
            started.push_back(clip->name());
        }
        return SilentAudioDevice::play(clip, loop, volume);
    }

    int startCount(const std::string& name) const {
        return static_cast<int>(std::count(started.begin(), started.end(), name));
    }
    bool sounding(const std::string& name) {
        const std::vector<std::string> now = playingClips();
        return std::find(now.begin(), now.end(), name) != now.end();
    }

    std::vector<std::string> started;
};

// Puts a recording device in place of the fixture's silent one.
inline RecordingAudio& installRecordingAudio(sw::Runtime& runtime) {
    auto device = std::make_unique<RecordingAudio>(PlayFixture::assetsDir());
    RecordingAudio& ref = *device;
    runtime.setAudio(std::move(device));
    return ref;
}

}  // namespace testing_support
