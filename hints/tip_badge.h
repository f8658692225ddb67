#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/types.h"

// The look of a dot's step numbers ("lb_tip"): a small badge sized to its text and set beside the
// dot, on the side with the most room, so it covers no bar and no other dot.
class TipBadge : public sw::ComponentOf<TipBadge> {
  public:
    // Room kept around the dots (a dot and the ring of the stroke's head) and the board's edges.
    float dotClearance = 38;
    float gap = 4;
    sw::Vec2 boardMin{4, 112};
    sw::Vec2 boardMax{716, 1176};

    void update() override;

    // The badge's size for a text of that font size.
    static sw::Vec2 sizeFor(const std::string& text, float fontSize);

    struct Capsule {
        sw::Vec2 a, b;
        float radius;
    };
    struct Obstacles {
        std::vector<Capsule> bars;
        std::vector<sw::Vec2> dots;  // other dots' centres
        struct Rect {
            sw::Vec2 centre, size;
        };
        std::vector<Rect> badges;  // other dots' badges already shown
    };
    // The bars, the other dots and their shown badges of the board the dot belongs to, in world
    // coordinates.
    static Obstacles obstaclesAround(const sw::GameObject& node);
    // Where a badge of `size` goes beside the dot at `dot`: its centre in world coordinates, and
    // how far it stays from the nearest bar, dot or edge (capped at a few units).
    struct Place {
        sw::Vec2 centre;
        float clearance;
    };
    Place placeBeside(sw::Vec2 dot, sw::Vec2 size, const Obstacles& obstacles) const;

  private:
    std::string laidOut_;
};
