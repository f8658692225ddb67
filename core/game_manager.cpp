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

bool GameManager::inited() {
    sw::Runtime& runtime = sw::Runtime::current();
    return runtime.hasSingleton<GameManager>() && runtime.singleton<GameManager>().inited_;
}

void GameManager::init() {
    if (inited_) {
        return;
    }
    sw::Runtime& runtime = sw::Runtime::current();
    sw::PrefsStore& prefs = runtime.prefs();
    GameData& data = GameData::getInstance();
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < GameData::totalLevel; ++i) {
        const std::string index = std::to_string(i);
        const int score = prefs.getInt("levelScore_" + index, 0);
        const int stars = prefs.getInt("levelStar_" + index, 0);
        data.lvStar.push_back(stars);
        sum += score;
    }
    runtime.log().info("bestScore is:" + std::to_string(sum));
    data.levelPassed = prefs.getInt("levelPassed", 0);
    runtime.log().info("current passed level = " + std::to_string(data.levelPassed));
    data.cLevel = data.levelPassed;
    data.bestScore = static_cast<std::int32_t>(sum);
    data.isSoundOn = prefs.getInt("sound", 0);
    data.isSfxOn = prefs.getInt("sfx", 0);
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
    if (!isforce && bgMusic && musicName == str) {
        return;
    }
    sw::GameObject* host = music.get();
    if (host == nullptr) {
        return;
    }
    std::shared_ptr<sw::AudioClip> clip = loadSound(str);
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
    if (str.rfind("bg", 0) == 0) {
        bgMusic = source;
        musicName = str;
    }
}

sw::AudioSource* GameManager::playSfx(const std::string& str) {
    sw::GameObject* host = music.get();
    if (host == nullptr) {
        return nullptr;
    }
    std::shared_ptr<sw::AudioClip> clip = loadSound(str);
    if (GameData::getInstance().isSfxOn != 0) {
        return nullptr;
    }
    musicScript* player = musicPlayer(host);
    sw::AudioSource* source = player != nullptr ? player->PlayAudioClip(clip, false) : nullptr;
    if (source != nullptr && sfxdic[str] != 1) {
        currentSFX.emplace_back(source);
        sfxdic[str] = 1;
    }
    return source;
}

void GameManager::stopBGMusic() {
    if (sw::AudioSource* current = bgMusic.get()) {
        current->stop();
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
            if (auto entry = sfxdic.find(name); entry != sfxdic.end()) {
                entry->second = 0;
            }
            return;
        }
    }
}
