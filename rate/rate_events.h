#pragma once

#include <cstdint>

#include "engine/object.h"

// Hooks for controls that report a rate action to analytics.
class RateEvents : public sw::ComponentOf<RateEvents> {
  public:
    // A rate from the prompt a won level offered; the argument is not used.
    void TrackRated(std::int32_t rate);
    // A rate from the main menu's button.
    void TrackNewRate();
};
