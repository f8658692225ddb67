// Faces that read as faces: a bear, a pumpkin lantern, a clown, a
// king under his crown, an astronaut's helmet, a fox and a smiling sun. Each is a head with the
// features joined to it or to each other, so the stroke has to choose at the eyes and the nose.
#include "levels/shapes/drawing.h"

namespace strokewise::levels {

namespace {

using drawing::box;
using drawing::mirroredChain;
using drawing::picture;

// A bear: a round head with round ears, eyes hanging from a brow that dips to the snout, and a
// nose or a mouth on the snout.
Design bear(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-3, 0},
                 {3, 0},
                 {6, 3},
                 {6, 9},
                 {7, 14},
                 {4, 15},
                 {3, 12},
                 {-3, 12},
                 {-4, 15},
                 {-7, 14},
                 {-6, 9},
                 {-6, 3}},
                true);
        if (r.chance(50)) {  // the inside of the ears
            s.line({-6, 9}, {-3, 12});
            s.line({6, 9}, {3, 12});
        }
        // The brow, dipping to the top of the snout, and the eyes under it.
        s.chain({{-6, 9}, {-3, 9}, {0, 7}, {3, 9}, {6, 9}});
        mirroredChain(s, {{-3, 9}, {-4, 7}, {-2, 7}}, true);
        s.chain({{0, 1}, {3, 4}, {0, 7}, {-3, 4}}, true);
        if (r.chance(60)) {  // the muzzle's line
            s.line({-3, 4}, {3, 4});
            s.dot({0, 4});
            if (r.chance(50)) {
                s.line({0, 4}, {0, 7});
            }
        }
        if (r.chance(50)) {  // cheeks
            s.line({-6, 3}, {-3, 4});
            s.line({6, 3}, {3, 4});
        }
        return picture(s, "bear face");
    });
}

// A pumpkin lantern: a wide ribbed body, triangle eyes and a nose, a toothy grin, a stalk.
Design pumpkin(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-4, 0}, {4, 0}, {7, 3}, {7, 9}, {4, 12}, {-4, 12}, {-7, 9}, {-7, 3}}, true);
        // Ribs from the stalk down to the grin.
        s.chain({{-2, 12}, {-2, 14}, {2, 14}, {2, 12}});
        s.line({-2, 12}, {-2, 5});
        s.line({2, 12}, {2, 5});
        // Eyes: triangles pointing out from the ribs.
        mirroredChain(s, {{-2, 10}, {-5, 9}, {-4, 7}}, true);
        if (r.chance(60)) {  // a nose between the ribs
            s.chain({{-2, 7}, {0, 9}, {2, 7}});
        }
        // The grin, from cheek to cheek, with teeth.
        int teeth = r.between(0, 1);
        if (teeth == 0) {
            s.chain({{-5, 5}, {-2, 5}, {0, 3}, {2, 5}, {5, 5}, {2, 2}, {-2, 2}}, true);
        } else {
            s.chain({{-5, 5}, {-2, 5}, {2, 5}, {5, 5}, {2, 2}, {-2, 2}}, true);
            s.line({0, 5}, {0, 2});
            s.dot({0, 2});
        }
        return picture(s, "pumpkin lantern");
    });
}

// A clown: a round face under a cone hat with a pompom, or over a ruff, eyes hanging from a
// brow, a big round nose and a wide mouth hanging from it.
Design clown(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-3, 0}, {3, 0}, {6, 3}, {6, 9}, {3, 12}, {0, 18}, {-3, 12}, {-6, 9}, {-6, 3}},
                true);
        if (r.chance(50)) {
            s.chain({{0, 18}, {-1, 20}, {0, 22}, {1, 20}}, true);  // a pompom
        } else {
            mirroredChain(s, {{-3, 0}, {-5, -2}, {-2, -2}}, true);  // a ruff
        }
        if (r.chance(30)) {  // the hat's brim
            s.line({-3, 12}, {3, 12});
        }
        s.line({-6, 9}, {6, 9});
        mirroredChain(s, {{-3, 9}, {-4, 7}, {-2, 7}}, true);
        s.chain({{0, 5}, {2, 7}, {0, 9}, {-2, 7}}, true);
        s.chain({{0, 5}, {-3, 4}, {-3, 2}, {3, 2}, {3, 4}}, true);
        if (r.chance(40)) {
            s.line({0, 5}, {0, 2});
        }
        return picture(s, "clown face");
    });
}

// A king: a long face with a beard, under a crown of three points with a brim.
Design king(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        // The head and the crown in one outline, the beard to a point.
        s.chain({{0, 0},
                 {3, 2},
                 {5, 6},
                 {5, 18},
                 {3, 15},
                 {0, 19},
                 {-3, 15},
                 {-5, 18},
                 {-5, 6},
                 {-3, 2}},
                true);
        s.line({-5, 14}, {5, 14});  // the brim
        if (r.chance(50)) {
            s.line({-5, 12}, {5, 12});
        }
        // The brow with the eyes hanging from it, the nose, the moustache over the beard.
        s.line({-5, 10}, {5, 10});
        mirroredChain(s, {{-2, 10}, {-3, 8}, {-1, 8}}, true);
        s.chain({{0, 10}, {0, 6}});
        s.chain({{-5, 6}, {-2, 4}, {0, 6}, {2, 4}, {5, 6}});
        if (r.chance(50)) {
            s.line({0, 14}, {0, 19});
        }
        return picture(s, "bearded king");
    });
}

// An astronaut: a helmet with a visor split into panes, an antenna and a collar.
Design astronaut(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{-4, 2}, {4, 2}, {7, 5}, {7, 12}, {4, 16}, {-4, 16}, {-7, 12}, {-7, 5}}, true);
        // The visor and its panes.
        s.chain({{-5, 6}, {5, 6}, {5, 11}, {3, 13}, {-3, 13}, {-5, 11}}, true);
        int panes = r.between(0, 2);
        if (panes >= 1) {
            s.line({0, 6}, {0, 13});
        }
        if (panes == 2) {
            s.line({-5, 9}, {5, 9});
            s.dot({0, 9});
        }
        // Bolts joining the visor to the shell.
        s.line({-7, 5}, {-5, 6});
        s.line({7, 5}, {5, 6});
        // The collar.
        box(s, -6, 0, 6, 2);
        if (r.chance(50)) {
            s.line({-2, 0}, {-2, 2});
            s.line({2, 0}, {2, 2});
        }
        // The antenna.
        s.chain({{-1, 16}, {0, 19}, {1, 16}});
        return picture(s, "astronaut helmet");
    });
}

// A fox: a face narrowing to the snout, tall pointed ears, eyes on the cheek line and a nose.
Design fox(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        s.chain({{0, 0}, {-2, 2}, {-7, 8}, {-7, 16}, {-3, 12}, {3, 12}, {7, 16}, {7, 8}, {2, 2}},
                true);
        if (r.chance(60)) {  // inside the ears
            mirroredChain(s, {{-3, 12}, {-5, 11}, {-7, 13}});
        }
        // The cheek line with the eyes on it.
        s.line({-7, 8}, {7, 8});
        mirroredChain(s, {{-2, 8}, {-3, 10}, {-4, 8}});
        // The nose at the tip of the snout, on a bridge from the eyes.
        s.chain({{-2, 2}, {0, 4}, {2, 2}});
        if (r.chance(60)) {
            s.line({0, 4}, {0, 8});
        }
        return picture(s, "fox head");
    });
}

// A smiling sun: a round face in a ring of pointed rays, eyes hanging from a brow, a smile.
Design sun(Random& random, int target) {
    return closestTo(target, random, 12, [](Random& r) {
        Sketch s;
        const std::vector<Point> face = {{-2, -5}, {2, -5}, {5, -2}, {5, 2},
                                         {2, 5},   {-2, 5}, {-5, 2}, {-5, -2}};
        const std::vector<Point> rays = {{0, -7}, {5, -5}, {7, 0},  {5, 5},
                                         {0, 7},  {-5, 5}, {-7, 0}, {-5, -5}};
        s.chain(face, true);
        for (std::size_t i = 0; i < face.size(); ++i) {
            s.chain({face[i], rays[i], face[(i + 1) % face.size()]});
        }
        s.line({-5, 2}, {5, 2});
        mirroredChain(s, {{-2, 2}, {-3, 0}, {-1, 0}}, true);
        s.line({-5, -2}, {5, -2});
        if (r.chance(60)) {  // the smile's lower lip
            s.chain({{-2, -2}, {0, -4}, {2, -2}});
        }
        if (r.chance(40)) {
            s.line({0, 2}, {0, -2});
        }
        return picture(s, "smiling sun");
    });
}

}  // namespace

void addFaceFamilies(std::vector<Family>& families) {
    families.push_back({"bear face", 26, 30, bear});
    families.push_back({"pumpkin lantern", 28, 38, pumpkin});
    families.push_back({"clown face", 30, 36, clown});
    families.push_back({"bearded king", 24, 32, king});
    families.push_back({"astronaut helmet", 22, 36, astronaut});
    families.push_back({"fox head", 20, 30, fox});
    families.push_back({"smiling sun", 32, 36, sun});
}

}  // namespace strokewise::levels
