#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "levels/level_file.h"
#include "levels/measure.h"
#include "levels/shapes/figure.h"
#include "levels/shapes/generate.h"
#include "levels/shapes/repair.h"
#include "levels/similarity.h"
#include "levels/validate.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

// A short game keeps the test quick; every level goes through the same design steps.
constexpr int kShortGame = 30;
// Seed 99's short game with its first two levels kept has levels to design again (level 6 sits
// off the middle).
constexpr int kKept = 2;

std::string generatedText(std::uint64_t seed) {
    std::vector<Level> levels;
    for (const GeneratedLevel& level : generateLevels(seed, kShortGame)) {
        levels.push_back(level.level);
    }
    return formatLevels(levels);
}

TEST(Generate, SameSeedSameBytesOtherSeedOtherLevels) {
    std::string first = generatedText(2601);
    EXPECT_EQ(first, generatedText(2601));
    EXPECT_NE(first, generatedText(2602));
}

TEST(Generate, EveryLevelPassesEveryRuleAndIsUnlikeTheOthers) {
    auto levels = generateLevels(99, kShortGame);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(kShortGame));
    std::set<std::string> shapes;
    std::set<std::string> structures;
    int number = 0;
    for (const GeneratedLevel& generated : levels) {
        const Level& level = generated.level;
        ++number;
        EXPECT_TRUE(checkFigure(level, number).empty()) << "level " << number;
        EXPECT_TRUE(checkPath(level, number).empty()) << "level " << number;
        EXPECT_TRUE(checkLevelLayout(level, number).empty()) << "level " << number;
        EXPECT_TRUE(shapes.insert(shapeKey(level)).second) << "level " << number << " repeats";
        EXPECT_TRUE(structures.insert(structureKey(level)).second)
            << "level " << number << " repeats";
        for (const Node& node : level.nodes) {
            EXPECT_GE(node.x, 0);
            EXPECT_GE(node.y, 0);
            EXPECT_LE(node.x, 40);
            EXPECT_LE(node.y, 40);
        }
    }
    EXPECT_EQ(levels.front().level.links.size(), 3u);
    // The file the tool writes validates as a whole too.
    FlatFile file = testing::parsed(generatedText(99));
    ValidateOptions options;
    options.minLevels = kShortGame;
    options.checkLayout = true;
    // A game this short is all kept levels, designed by the first pass alone.
    options.keptLevels = kKeptLevels;
    EXPECT_TRUE(validateFile(file, options).empty());
}

// After the kept levels, every level is designed for its pack: the kept ones stay exactly as the
// first pass alone makes them, and the others pass the finger's rules and look like none of
// their neighbours.
TEST(Generate, AfterTheKeptLevelsEveryLevelIsDesignedForAFinger) {
    const auto firstPass = generateLevels(99, kShortGame, kShortGame);
    const auto packed = generateLevels(99, kShortGame, kKept);
    ASSERT_EQ(firstPass.size(), static_cast<std::size_t>(kShortGame));
    ASSERT_EQ(packed.size(), firstPass.size());
    auto fileOf = [](const std::vector<GeneratedLevel>& levels) {
        std::vector<Level> plain;
        for (const GeneratedLevel& level : levels) {
            plain.push_back(level.level);
        }
        return testing::parsed(formatLevels(plain));
    };
    ValidateOptions options;
    options.minLevels = kShortGame;
    options.checkLayout = true;
    options.checkFinger = true;
    options.keptLevels = kKept;
    // The first pass alone breaks the newer rules after the kept levels: there is work to do.
    EXPECT_FALSE(validateFile(fileOf(firstPass), options).empty());
    for (const Fault& fault : validateFile(fileOf(packed), options)) {
        ADD_FAILURE() << describe(fault);
    }
    int changed = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const bool same = formatLevel(packed[i].level) == formatLevel(firstPass[i].level);
        if (i < static_cast<std::size_t>(kKept)) {
            EXPECT_TRUE(same) << "kept level " << i + 1 << " changed";
        }
        changed += !same;
        EXPECT_FALSE(packed[i].name.empty()) << "level " << i + 1;
    }
    EXPECT_GT(changed, kShortGame / 2);
}

// Designing only the first levels gives those levels exactly as the whole game has them, so a
// pack can be tried on its own.
TEST(Generate, TheFirstLevelsAloneAreTheWholeGamesFirstLevels) {
    const auto whole = generateLevels(99, kShortGame, kKept);
    const auto first = generateLevels(99, kShortGame, kKept, 12);
    ASSERT_EQ(first.size(), 12u);
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(formatLevel(first[i].level), formatLevel(whole[i].level)) << "level " << i + 1;
        EXPECT_EQ(first[i].name, whole[i].name) << "level " << i + 1;
    }
}

// Each pack's levels have at least its floor of traps, and the floors rise from pack to pack.
TEST(Generate, PackLevelsHaveTheirPacksTraps) {
    const auto levels = generateLevels(99, kShortGame, kKept);
    for (std::size_t i = kKept; i < levels.size(); ++i) {
        Budget budget;
        EXPECT_GE(measureDifficulty(levels[i].level, budget).deadEnds,
                  packTrapFloor(static_cast<int>(i), kShortGame))
            << "level " << i + 1;
    }
    for (int pack = 3; pack < 11; ++pack) {
        EXPECT_GT(packTrapFloor(pack * 25, 260), packTrapFloor((pack - 1) * 25, 260)) << pack;
    }
    // A pack's last level is its showpiece, harder than the rest.
    EXPECT_GT(packTrapFloor(99, 260), packTrapFloor(98, 260));
    EXPECT_GT(packTrapFloor(259, 260), packTrapFloor(258, 260));
}

TEST(Generate, TargetSizesRiseFromThreeToAboutForty) {
    EXPECT_EQ(targetLinks(0, 260), 3);
    EXPECT_LE(targetLinks(1, 260), 4);
    EXPECT_GE(targetLinks(259, 260), 38);
    EXPECT_LE(targetLinks(259, 260), 42);
    // Within each run of ten the size may dip, but the runs themselves climb.
    for (int band = 10; band + 10 < 260; band += 10) {
        EXPECT_LT(targetLinks(band, 260), targetLinks(band + 10, 260) + 1) << band;
        EXPECT_LE(targetLinks(band, 260), targetLinks(band + 9, 260)) << band;
    }
}

TEST(Sketch, SplitsLinesAtDotsAndDrawsSharedLinesOnce) {
    Sketch sketch;
    sketch.line({0, 0}, {4, 0});
    sketch.line({2, 0}, {2, 2});  // its foot lies on the first line
    sketch.line({4, 0}, {0, 0});  // the first line again, the other way
    sketch.dot({9, 9});           // on no line: dropped
    Figure figure = sketch.finish();
    EXPECT_EQ(figure.nodeCount(), 4);
    EXPECT_EQ(figure.linkCount(), 3);
    EXPECT_TRUE(figure.connected());
}

TEST(Shapes, MergingStraightDotsJoinsBarsAndKeepsCorners) {
    // A square whose bottom has a dot in the middle, and a bent top.
    Sketch sketch;
    sketch.chain({{0, 0}, {2, 0}, {4, 0}, {4, 4}, {2, 5}, {0, 4}}, true);
    Figure figure = sketch.finish();
    ASSERT_EQ(figure.linkCount(), 6);
    mergeStraightDots(figure);
    EXPECT_EQ(figure.linkCount(), 5);
    EXPECT_EQ(figure.nodeCount(), 5);
    EXPECT_TRUE(figure.connected());
}

TEST(Shapes, MendingLeavesAtMostTwoOddDotsInOnePiece) {
    // A 3 x 3 grid of cells: its eight border dots between corners are odd.
    Sketch sketch;
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            sketch.chain({{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}}, true);
        }
    }
    Figure grid = sketch.finish();
    ASSERT_EQ(grid.oddCount(), 8);
    for (Mend mend : {Mend::Either, Mend::PreferRemoving, Mend::PreferAdding, Mend::RemovingOnly}) {
        Figure mended = grid;
        Random random(5);
        ASSERT_TRUE(mendParity(mended, random, mend));
        EXPECT_LE(mended.oddCount(), 2);
        EXPECT_TRUE(mended.connected());
        if (mend == Mend::RemovingOnly) {
            EXPECT_LT(mended.linkCount(), grid.linkCount());
        }
    }
}

TEST(Shapes, OpeningAndClosingChangeOneBar) {
    // A triangle cut into four: corners of degree 2, midpoints of degree 4.
    Sketch sketch;
    sketch.chain({{0, 0}, {4, 0}, {2, 4}}, true);
    sketch.chain({{2, 0}, {3, 2}, {1, 2}}, true);
    Figure figure = sketch.finish();
    ASSERT_EQ(figure.oddCount(), 0);
    Random random(1);
    ASSERT_TRUE(setOpen(figure, random, true));
    EXPECT_EQ(figure.oddCount(), 2);
    EXPECT_TRUE(figure.connected());
    // No dot is left hanging on a single bar.
    for (int degree : figure.degrees()) {
        EXPECT_GE(degree, 2);
    }
    ASSERT_TRUE(setOpen(figure, random, false));
    EXPECT_EQ(figure.oddCount(), 0);
}

TEST(Shapes, ToLevelNumbersFromTheTopAndSolves) {
    Sketch sketch;
    sketch.chain({{0, 0}, {2, 0}, {1, 2}}, true);
    auto level = toLevel(sketch.finish());
    ASSERT_TRUE(level.has_value());
    EXPECT_EQ(formatLevel(*level), "[[[1,1,2],[2,0,0],[3,2,0]],[[1,2],[1,3],[2,3]],[1,2,3,1]]");
}

}  // namespace
}  // namespace strokewise::levels
