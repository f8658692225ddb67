/*
 * Creates the level loader at most once: if a "LevelData" object is found it returns early,
 * otherwise it makes one and marks it persistent.
 */
#include "core/level_data.h"
#include "engine/runtime.h"
#include "scenes/scenes.h"

void ensureLevelLoader(sw::Runtime& runtime) {
    for (const auto& root : runtime.roots()) {
        if (root->name() == "LevelData") {
            return;  // one loader per process, active or not
        }
    }
    if (runtime.find("LevelData") != nullptr) {
        return;
    }
    sw::GameObject& loader = runtime.createObject("LevelData");
    loader.addComponent<LevelData::LevelData>();
    runtime.markPersistent(loader);
}
