#include "engine/runtime.h"
#include "scenes/scenes.h"
#include "scenes/style.h"

void buildLogoScene(sw::Runtime& runtime) { style::makeCanvas(runtime); }
