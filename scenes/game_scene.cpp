#include "engine/runtime.h"
#include "scenes/scenes.h"
#include "scenes/style.h"

void buildGameScene(sw::Runtime& runtime) { style::makeCanvas(runtime); }
