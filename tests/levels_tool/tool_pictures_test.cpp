// The tool pictures are drawn to be one stroke as they are: no bar is ever added or left out to
// mend them, so what a player sees is what the drawing meant. They keep to squares a finger's gap
// across, and a key is the same on the left as on the right.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "levels/geometry.h"
#include "levels/shapes/families.h"
#include "levels/shapes/figure.h"
#include "levels/shapes/repair.h"

namespace strokewise::levels {
namespace {

const std::vector<Family>& toolFamilies() {
    static const std::vector<Family> families = [] {
        std::vector<Family> all;
        addToolFamilies(all);
        return all;
    }();
    return families;
}

using Spot = std::pair<int, int>;

// Every bar as the pair of its ends' positions, smaller first, so two drawings compare as
// pictures whatever order their dots are in.
std::set<std::pair<Spot, Spot>> barsOf(const Figure& figure) {
    std::set<std::pair<Spot, Spot>> bars;
    for (auto [a, b] : figure.links) {
        const Point p = figure.points[static_cast<std::size_t>(a)];
        const Point q = figure.points[static_cast<std::size_t>(b)];
        bars.insert(std::minmax(Spot{p.x, p.y}, Spot{q.x, q.y}));
    }
    return bars;
}

TEST(ToolPictures, AreOneStrokeAsDrawnOnSevenByTenSquares) {
    ASSERT_FALSE(toolFamilies().empty());
    for (const Family& family : toolFamilies()) {
        std::set<std::size_t> sizes;
        for (int target = family.minLinks; target <= family.maxLinks; target += 4) {
            for (std::uint64_t seed = 1; seed <= 12; ++seed) {
                Random random(seed * 131 + static_cast<std::uint64_t>(target));
                const Design design = family.make(random, target);
                const Figure& figure = design.figure;
                SCOPED_TRACE(std::string(family.name) + " seed " + std::to_string(seed) +
                             " target " + std::to_string(target));
                EXPECT_EQ(design.mend, Mend::Never) << "a tool picture is never mended";
                EXPECT_TRUE(figure.connected());
                EXPECT_LE(figure.oddCount(), 2);
                EXPECT_FALSE(hasNarrowAngle(figure));
                const Bounds bounds = boundsOf(figure.points);
                EXPECT_LE(bounds.maxX - bounds.minX, 7);
                EXPECT_LE(bounds.maxY - bounds.minY, 10);
                // Mending leaves it as it is: already one stroke, nothing to change.
                Figure mended = figure;
                Random mender(seed);
                ASSERT_TRUE(mendParity(mended, mender, design.mend));
                EXPECT_EQ(barsOf(mended), barsOf(figure));
                EXPECT_TRUE(toLevel(normalized(figure)).has_value());
                sizes.insert(figure.links.size());
            }
        }
        // The details it chooses follow the size it is asked for.
        EXPECT_GT(sizes.size(), 1u) << family.name << " always draws the same number of bars";
    }
}

TEST(ToolPictures, DrawTheSameFigureFromTheSameSeed) {
    for (const Family& family : toolFamilies()) {
        for (int target : {family.minLinks, family.maxLinks}) {
            Random first(7), second(7);
            const Design a = family.make(first, target);
            const Design b = family.make(second, target);
            EXPECT_EQ(a.figure.points, b.figure.points) << family.name;
            EXPECT_EQ(a.figure.links, b.figure.links) << family.name;
        }
    }
}

TEST(ToolPictures, KeysAreTheSameLeftAndRight) {
    const Family* key = familyNamed("key");
    ASSERT_NE(key, nullptr);
    for (int target : {key->minLinks, (key->minLinks + key->maxLinks) / 2, key->maxLinks}) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            Random random(seed);
            const Design design = key->make(random, target);
            EXPECT_EQ(barsOf(normalized(mirroredAcross(design.figure))),
                      barsOf(normalized(design.figure)))
                << "seed " << seed << " target " << target;
        }
    }
}

}  // namespace
}  // namespace strokewise::levels
