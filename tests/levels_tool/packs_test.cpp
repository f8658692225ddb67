// The pack names file and the difficulty the packs climb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "levels/packs.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

// Names go into the JSON unescaped, so a pack passed here must not have a quote or a backslash in
// its name.
std::string packText(const std::vector<Pack>& packs) {
    std::string text = "{\"packs\": [";
    for (std::size_t i = 0; i < packs.size(); ++i) {
        // The comma is written before each pack but the first, since JSON allows none after the
        // last.
        text += (i ? "," : "") + std::string("{\"name\": \"") + packs[i].name +
                "\", \"first\": " + std::to_string(packs[i].first) +
                ", \"last\": " + std::to_string(packs[i].last) + "}";
    }
    return text + "]}";
}

// Eleven packs of 25 over 260 levels, the last of 10.
std::vector<Pack> shippedShape() {
    std::vector<Pack> packs;
    for (int i = 0; i < 11; ++i) {
        // Pack i runs from 25 * i + 1 to 25 * i + 25: i = 3 gives 76 to 100. For i = 10 the end
        // would be 275, so std::min cuts it to 260.
        packs.push_back({"Pack " + std::to_string(i + 1), 25 * i + 1, std::min(25 * i + 25, 260)});
    }
    return packs;
}

TEST(Packs, TheShippedFileHasElevenPacksThatCoverTheGame) {
    std::vector<Fault> faults;
    const auto packs =
        readPackFile(std::string(STROKEWISE_SOURCE_DIR) + "/assets/packs.json", faults);
    // Stops the test here on a failed read, because the lines below dereference packs.
    ASSERT_TRUE(packs.has_value()) << (faults.empty() ? "" : faults[0].message);
    EXPECT_EQ(packs->size(), 11u);
    EXPECT_TRUE(checkPacks(*packs, 260).empty());
    // packOf takes a level number counted from 1 and gives a pack index counted from 0, so level
    // 26, the first of the second pack, gives 1.
    EXPECT_EQ(packOf(*packs, 1), 0u);
    EXPECT_EQ(packOf(*packs, 26), 1u);
    EXPECT_EQ(packOf(*packs, 260), 10u);
    EXPECT_FALSE(packOf(*packs, 261).has_value());
}

TEST(Packs, BadFilesAreRefusedWithAReason) {
    // The name that is a number also comes without first and last, yet even that text must give
    // exactly one fault.
    for (const char* text : {"", "[]", "{\"packs\": 3}", "{\"packs\": [{\"name\": 1}]}",
                             "{\"packs\": [{\"name\": \"A\", \"first\": 1.5, \"last\": 25}]}",
                             "{\"packs\": [{\"name\": \"A\", \"first\": 25, \"last\": 1}]}",
                             "{\"packs\": [{\"name\": \"A\", \"first\": 0, \"last\": 25}]}"}) {
        std::vector<Fault> faults;
        EXPECT_FALSE(parsePacks(text, faults).has_value()) << text;
        ASSERT_EQ(faults.size(), 1u) << text;
        EXPECT_EQ(faults[0].rule, Rule::PackFile);
    }
    std::vector<Fault> faults;
    const auto packs = parsePacks(packText(shippedShape()), faults);
    ASSERT_TRUE(packs.has_value());
    EXPECT_EQ((*packs)[10].name, "Pack 11");
    EXPECT_EQ((*packs)[10].last, 260);
}

struct PackCase {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(std::vector<Pack>&);
    const char* says;  // part of the one fault's message; empty for none
};

class PackRules : public ::testing::TestWithParam<PackCase> {};

// Each case starts from packs that pass and makes one change, so a fault can be traced to that
// change.
TEST_P(PackRules, CoverEveryLevelIn25s) {
    std::vector<Pack> packs = shippedShape();
    GetParam().change(packs);
    const std::vector<Fault> faults = checkPacks(packs, 260);
    if (std::string(GetParam().says).empty()) {
        EXPECT_TRUE(faults.empty()) << faults.front().message;
        return;
    }
    // Only the first fault is compared, so the order in which checkPacks reports matters. Moving
    // the fourth pack's start to 77 also leaves it 24 levels, but the wrong start must be named
    // first.
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].message.find(GetParam().says), std::string::npos) << faults[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PackRules,
    ::testing::Values(
        PackCase{"as shipped", [](std::vector<Pack>&) {}, ""},
        PackCase{"a gap", [](std::vector<Pack>& p) { p[3].first = 77; }, "starts at level 77"},
        PackCase{"a pack of 24",
                 [](std::vector<Pack>& p) {
                     // The fourth pack becomes 76 to 99, which is 24 levels. The fifth starts at
                     // 100 so that no gap opens, and grows to 26, but the fourth must be reported
                     // first.
                     p[3].last = 99;
                     p[4].first = 100;
                 },
                 "holds 24 levels"},
        PackCase{"a last pack of 26", [](std::vector<Pack>& p) { p[10].last = 276; },
                 "holds 26 levels; a pack holds 25 at most"},
        PackCase{"a last pack past the file", [](std::vector<Pack>& p) { p[10].last = 261; },
                 "end at level 261"},
        PackCase{"a short last pack", [](std::vector<Pack>& p) { p[10].last = 259; },
                 "end at level 259"},
        PackCase{"a pack missing", [](std::vector<Pack>& p) { p.pop_back(); }, "end at level 250"},
        PackCase{"a long name", [](std::vector<Pack>& p) { p[2].name = "Boats, Trains and Cars"; },
                 "1 to 18 characters"},
        PackCase{"no name", [](std::vector<Pack>& p) { p[2].name.clear(); }, "1 to 18 characters"},
        PackCase{"a name twice", [](std::vector<Pack>& p) { p[5].name = p[4].name; },
                 "name of an earlier pack"}),
    [](const auto& param) { return testing::caseName(param.param.what); });

// Level and rule must match in the same fault; other faults in the list are ignored, so a test can
// look for one among several.
bool has(const std::vector<Fault>& faults, int level, Rule rule) {
    for (const Fault& fault : faults) {
        if (fault.level == level && fault.rule == rule) {
            return true;
        }
    }
    return false;
}

TEST(Climb, EachPackHarderThanTheLastAndNoLevelFarBelowItsPack) {
    const std::vector<Pack> packs = shippedShape();
    // Traps rising by pack: 0.5 in the first, 1.5 in the second, and so on.
    std::vector<double> traps(260);
    for (int i = 0; i < 260; ++i) {
        // Integer division keeps the value level within a pack: indexes 0 to 24 give 0.5, 25 to 49
        // give 1.5, and the last pack gets 10.5. Index i holds level i + 1.
        traps[static_cast<std::size_t>(i)] = 0.5 + i / 25;
    }
    EXPECT_TRUE(checkClimb(packs, traps, 60).empty());

    // The fifth pack (levels 101-125) drops to the fourth's level.
    std::vector<double> flat = traps;
    // Indexes 100 to 124 are levels 101 to 125. Their 4.5 becomes 3.5, equal to the fourth pack,
    // and a tie already counts as not harder. The fault is expected on the pack's first level.
    for (int i = 100; i < 125; ++i) {
        flat[static_cast<std::size_t>(i)] = 3.5;
    }
    EXPECT_TRUE(has(checkClimb(packs, flat, 60), 101, Rule::PackNotHarder));

    // After level 120 a level without a trap; before it, none is needed.
    std::vector<double> trapless = traps;
    // The value need not be zero to count as having no trap: 0.8 is already too low.
    trapless[120] = 0.8;  // level 121
    trapless[5] = 0;      // level 6, kept
    auto faults = checkClimb(packs, trapless, 60);
    EXPECT_TRUE(has(faults, 121, Rule::NoTrap));
    EXPECT_FALSE(has(faults, 6, Rule::NoTrap));
    EXPECT_FALSE(has(faults, 6, Rule::BelowPackMedian));  // kept as shipped

    // Under half the pack's median (6.5 in the seventh pack, 151-175).
    std::vector<double> dip = traps;
    // Half of 6.5 is 3.25, so 3.2 falls under it and 3.3 does not. The other 23 levels of the pack
    // stay at 6.5, so these two changes leave the median where it was.
    dip[160] = 3.2;  // level 161
    dip[161] = 3.3;  // level 162: not under half
    faults = checkClimb(packs, dip, 60);
    EXPECT_TRUE(has(faults, 161, Rule::BelowPackMedian));
    EXPECT_FALSE(has(faults, 162, Rule::BelowPackMedian));
}

}  // namespace
}  // namespace strokewise::levels
