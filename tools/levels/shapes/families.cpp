/*
 * Builds the two lists of shape families, each once on first use, finds a family by name, and
 * picks the best of several random drawings. The wider list starts as a copy of the narrower one,
 * so a lookup by name covers both. Drawing functions held in the lists, such as those for houses
 * and faces, call back into closestTo, which ranks their attempts with demerit.
 */
#include "levels/shapes/families.h"

#include <cstdlib>

namespace strokewise::levels {

const std::vector<Family>& shapeFamilies() {
    static const std::vector<Family> families = [] {
        std::vector<Family> all;
        auto add = [&all](void (*addFamilies)(std::vector<Family>&), std::string_view kind) {
            std::size_t first = all.size();
            addFamilies(all);
            // Starts at the size from before the call, so groups added earlier keep their kind.
            for (std::size_t i = first; i < all.size(); ++i) {
                all[i].kind = kind;
            }
        };
        add(addPolygonFamilies, "figure");
        add(addLatticeFamilies, "lattice");
        add(addBuildingFamilies, "picture");
        add(addObjectFamilies, "picture");
        return all;
    }();
    return families;
}

const std::vector<Family>& packFamilies() {
    static const std::vector<Family> families = [] {
        std::vector<Family> all = shapeFamilies();
        std::size_t first = all.size();
        addThemeFamilies(all);
        addMosaicFamilies(all);
        addSignFamilies(all);
        addPlantFamilies(all);
        addFaceFamilies(all);
        addShowpieceFamilies(all);
        addToolFamilies(all);
        // The copied families keep the kinds they came with.
        for (std::size_t i = first; i < all.size(); ++i) {
            all[i].kind = "picture";
        }
        return all;
    }();
    return families;
}

// The first match wins if a name repeats. The pointer stays valid because the list is static and
// const.
const Family* familyNamed(std::string_view name) {
    for (const Family& family : packFamilies()) {
        if (family.name == name) {
            return &family;
        }
    }
    return nullptr;
}

std::vector<Point> ring(int n, double rx, double ry, double startTurns, Point centre) {
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        auto [c, s] = cosSinOfTurn(startTurns + static_cast<double>(i) / n);
        // With n = 4, both radii 5 and a start of 0.25, the points run (0, 5), (-5, 0), (0, -5),
        // (5, 0).
        points.push_back({centre.x + roundToInt(rx * c), centre.y + roundToInt(ry * s)});
    }
    return points;
}

namespace {

// Lower is better: near the wanted size, and already drawable in one stroke and clear on the
// canvas, so mending has little to do.
int demerit(const Design& design, int target) {
    const Figure& figure = design.figure;
    int score = std::abs(figure.linkCount() - target);
    // More than two odd dots rule out a single stroke. For a target of 20, a clear figure of 24
    // links with four odd dots scores 44 and loses to a clear one-stroke figure of 10 links, which
    // scores 10.
    if (figure.oddCount() > 2) {
        score += 40;
    }
    if (hasNarrowAngle(figure) || !layoutIsClear(figure.points, figure.links)) {
        score += 80;
    }
    return score;
}

}  // namespace

Design closestTo(int target, Random& random, int tries,
                 const std::function<Design(Random&)>& draw) {
    Design best = draw(random);
    int bestScore = demerit(best, target);
    // No early exit on a perfect score: the number of draws, and so the random numbers used,
    // doesn't depend on the scores.
    for (int i = 1; i < tries; ++i) {
        Design next = draw(random);
        int score = demerit(next, target);
        // On a tie the earlier design stays.
        if (score < bestScore) {
            best = std::move(next);
            bestScore = score;
        }
    }
    return best;
}

}  // namespace strokewise::levels
