#pragma once

#include <cstdint>
#include <string>

#include "engine/object.h"
#include "engine/routine.h"

// The logo scene's timer: after `animationTime` seconds it loads the next scene, directly.
class LogoSceneManager : public sw::ComponentOf<LogoSceneManager> {
  public:
    std::string sceneToLoad;  // set in the scene
    std::int32_t animationTime = 3;

    void start() override;
    void LoadScene();

  private:
    sw::Routine loadLater();
};
