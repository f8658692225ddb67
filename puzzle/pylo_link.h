#pragma once

#include <cstdint>
#include <string_view>

#include "engine/object.h"
#include "engine/types.h"

// The bar of a link. Walking it once colours it; walking it again fails the attempt.
class PyloLink : public sw::ComponentOf<PyloLink> {
  public:
    std::int32_t state = 0;  // 0 not walked, 1 walked once, 2 walked again (failed)

    void changeState(std::int32_t state_);
    void OnUpdateTween(sw::Color value);
};
