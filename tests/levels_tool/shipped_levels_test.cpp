// The level file the game ships: every rule, the size of the game and its difficulty curve.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "levels/catalogue.h"
#include "levels/level_file.h"
#include "levels/packs.h"
#include "levels/shapes/generate.h"
#include "levels/similarity.h"
#include "levels/validate.h"
#include "test_support.h"

namespace strokewise::levels {
namespace {

// Loads the shipped file afresh for each test, once as parsed JSON for the validator and once as
// decoded levels for the tests that count bars or compare figures. Level numbers start at 1, so
// levels_[i] is level i + 1 in every message here.
class ShippedLevels : public ::testing::Test {
  protected:
    // A fatal assertion in SetUp keeps the test body from running, so a file that can't be read or
    // decoded fails here and no test works on half a list.
    void SetUp() override {
        std::string path = std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json";
        ReadResult read = readLevelFile(path);
        // The streamed message is evaluated only when the assertion fails, which is exactly when
        // the variant holds a ReadFailure; on success std::get<ReadFailure> would throw.
        ASSERT_TRUE(std::holds_alternative<FlatFile>(read)) << std::get<ReadFailure>(read).message;
        file_ = std::get<FlatFile>(read);
        for (std::size_t i = 0; i < file_.levels.size(); ++i) {
            std::vector<Fault> faults;
            // The faults gathered here are dropped: all that matters is that the figure decodes.
            // PassEveryRuleIncludingLayout reports what is wrong in words.
            auto level = readFigure(file_.levels[i], static_cast<int>(i) + 1, faults);
            ASSERT_TRUE(level.has_value()) << "level " << i + 1;
            levels_.push_back(*level);
        }
    }

    // Counts the dots where an odd number of bars meet. Slot 0 stays at zero, and so even, because
    // dots are numbered from 1; link ends must lie within 1 to the number of nodes or the index
    // runs past the vector. A square with a roof has degrees 2, 3, 3, 2, 2 and gives 2.
    static int oddNodes(const Level& level) {
        std::vector<int> degree(level.nodes.size() + 1, 0);
        for (const Link& link : level.links) {
            ++degree[static_cast<std::size_t>(link.a)];
            ++degree[static_cast<std::size_t>(link.b)];
        }
        int odd = 0;
        for (int d : degree) {
            odd += d % 2;
        }
        return odd;
    }

    // Takes zero-based indices with the end left out, so meanLinks(0, 20) covers levels 1 to 20.
    // The range must not be empty, as the division has no guard, and must end within levels_.
    double meanLinks(std::size_t from, std::size_t to) const {
        double total = 0;
        for (std::size_t i = from; i < to; ++i) {
            total += static_cast<double>(levels_[i].links.size());
        }
        return total / static_cast<double>(to - from);
    }

    FlatFile file_;
    std::vector<Level> levels_;
};

TEST_F(ShippedLevels, PassEveryRuleIncludingLayout) {
    ValidateOptions options;
    options.checkLayout = true;
    options.checkFinger = true;
    // Some findings on levels up to this number are notes instead of faults, so the list below can
    // be empty although a kept level has a note.
    options.keptLevels = kKeptLevels;
    std::vector<Fault> faults = validateFile(file_, options);
    std::string listed;
    for (const Fault& fault : faults) {
        listed += describe(fault) + "\n";
    }
    EXPECT_TRUE(faults.empty()) << listed;
    EXPECT_EQ(file_.levels.size(), kTotalLevels);
}

// Players have stars and scores on the first levels, stored by level index: those levels stay byte
// for byte as they shipped, whatever the generator learns. The digest is of their lines in the
// file (FNV-1a, each line without its comma and with a newline), taken when they shipped.
TEST_F(ShippedLevels, TheKeptLevelsAreExactlyAsTheyShipped) {
    // Works on the raw text and not on file_, since spacing or number style could change without
    // changing the parsed values. It relies on the layout of one level to a line after a lone "[".
    std::istringstream text(
        testing::readAll(std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json"));
    std::string line;
    ASSERT_TRUE(std::getline(text, line));
    ASSERT_EQ(line, "[");
    std::uint64_t digest = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < kKeptLevels; ++i) {
        ASSERT_TRUE(std::getline(text, line)) << "level " << i + 1;
        // A level's comma depends on whether another follows it, so it is left out of the digest
        // and adding levels after the kept ones changes nothing.
        if (!line.empty() && line.back() == ',') {
            line.pop_back();
        }
        // Bytes are taken as unsigned: a negative char would be sign-extended and alter the high
        // bits of the digest. FNV-1a needs the XOR before the multiplication, which wraps at 64
        // bits by design.
        for (unsigned char c : line + "\n") {
            digest = (digest ^ c) * 0x100000001b3ULL;
        }
    }
    EXPECT_EQ(digest, 0x9106b7db5376b167ULL)
        << "one of the first " << kKeptLevels << " levels changed; players' progress is on them";
}

TEST_F(ShippedLevels, StartGentleAndGrowHarder) {
    // Has to be fatal and come first, because the ranges passed to meanLinks are indices into
    // levels_ worked out from kTotalLevels.
    ASSERT_EQ(levels_.size(), kTotalLevels);
    EXPECT_LE(levels_.front().links.size(), 4u);
    EXPECT_GE(meanLinks(kTotalLevels - 20, kTotalLevels), 25.0);
    // Means over twenty levels let single levels go up and down while the trend still has to rise,
    // here from levels 1-20 to 121-140 and then to 241-260.
    EXPECT_LT(meanLinks(0, 20), meanLinks(120, 140));
    EXPECT_LT(meanLinks(120, 140), meanLinks(240, 260));
    for (const Level& level : levels_) {
        EXPECT_LE(level.links.size(), 44u);
    }
}

TEST_F(ShippedLevels, ForcedStartsComeEarlyAndOften) {
    int open = 0;
    int openEarly = 0;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        // With two odd dots a single stroke has to start at one of them and end at the other; with
        // none it may start anywhere and closes on itself. More than two can't be drawn in one
        // stroke.
        int odd = oddNodes(levels_[i]);
        EXPECT_TRUE(odd == 0 || odd == 2) << "level " << i + 1;
        // The comparison adds 1 or 0. The early count takes indices 0 to 4, which are levels 1 to
        // 5.
        open += odd == 2;
        openEarly += odd == 2 && i < 5;
    }
    EXPECT_GE(openEarly, 1);
    EXPECT_GE(open, static_cast<int>(kTotalLevels) / 3);
}

TEST_F(ShippedLevels, NoTwoAlike) {
    std::set<std::string> shapes;
    std::set<std::string> structures;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        EXPECT_TRUE(shapes.insert(shapeKey(levels_[i])).second)
            << "level " << i + 1 << " draws the same picture as an earlier one";
        // Stricter than comparing graphs exactly: different graphs can share a structure key, as
        // the SameGraph test in validate_test.cpp shows, and such a pair would fail here too.
        EXPECT_TRUE(structures.insert(structureKey(levels_[i])).second)
            << "level " << i + 1 << " is the same puzzle as an earlier one";
    }
}

// Every designed level draws a picture of its own pack's theme, never a family borrowed from
// another pack, and says what it draws.
TEST_F(ShippedLevels, EveryDesignedLevelKeepsToItsPacksTheme) {
    std::string why;
    const auto names =
        readCatalogue(std::string(STROKEWISE_SOURCE_DIR) + "/docs/levels/names.json", why);
    ASSERT_TRUE(names.has_value()) << why;
    for (int number = static_cast<int>(kKeptLevels) + 1; number <= static_cast<int>(levels_.size());
         ++number) {
        auto entry = names->find(number);
        ASSERT_NE(entry, names->end()) << "level " << number;
        // Packs are counted from 0 and levels from 1, hence the subtraction: level kPackSize is
        // still in pack 0 and the next level opens pack 1.
        const auto theme = packThemeFamilies((number - 1) / static_cast<int>(kPackSize));
        EXPECT_NE(std::find(theme.begin(), theme.end(), entry->second.family), theme.end())
            << "level " << number << " (" << entry->second.name << ") is drawn by "
            << entry->second.family << ", outside its pack's theme";
        EXPECT_FALSE(entry->second.name.empty()) << "level " << number;
    }
}

// Each designed pack closes on its showpiece: no level of the pack has more bars.
TEST_F(ShippedLevels, EachDesignedPackClosesOnItsLargestPicture) {
    const std::size_t pack = kPackSize;
    for (std::size_t first = kKeptLevels / pack * pack + pack; first < levels_.size();
         first += pack) {
        // An inclusive index, so the loop below stops just before the showpiece. The minimum lets
        // a short final pack close on the last level of the file. A level with as many bars as the
        // showpiece passes.
        const std::size_t last = std::min(first + pack, levels_.size()) - 1;
        for (std::size_t i = first; i < last; ++i) {
            EXPECT_LE(levels_[i].links.size(), levels_[last].links.size())
                << "level " << i + 1 << " has more bars than its pack's showpiece, level "
                << last + 1;
        }
    }
}

// The tools pack shows many tools, none of them over and over.
TEST_F(ShippedLevels, TheToolsPackShowsNinePicturesOrMoreEachAtMostThreeTimes) {
    std::vector<Fault> faults;
    const auto packs =
        readPackFile(std::string(STROKEWISE_SOURCE_DIR) + "/assets/packs.json", faults);
    ASSERT_TRUE(packs.has_value());
    // Found by its exact name, so renaming the pack in packs.json fails the assertion below
    // instead of checking nothing.
    const auto tools = std::find_if(packs->begin(), packs->end(),
                                    [](const Pack& pack) { return pack.name == "Tools"; });
    ASSERT_NE(tools, packs->end());
    std::string why;
    const auto names =
        readCatalogue(std::string(STROKEWISE_SOURCE_DIR) + "/docs/levels/names.json", why);
    ASSERT_TRUE(names.has_value()) << why;
    std::map<std::string, int> shown;
    for (int number = tools->first; number <= tools->last; ++number) {
        auto entry = names->find(number);
        ASSERT_NE(entry, names->end()) << "level " << number;
        // Counted by the picture's name in the catalogue, not by its family, so the pack is judged
        // by the pictures it shows. A name met for the first time starts from zero.
        ++shown[entry->second.name];
    }
    EXPECT_GE(shown.size(), 9u);
    for (const auto& [name, times] : shown) {
        EXPECT_LE(times, 3) << name;
    }
}

TEST_F(ShippedLevels, CoordinatesStaySmall) {
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        for (const Node& node : levels_[i].nodes) {
            EXPECT_TRUE(node.x >= 0 && node.x <= 40 && node.y >= 0 && node.y <= 40)
                << "level " << i + 1 << " node " << node.index;
        }
    }
}

}  // namespace
}  // namespace strokewise::levels
