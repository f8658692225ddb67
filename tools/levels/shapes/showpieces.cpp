// Showpieces: the large rich pictures that close a pack. A castle gate between two towers, a steam
// engine, a two-masted ship under sail, a lighthouse on its rocks and a hot-air balloon. Each is
// about 14 units wide and 20 high with features two units apart, so it fills the board and still
// leaves a finger room, and each has rooms, sails or panels inside that make the stroke choose.
#include "levels/shapes/drawing.h"

namespace strokewise::levels {

namespace {

using drawing::box;
using drawing::mirroredChain;
using drawing::picture;

// A castle gate: two towers with pointed roofs, a battlemented wall between them and an arched
// gate with its portcullis.
Design castleGate(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.line({-7, 0}, {7, 0});
        for (int side : {-1, 1}) {
            s.chain({{-7 * side, 0}, {-7 * side, 14}, {-3 * side, 14}, {-3 * side, 0}});
            s.chain({{-7 * side, 14}, {-5 * side, 19}, {-3 * side, 14}});
        }
        // Floors of the towers, perhaps with a window slit between them.
        if (r.chance(70)) {
            const bool slits = r.chance(60);
            for (int side : {-1, 1}) {
                s.line({-7 * side, 12}, {-3 * side, 12});
                s.line({-7 * side, 8}, {-3 * side, 8});
                if (slits) {
                    s.line({-5 * side, 8}, {-5 * side, 12});
                }
            }
        }
        // The wall's battlements.
        s.chain({{-3, 10}, {-3, 12}, {-1, 12}, {-1, 10}, {1, 10}, {1, 12}, {3, 12}, {3, 10}});
        s.line({-3, 10}, {3, 10});
        // The gate and its portcullis.
        s.chain({{-1, 0}, {-1, 5}, {0, 7}, {1, 5}, {1, 0}});
        if (r.chance(60)) {
            s.line({-1, 3}, {1, 3});
        }
        if (r.chance(40)) {  // a pennant on one roof
            s.chain({{5, 19}, {5, 21}, {7, 20}}, true);
        }
        return picture(s, "castle gate");
    });
}

// A steam engine: a boiler with its chimney and dome, a cab with windows, two wheels joined by a
// rod, and a puff of steam.
Design steamEngine(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.line({-7, 4}, {8, 4});  // the frame
        box(s, -7, 4, 3, 9);      // the boiler
        box(s, 3, 4, 8, 12);      // the cab
        // The cab's windows: a sill across it and an upright.
        s.line({3, 7}, {8, 7});
        if (r.chance(60)) {
            s.line({5, 7}, {5, 12});
        }
        // Chimney and dome.
        s.chain({{-5, 9}, {-6, 13}, {-2, 13}, {-3, 9}});  // the chimney
        s.chain({{-1, 9}, {0, 11}, {1, 9}});
        if (r.chance(60)) {  // bands round the boiler
            s.line({-3, 4}, {-3, 9});
            s.line({1, 4}, {1, 9});
        }
        // Wheels, and the rod that joins them.
        for (int centre : {-3, 5}) {
            s.chain({{centre, 4}, {centre + 2, 2}, {centre, 0}, {centre - 2, 2}}, true);
        }
        s.line({-1, 2}, {3, 2});
        if (r.chance(50)) {  // steam
            s.chain({{-6, 13}, {-7, 16}, {-4, 17}, {-2, 13}});
        }
        return picture(s, "steam locomotive");
    });
}

// A ship under sail: a hull with a band of gun ports, two masts carrying one or two square sails
// each, a stay between the mastheads and a flag.
Design tallShip(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-5, 0}, {5, 0}, {7, 4}, {-7, 4}}, true);
        if (r.chance(70)) {
            s.line({-6, 2}, {6, 2});
            for (int x : {-2, 2}) {
                s.line({x, 0}, {x, 2});
            }
        }
        const int top = 18;
        for (int mast : {-3, 3}) {
            s.line({mast, 4}, {mast, top});
            int sails = r.between(1, 2);
            for (int i = 0; i < sails; ++i) {
                int y = 6 + 6 * i;
                box(s, mast - 2, y, mast + 2, y + 4);
                s.dot({mast, y});
                s.dot({mast, y + 4});
            }
        }
        s.line({-3, top}, {3, top});
        if (r.chance(60)) {  // a flag at the main masthead
            s.chain({{3, top}, {3, top + 2}, {6, top + 1}}, true);
        }
        if (r.chance(50)) {  // the bowsprit's stay
            s.line({-3, top}, {-7, 4});
        }
        return picture(s, "tall ship");
    });
}

// A lighthouse on its rocks: a striped tower, a door, the lamp room under its roof, and beams of
// light to either side.
Design lighthouseRock(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.line({-7, 0}, {7, 0});
        mirroredChain(s, {{-7, 0}, {-6, 3}, {-4, 4}});  // rocks
        s.chain({{-4, 4}, {-2, 14}, {2, 14}, {4, 4}}, true);
        s.line({-3, 9}, {3, 9});  // a stripe
        box(s, -1, 4, 1, 7);      // the door
        if (r.chance(50)) {
            s.line({0, 7}, {0, 9});
        }
        // Lamp room and roof.
        box(s, -2, 14, 2, 17);
        s.chain({{-2, 17}, {0, 20}, {2, 17}});
        if (r.chance(60)) {
            s.line({0, 14}, {0, 17});
        }
        // Beams to either side.
        mirroredChain(s, {{2, 17}, {7, 19}, {7, 13}, {2, 14}});
        if (r.chance(50)) {  // a wave under the rocks' feet
            s.line({-4, 4}, {-4, 0});
            s.line({4, 4}, {4, 0});
        }
        return picture(s, "lighthouse on rocks");
    });
}

// A hot-air balloon: an envelope of panels and bands, ropes down to a woven basket.
Design hotAirBalloon(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-3, 6}, {3, 6}, {6, 10}, {6, 15}, {3, 19}, {-3, 19}, {-6, 15}, {-6, 10}}, true);
        // Panels from the mouth to the crown, crossed by bands.
        const bool centre = r.chance(50);
        for (int x : {-3, 3}) {
            s.line({x, 6}, {x, 19});
        }
        if (centre) {
            s.line({0, 6}, {0, 19});
        }
        for (int y : {10, 15}) {
            if (y == 15 && r.chance(40)) {
                continue;
            }
            s.line({-6, y}, {6, y});
            for (int x : {-3, 0, 3}) {
                if (x != 0 || centre) {
                    s.dot({x, y});
                }
            }
        }
        // Ropes and the basket.
        s.line({-3, 6}, {-2, 3});
        s.line({3, 6}, {2, 3});
        box(s, -2, 0, 2, 3);
        if (r.chance(50)) {
            s.line({0, 0}, {0, 3});
        }
        return picture(s, "striped balloon");
    });
}

}  // namespace

void addShowpieceFamilies(std::vector<Family>& families) {
    families.push_back({"castle gate", 26, 40, castleGate});
    families.push_back({"steam locomotive", 28, 40, steamEngine});
    families.push_back({"tall ship", 28, 42, tallShip});
    families.push_back({"lighthouse on rocks", 28, 34, lighthouseRock});
    families.push_back({"striped balloon", 28, 36, hotAirBalloon});
}

}  // namespace strokewise::levels
