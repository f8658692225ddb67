// The picture families of the late packs: each must give boards a finger can draw, at the sizes
// it claims, with traps in them, and draw the same figure from the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "levels/budget.h"
#include "levels/finger.h"
#include "levels/geometry.h"
#include "levels/measure.h"
#include "levels/shapes/families.h"
#include "levels/shapes/figure.h"
#include "levels/shapes/repair.h"
#include "levels/validate.h"

namespace strokewise::levels {
namespace {

// The families of the packs from letters and signs on, which every one of those packs' levels
// may come from.
const std::vector<Family>& latePackFamilies() {
    static const std::vector<Family> families = [] {
        std::vector<Family> all;
        addSignFamilies(all);
        addPlantFamilies(all);
        addFaceFamilies(all);
        addShowpieceFamilies(all);
        return all;
    }();
    return families;
}

// Those and the tools (tool_pictures_test.cpp holds the tools to their own rules).
const std::vector<Family>& pictureFamilies() {
    static const std::vector<Family> families = [] {
        std::vector<Family> all = latePackFamilies();
        addToolFamilies(all);
        return all;
    }();
    return families;
}

std::vector<std::string> familyNames() {
    std::vector<std::string> names;
    for (const Family& family : latePackFamilies()) {
        names.emplace_back(family.name);
    }
    return names;
}

const Family& family(const std::string& name) {
    const auto& all = latePackFamilies();
    return *std::find_if(all.begin(), all.end(), [&](const Family& f) { return f.name == name; });
}

// The steps the level designer takes with a drawing before it judges it: moved to the origin,
// mended to one stroke, straight-through dots merged. Empty when mending fails or the size
// strays further from the target than a late level may.
std::optional<Level> boardFrom(const Design& design, Random& random, int target) {
    Figure figure = normalized(design.figure);
    if (!mendParity(figure, random, design.mend)) {
        return std::nullopt;
    }
    mergeStraightDots(figure);
    if (std::abs(figure.linkCount() - target) > std::max(2, target / 3)) {
        return std::nullopt;
    }
    return toLevel(figure);
}

// Every rule a late level is held to, on the board as the puzzle screen lays it out.
std::vector<Fault> faultsOf(const Level& level) {
    std::vector<Fault> faults = checkFigure(level, 1);
    if (!faults.empty()) {
        return faults;
    }
    for (auto check : {checkPath, checkLevelLayout, checkFinger, checkCentring}) {
        std::vector<Fault> more = check(level, 1);
        faults.insert(faults.end(), more.begin(), more.end());
    }
    return faults;
}

class PictureFamily : public ::testing::TestWithParam<std::string> {};

TEST_P(PictureFamily, GivesFingerBoardsWithTrapsAtTheSizesItClaims) {
    const Family& f = family(GetParam());
    ASSERT_LT(f.minLinks, f.maxLinks);
    // The fewest traps a level of the letters pack, the earliest of these themes, may have.
    constexpr double kTrapFloor = 1.8;
    double mostTraps = 0;
    for (int target : {f.minLinks, (f.minLinks + f.maxLinks) / 2, f.maxLinks}) {
        bool found = false;
        for (std::uint64_t seed = 1; seed <= 60 && !(found && mostTraps >= kTrapFloor); ++seed) {
            Random random(seed * 1000 + static_cast<std::uint64_t>(target));
            Design design = f.make(random, target);
            std::optional<Level> level = boardFrom(design, random, target);
            if (!level || !faultsOf(*level).empty()) {
                continue;
            }
            found = true;
            Budget budget(kStepsPerLevel);
            mostTraps = std::max(mostTraps, measureDifficulty(*level, budget).deadEnds);
        }
        EXPECT_TRUE(found) << f.name << " gives no board a finger can draw near " << target
                           << " bars";
    }
    EXPECT_GE(mostTraps, kTrapFloor) << f.name << " never sets a trap";
}

TEST_P(PictureFamily, DrawsTheSameFigureFromTheSameSeed) {
    const Family& f = family(GetParam());
    for (int target : {f.minLinks, f.maxLinks}) {
        Random first(7), second(7);
        Design a = f.make(first, target);
        Design b = f.make(second, target);
        EXPECT_EQ(a.figure.points, b.figure.points) << f.name;
        EXPECT_EQ(a.figure.links, b.figure.links) << f.name;
        EXPECT_EQ(a.title, b.title) << f.name;
    }
}

INSTANTIATE_TEST_SUITE_P(LatePacks, PictureFamily, ::testing::ValuesIn(familyNames()),
                         [](const ::testing::TestParamInfo<std::string>& family) {
                             std::string name = family.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// The level designer finds families by name, so no name may be taken twice.
TEST(PictureFamilies, AreReachableByTheirOwnNames) {
    std::set<std::string> names;
    for (const Family& f : packFamilies()) {
        EXPECT_TRUE(names.insert(std::string(f.name)).second) << f.name << " is taken twice";
    }
    for (const Family& f : pictureFamilies()) {
        const Family* found = familyNamed(f.name);
        ASSERT_NE(found, nullptr) << f.name;
        EXPECT_EQ(found->kind, "picture") << f.name;
    }
}

// The titles a family draws, over a run of seeds at a size it claims.
std::set<std::string> titlesOf(const Family& f, int draws) {
    std::set<std::string> titles;
    for (int seed = 1; seed <= draws; ++seed) {
        Random random(static_cast<std::uint64_t>(seed));
        Design design = f.make(random, (f.minLinks + f.maxLinks) / 2);
        titles.insert(std::string(design.title.empty() ? f.name : design.title));
    }
    return titles;
}

// The packs show a family's own picture up to three times a pack, and any other title once in
// the game; a single picture titled with its family's name, drawn under that title by no other
// family, is counted as the designer means. A family of several pictures (letters) names each
// one as no family is named, so each comes once.
TEST(PictureFamilies, TitleWhatTheyDrawWithoutTakingAnotherFamilysTitle) {
    std::set<std::string> ours;
    for (const Family& f : pictureFamilies()) {
        ours.emplace(f.name);
    }
    std::set<std::string> others;
    for (const Family& f : packFamilies()) {
        if (ours.count(std::string(f.name)) == 0) {
            std::set<std::string> titles = titlesOf(f, 40);
            others.insert(titles.begin(), titles.end());
        }
    }
    for (const Family& f : pictureFamilies()) {
        std::set<std::string> titles = titlesOf(f, 20);
        if (titles == std::set<std::string>{std::string(f.name)}) {
            EXPECT_EQ(others.count(std::string(f.name)), 0u)
                << f.name << " is also drawn by another family";
            continue;
        }
        EXPECT_GT(titles.size(), 1u) << f.name << " draws one picture under another name";
        for (const std::string& title : titles) {
            EXPECT_EQ(familyNamed(title), nullptr)
                << f.name << " draws " << title << ", the name of a family";
        }
    }
}

}  // namespace
}  // namespace strokewise::levels
