// Values from outside the game are bounded: files read from outside, the script's numbers, the
// wall clock, outside text in log lines, and the one-pass reordering of many siblings.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/script.h"

namespace {

namespace fs = std::filesystem;

TEST(BoundedRead, OnlyRegularFilesWithinTheLimitAreRead) {
    const fs::path dir =
        fs::temp_directory_path() / ("strokewise-bounded-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "small.json") << "{\"a\": 1}";
    std::ofstream(dir / "big.json") << std::string(2000, ' ');
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool read;
        std::string why;
    };
    const Case cases[] = {
        {(dir / "small.json").string(), true, ""},
        {(dir / "big.json").string(), false, "larger than 1000 bytes"},
        {(dir / "pipe").string(), false, "not a regular file"},  // would wait for a writer
        {"/dev/zero", false, "not a regular file"},              // would never end
        {dir.string(), false, "not a regular file"},
        {(dir / "missing.json").string(), false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        const auto text = sw::Files::readBounded(c.path, 1000, why);
        EXPECT_EQ(text.has_value(), c.read);
        EXPECT_EQ(why, c.why);
    }
    fs::remove_all(dir);
}

TEST(ScriptNumbers, AreStrictDecimalWithCheckedRanges) {
    const std::pair<const char*, std::optional<long long>> integers[] = {
        {"12", 12},
        {"0", 0},
        {"-3", std::nullopt},
        {"+3", std::nullopt},
        {" 3", std::nullopt},
        {"3 ", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"2.0", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1000", 1000},
        {"1001", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, value] : integers) {
        EXPECT_EQ(sw::parseDecimalInteger(text, 0, 1000), value) << text;
    }
    EXPECT_EQ(sw::parseDecimalInteger("-5", -10, 10), -5);
    const std::pair<const char*, std::optional<double>> numbers[] = {
        {"1.5", 1.5},
        {"-2", -2.0},
        {"+0.25", 0.25},
        {"1e3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"0x1p3", std::nullopt},
        {".5", std::nullopt},
        {"5.", std::nullopt},
        {"1e308", std::nullopt},
        {"9223372036854775000", 9223372036854775000.0},
        {"12345678901234567890", std::nullopt},  // 20 digits
    };
    for (const auto& [text, value] : numbers) {
        EXPECT_EQ(sw::parseScriptNumber(text), value) << text;
    }
}

TEST(WallClock, SaturatesAtTheEndsOfTheCalendar) {
    const struct {
        double shift;
        long long expected;
    } cases[] = {
        {9223372036854775000.0, 253402300799LL},
        {-9223372036854775000.0, -62135596800LL},
        {1e300, 253402300799LL},
        {std::numeric_limits<double>::infinity(), 253402300799LL},
        {-std::numeric_limits<double>::infinity(), -62135596800LL},
        {std::numeric_limits<double>::quiet_NaN(), 1767225600LL},  // ignored
        {3600, 1767225600LL + 3600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        sw::Time time;
        time.startWallClockAt(1767225600LL);
        time.moveWallClock(c.shift);
        EXPECT_EQ(time.wallClock(), c.expected);
        EXPECT_FALSE(time.wallClockText().empty());
        // Back from the end: a saturated clock does not keep an unbounded debt.
        time.moveWallClock(-c.shift);
        time.beginFrame(1e9);
        EXPECT_LE(time.wallClock(), 253402300799LL);
    }
}

TEST(LogLines, OutsideTextIsCutToAReadableLength) {
    EXPECT_EQ(sw::clipForLog("short"), "short");
    const std::string longText(5000, 'n');
    const std::string cut = sw::clipForLog(longText);
    EXPECT_EQ(cut, std::string(120, 'n') + "... (5000 bytes)");
    // Never inside a character: "é" is two bytes.
    std::string accents;
    for (int i = 0; i < 100; ++i) {
        accents += "\xc3\xa9";
    }
    EXPECT_EQ(sw::clipForLog(accents, 5), "\xc3\xa9\xc3\xa9... (200 bytes)");
}

TEST(Siblings, ManyMovedToTheFrontInOnePassKeepTheOrderOfOneByOne) {
    sw::Runtime runtime;
    sw::GameObject& byOne = runtime.createObject("byOne");
    sw::GameObject& inOnePass = runtime.createObject("inOnePass");
    std::vector<sw::GameObject*> moved;
    for (int i = 0; i < 30; ++i) {
        runtime.createObject("c" + std::to_string(i), &byOne);
        sw::GameObject& child = runtime.createObject("c" + std::to_string(i), &inOnePass);
        if (i % 3 != 0) {
            byOne.children().back()->setAsFirstSibling();
            moved.push_back(&child);
        }
    }
    std::reverse(moved.begin(), moved.end());
    inOnePass.moveChildrenToFront(moved);
    ASSERT_EQ(inOnePass.children().size(), byOne.children().size());
    for (std::size_t i = 0; i < byOne.children().size(); ++i) {
        EXPECT_EQ(inOnePass.children()[i]->name(), byOne.children()[i]->name()) << i;
    }
}

}  // namespace
