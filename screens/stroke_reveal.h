#pragma once

#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/types.h"

// Draws a one-stroke figure the way a player would: its bars ("figureBar<k>", in stroke order)
// appear one after another, and each dot ("figureDot<i>") lights up as the stroke reaches it.
class StrokeReveal : public sw::ComponentOf<StrokeReveal> {
  public:
    std::vector<int> path;  // dot indices in stroke order; bar k joins path[k] and path[k + 1]
    float delay = 0.3f;
    float interval = 0.2f;
    sw::Color litDot{1, 1, 1, 1};

    void start() override;

  private:
    sw::Routine reveal();
};
