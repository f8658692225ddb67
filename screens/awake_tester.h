#pragma once

#include "engine/object.h"

// A diagnostic: one log line when its object awakes, each time it is enabled, and when it starts.
class AwakeTester : public sw::ComponentOf<AwakeTester> {
  public:
    void awake() override;
    void onEnable() override;
    void start() override;
};
