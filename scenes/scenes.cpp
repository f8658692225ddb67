/*
 * Ties each scene name to the function that builds it, adds the game's saved-state members to the
 * dump, and makes the music object, which the caller must mark persistent if it should outlive the
 * scene.
 */
#include "scenes/scenes.h"

#include "audio/music_script.h"
#include "core/game_data.h"
#include "engine/runtime.h"

void registerScenes(sw::Runtime& runtime) {
    runtime.registerScene("Logo", buildLogoScene);
    runtime.registerScene("MainMenu", buildMainMenuScene);
    runtime.registerScene("LevelMenu", buildLevelMenuScene);
    runtime.registerScene("Game", buildGameScene);
    runtime.addDumpSection("gameData", [] { return GameData::getInstance().toJson(); });
}

sw::GameObject& makeMusicObject(sw::Runtime& runtime) {
    sw::GameObject& music = runtime.createObject("music");
    music.addComponent<musicScript>();
    return music;
}
