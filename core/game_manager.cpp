/*
 * Plays music and effects through the musicScript on the "music" object, and starts the session by
 * loading progress and running the sign-in hook. Both play calls load a clip, check the mute flag
 * in GameData and ask the musicScript for a source. Background music is remembered in bgMusic and
 * musicName, effects in currentSFX and sfxdic; the stop calls must keep each pair in step, because
 * the play calls read them to decide what to start or list.
 */
#include "core/game_manager.h"

#include "audio/music_script.h"
#include "core/game_data.h"
#include "engine/runtime.h"

GameManager::GameManager() {
    music = sw::Runtime::current().find("music");
}

GameManager& GameManager::getInstance() {
    return sw::Runtime::current().singleton<GameManager>();
}

// Asks hasSingleton first so that a mere query does not create the manager, whose constructor
// looks up "music" at that moment.
bool GameManager::inited() {
    sw::Runtime& runtime = sw::Runtime::current();
    return runtime.hasSingleton<GameManager>() && runtime.singleton<GameManager>().inited_;
}

void GameManager::init() {
    if (inited_) {
        return;
    }
    sw::Runtime& runtime = sw::Runtime::current();
    GameData& data = GameData::getInstance();
    data.loadProgress();
    runtime.log().info("bestScore is:" + std::to_string(data.bestScore));
    runtime.log().info("current passed level = " + std::to_string(data.levelPassed));
    // signInHook has to be set before init to be run here, since a second init returns early.
    // While the hook runs, inited() still answers false.
    startGameServices();
    inited_ = true;
}

sw::GameObject* GameManager::getObjectByName(const std::string& objname) const {
    sw::GameObject* last = nullptr;
    sw::Runtime::current().visitActive([&](sw::GameObject& object) {
        if (object.name() == objname) {
            last = &object;
        }
    });
    return last;
}

void GameManager::startGameServices() {
    if (signInHook) {
        signInHook();
    }
}

void GameManager::submitGameCenter() {
    if (submitScoreHook) {
        submitScoreHook();
    }
}

namespace {

std::shared_ptr<sw::AudioClip> loadSound(const std::string& name) {
    return sw::Runtime::current().audio().loadClip("sound/" + name);
}

musicScript* musicPlayer(sw::GameObject* host) {
    return host != nullptr ? host->getComponent<musicScript>() : nullptr;
}

void sourcesOf(sw::GameObject& host, std::vector<sw::AudioSource*>& out) {
    host.getComponentsInChildren<sw::AudioSource>(out, true);
}

}  // namespace

void GameManager::playMusic(const std::string& str, bool isforce) {
    // A repeated request for the current track leaves it playing from where it is. If its source
    // is gone, bgMusic reads none and the track is started again.
    if (!isforce && bgMusic && musicName == str) {
        return;
    }
    sw::GameObject* host = music.get();
    if (host == nullptr) {
        return;
    }
    std::shared_ptr<sw::AudioClip> clip = loadSound(str);
    // Muted music returns before anything is stopped or recorded, though the clip has been loaded
    // by then.
    if (GameData::getInstance().isSoundOn != 0) {
        return;
    }
    if (sw::AudioSource* current = bgMusic.get()) {
        current->stop();
    }
    sw::AudioSource* source = nullptr;
    if (musicScript* player = musicPlayer(host)) {
        source = player->PlayAudioClip(clip, true);
    }
    // rfind with position 0 is a prefix test. Should no source have been made, bgMusic becomes
    // empty, so the next request for this name is not taken for a repeat.
    if (str.rfind("bg", 0) == 0) {
        bgMusic = source;
        musicName = str;
    }
}

sw::AudioSource* GameManager::playSfx(const std::string& str, float volume) {
    sw::GameObject* host = music.get();
    if (host == nullptr) {
        return nullptr;
    }
    std::shared_ptr<sw::AudioClip> clip = loadSound(str);
    if (GameData::getInstance().isSfxOn != 0) {
        return nullptr;
    }
    musicScript* player = musicPlayer(host);
    sw::AudioSource* source =
        player != nullptr ? player->PlayAudioClip(clip, false, volume) : nullptr;
    if (source != nullptr && sfxdic[str] != 1) {
        currentSFX.emplace_back(source);
        sfxdic[str] = 1;
    }
    return source;
}

void GameManager::stopBGMusic() {
    if (sw::AudioSource* current = bgMusic.get()) {
        current->stop();
        // bgMusic still refers to the stopped source, so the name must be blanked for playMusic to
        // start the same track again.
        musicName = "";
    }
}

void GameManager::stopAllSFX() {
    for (auto& effect : currentSFX) {
        if (sw::AudioSource* source = effect.get()) {
            source->stop();
        }
    }
    currentSFX.clear();
    // Cleared together with the list: a name left at 1 would keep playSfx from listing its source
    // again.
    sfxdic.clear();
}

void GameManager::stopMusic(const std::string& name) {
    sw::GameObject* host = music.get();
    if (host == nullptr) {
        return;
    }
    std::vector<sw::AudioSource*> sources;
    sourcesOf(*host, sources);
    for (sw::AudioSource* source : sources) {
        if (name.empty()) {
            source->stop();
            return;
        }
        if (source->clip && source->clip->name() == name) {
            source->stop();
            // Uses find so that stopping a name that was not played as an effect adds no entry.
            if (auto entry = sfxdic.find(name); entry != sfxdic.end()) {
                entry->second = 0;
            }
            return;
        }
    }
}
