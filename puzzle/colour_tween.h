#pragma once

#include <functional>

#include "engine/object.h"
#include "engine/types.h"

// The short colour change of a dot or a bar: 0.3 s from the image's colour to the target, each
// step handing the colour to onUpdate (the dot's or bar's OnUpdateTween).
void startColourTween(sw::GameObject& object, sw::Color target,
                      std::function<void(sw::Color)> onUpdate);
