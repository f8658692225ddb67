#include "core/game_data.h"
#include "core/game_manager.h"
#include "engine/runtime.h"
#include "scenes/scenes.h"

void startAtLevel(sw::Runtime& runtime, int levelIndex) {
    GameManager::getInstance().init();
    GameData::getInstance().cLevel = levelIndex;
    runtime.loadSceneNow("Game");
}
