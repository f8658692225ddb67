/*
 * Hides the bars at start, then a routine shows them one by one, lighting the dot at the far end
 * of each.
 */
#include "screens/stroke_reveal.h"

#include <string>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace {
void light(sw::GameObject& figure, int dot, sw::Color color) {
    if (sw::GameObject* found = figure.child("figureDot" + std::to_string(dot))) {
        if (sw::Image* image = found->getComponent<sw::Image>()) {
            image->color = color;
        }
    }
}
}  // namespace

void StrokeReveal::start() {
    // Four dots have bars 0 to 2. Writing the bound as k + 1 < size avoids the unsigned wrap that
    // size - 1 would give for an empty path.
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        if (sw::GameObject* bar = gameObject().child("figureBar" + std::to_string(k))) {
            bar->setActive(false);
        }
    }
    runtime().startRoutine(*this, reveal());
}

sw::Routine StrokeReveal::reveal() {
    co_await sw::waitSeconds(delay);
    if (path.empty()) {
        co_return;
    }
    light(gameObject(), path.front(), litDot);
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        co_await sw::waitSeconds(interval);
        if (sw::GameObject* bar = gameObject().child("figureBar" + std::to_string(k))) {
            bar->setActive(true);
        }
        // Bar k ends at path[k + 1]; the first dot was lit before the loop.
        light(gameObject(), path[k + 1], litDot);
    }
}
