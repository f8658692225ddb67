#include "puzzle/pylo_link.h"

#include "core/game_data.h"
#include "engine/ui.h"
#include "puzzle/colour_tween.h"

namespace {
constexpr sw::Color kLinkColours[] = {
    {1, 1, 1, 1},              // not walked
    {0.33f, 0.86f, 0.74f, 1},  // walked: a lighter shade of the walked dots' teal
    {1, 0, 0, 1},              // walked twice: the attempt failed
};
constexpr float kFailedDash = 24;
constexpr float kFailedGap = 12;
}  // namespace

void PyloLink::changeState(std::int32_t state_) {
    state = state_;
    if (state_ < 0 || state_ > 2) {
        return;
    }
    if (state_ == 2) {
        GameData::getInstance().isfail = true;
    }
    // A failed bar is also drawn broken, so the failure reads without telling red from green.
    if (sw::Image* image = gameObject().getComponent<sw::Image>()) {
        image->dashLength = state_ == 2 ? kFailedDash : 0;
        image->dashGap = state_ == 2 ? kFailedGap : 0;
    }
    startColourTween(gameObject(), kLinkColours[state_],
                     sw::weakCall(*this, &PyloLink::OnUpdateTween));
}

void PyloLink::OnUpdateTween(sw::Color value) {
    if (sw::Image* image = gameObject().getComponent<sw::Image>()) {
        image->color = value;
    }
}
