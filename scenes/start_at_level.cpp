#include "core/game_data.h"
#include "core/game_manager.h"
#include "engine/runtime.h"
#include "scenes/scenes.h"

void startAtLevel(sw::Runtime& runtime, int levelIndex) {
    // The music object first: GameManager looks it up once, when it is made.
    if (runtime.find("music") == nullptr) {
        sw::GameObject& music = makeMusicObject(runtime);
        runtime.markPersistent(music);  // it would otherwise go with the scene replaced below
    }
    ensureLevelLoader(runtime);
    placeServiceObjects(runtime);
    // Saved progress as the main menu loads it, so a win here never lowers what is stored.
    GameManager::getInstance().init();
    GameData::getInstance().cLevel = levelIndex;
    runtime.loadSceneNow("Game");
}
