/*
 * Asks for the background music once per Runtime and plays clips through audio sources on its
 * object or children. The first start() marks its object persistent and launches a routine that
 * waits for GameManager; later ones find the shared flag set and do nothing.
 */
#include "audio/music_script.h"

#include <vector>

#include "core/game_manager.h"
#include "engine/runtime.h"

namespace {
struct MusicScriptState {
    bool loaded = false;
};
}  // namespace

bool musicScript::loaded() {
    return sw::Runtime::current().singleton<MusicScriptState>().loaded;
}

void musicScript::start() {
    MusicScriptState& state = runtime().singleton<MusicScriptState>();
    if (!state.loaded) {
        runtime().markPersistent(gameObject());
        state.loaded = true;
        runtime().startRoutine(*this, playWhenLoaded());
    }
}

sw::Routine musicScript::playWhenLoaded() {
    // The mute flag is known once the main menu has loaded the saved progress.
    co_await sw::waitUntil([] { return GameManager::inited(); });
    GameManager::getInstance().playMusic("bgmusic", false);
}

sw::AudioSource* musicScript::PlayAudioClip(const std::shared_ptr<sw::AudioClip>& clip, bool isloop,
                                            float volume) {
    // A null clip gives a null result, so callers must check before using the source.
    if (!clip) {
        return nullptr;
    }
    std::vector<sw::AudioSource*> sources;
    gameObject().getComponentsInChildren<sw::AudioSource>(sources, true);
    for (sw::AudioSource* source : sources) {
        // Matches by clip name, not pointer; sources without a clip are skipped.
        if (source->clip && source->clip->name() == clip->name()) {
            source->volume = volume;
            source->play();
            return source;
        }
    }
    // Without a match a source is added and stays for reuse: playing A, B, A adds at most two.
    auto& source = gameObject().addComponent<sw::AudioSource>();
    source.clip = clip;
    source.minDistance = 1;
    source.maxDistance = 50;
    source.rolloff = sw::RolloffMode::Linear;
    source.loop = isloop;
    source.volume = volume;
    source.play();
    return &source;
}
