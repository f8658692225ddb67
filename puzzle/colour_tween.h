#pragma once

#include "engine/object.h"
#include "engine/types.h"

// The short colour change of a dot or a bar: 0.3 s from the image's colour to the target, each
// step calling "OnUpdateTween" on the object with the colour.
void startColourTween(sw::GameObject& object, sw::Color target);
