#pragma once

#include <memory>

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/routine.h"

// The one source of all sound: lives on the persistent object "music", one audio source per clip.
class musicScript : public sw::ComponentOf<musicScript> {
  public:
    // Set once the first music object has been kept across scene loads (one flag per process).
    static bool loaded();

    // The first music object is kept across scene loads and, once the saved progress is loaded,
    // starts the background music by itself unless the music is switched off.
    void start() override;
    // Restarts the source that already has this clip, or adds one, at the volume (1 is full);
    // none for no clip.
    sw::AudioSource* PlayAudioClip(const std::shared_ptr<sw::AudioClip>& clip, bool isloop,
                                   float volume = 1);

  private:
    sw::Routine playWhenLoaded();
};
