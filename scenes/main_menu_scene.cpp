#include "engine/runtime.h"
#include "scenes/scenes.h"
#include "scenes/style.h"

void buildMainMenuScene(sw::Runtime& runtime) { style::makeCanvas(runtime); }
