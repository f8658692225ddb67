/*
 * Takes the starting colour from the object's image and hands the change to the runtime's tweener;
 * without an image it runs from target to target.
 */
#include "puzzle/colour_tween.h"

#include "engine/runtime.h"
#include "engine/ui.h"

void startColourTween(sw::GameObject& object, sw::Color target,
                      std::function<void(sw::Color)> onUpdate) {
    const sw::Image* image = object.getComponent<sw::Image>();
    const sw::Color from = image != nullptr ? image->color : target;
    sw::TweenOptions options;
    options.time = 0.3f;
    object.runtime().tweener().valueTo(object, from, target, options, std::move(onUpdate));
}
