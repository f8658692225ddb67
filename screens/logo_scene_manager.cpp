/*
 * Launches a routine that suspends for the configured time and then resumes to load the scene.
 */
#include "screens/logo_scene_manager.h"

#include "engine/runtime.h"

void LogoSceneManager::start() {
    runtime().startRoutine(*this, loadLater());
}

void LogoSceneManager::LoadScene() {
    runtime().loadScene(sceneToLoad);
}

sw::Routine LogoSceneManager::loadLater() {
    co_await sw::waitSeconds(static_cast<double>(animationTime));
    LoadScene();
}
