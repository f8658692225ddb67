#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/weak.h"

// The process-wide service object: loading saved progress, music and effects, and the hooks of
// the game services.
class GameManager {
  public:
    GameManager();

    sw::Weak<sw::GameObject> music;  // the object "music", looked up once at creation
    std::vector<sw::Weak<sw::AudioSource>> currentSFX;
    std::map<std::string, std::int32_t> sfxdic;
    sw::Weak<sw::AudioSource> bgMusic;  // none: no current music
    std::string musicName;
    bool isAuthored = false;

    static GameManager& getInstance();
    // Set once init has run in this process.
    static bool inited();

    // Loads the saved progress into GameData, once per process.
    void init();
    // The last active object of that name in enumeration order; none if no name matches.
    sw::GameObject* getObjectByName(const std::string& objname) const;

    void playMusic(const std::string& str, bool isforce);
    // A sound effect; `volume` below 1 plays it softer (a quiet answer rather than a click).
    sw::AudioSource* playSfx(const std::string& str, float volume = 1);
    void stopBGMusic();
    void stopAllSFX();
    void stopMusic(const std::string& musicName);

    // Game services. The sign-in at start-up and the score report go through these hooks, which
    // the game-services layer sets; with none set they do nothing.
    std::function<void()> signInHook;
    std::function<void()> submitScoreHook;
    void startGameServices();
    void submitGameCenter();

  private:
    bool inited_ = false;
};
