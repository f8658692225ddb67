#pragma once

#include <memory>

#include "engine/audio.h"
#include "engine/object.h"

// The one source of all sound: lives on the persistent object "music", one audio source per clip.
class musicScript : public sw::ComponentOf<musicScript> {
  public:
    // Set once the first music object has been kept across scene loads (one flag per process).
    static bool loaded();

    // The first music object is kept across scene loads. The background music is started by the
    // game manager once the saved progress (and with it the mute flag) is loaded.
    void start() override;
    // Restarts the source that already has this clip, or adds one, at the volume (1 is full);
    // none for no clip.
    sw::AudioSource* PlayAudioClip(const std::shared_ptr<sw::AudioClip>& clip, bool isloop,
                                   float volume = 1);
};
