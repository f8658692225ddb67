#pragma once

#include "engine/object.h"
#include "engine/types.h"

// A container's own layout: places its active children in a grid of equal cells, row by row
// from the top left, the whole frame centred on the container. Inactive children (templates)
// keep no cell. It lays out every frame, and at once when asked.
class GridLayout : public sw::ComponentOf<GridLayout> {
  public:
    int columns = 0;  // 0: every child in one row
    int rows = 0;     // 0: as many rows as the children need
    sw::Vec2 cell{100, 100};
    sw::Vec2 spacing{0, 0};

    void arrange();
    void update() override { arrange(); }
};
