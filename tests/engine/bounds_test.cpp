// Values from outside the game are bounded: files read from outside, the script's numbers, the
// wall clock, outside text in log lines, and the one-pass reordering of many siblings.
#include <fcntl.h>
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

// Checks the reader for outside files, which must give the reason for a refusal as well as refuse.
// The expected reason is empty exactly when the read succeeds.
TEST(BoundedRead, OnlyRegularFilesWithinTheLimitAreRead) {
    const fs::path dir =
        fs::temp_directory_path() / ("strokewise-bounded-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "small.json") << "{\"a\": 1}";
    // 2000 bytes against the limit of 1000 passed below.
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
        // Names the path in any failure message, since all cases share the same checks.
        SCOPED_TRACE(c.path);
        std::string why;
        const auto text = sw::Files::readBounded(c.path, 1000, why);
        EXPECT_EQ(text.has_value(), c.read);
        EXPECT_EQ(why, c.why);
    }
    fs::remove_all(dir);
}

// The game's own files in the data folder: never through a link, never waited on, only regular.
class OwnFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name make the folder unique, so tests running side by side
        // do not delete each other's files.
        dir_ = fs::temp_directory_path() /
               ("strokewise-own-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The target of the planted links. If its text changes, something was written through a
        // link.
        std::ofstream(victim()) << "not yours";
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    std::string victim() const { return at("victim.txt"); }
    // An unreadable file gives empty text, which differs from the original, so a deleted victim
    // also fails the comparison.
    std::string victimText() const { return sw::Files::readAll(victim()).value_or(""); }
    fs::path dir_;
};

// Unlike the read of outside files, this one must also refuse a symbolic link, even though the
// link here leads to a small regular file.
TEST_F(OwnFiles, AreReadOnlyAsRegularFilesWithinTheLimit) {
    std::ofstream(at("small.json")) << "{}";
    std::ofstream(at("big.json")) << std::string(2000, ' ');
    fs::create_symlink(victim(), at("link.json"));
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {at("small.json"), ""},
        {at("big.json"), "larger than 1000 bytes"},
        {at("link.json"), "a symbolic link"},
        {at("pipe"), "not a regular file"},
        {dir_.string(), "not a regular file"},
        {at("missing.json"), "No such file or directory"},
    };
    for (const auto& [path, why] : cases) {
        SCOPED_TRACE(path);
        std::string error;
        const auto text = sw::Files::readOwnFile(path, 1000, error);
        // An empty reason in the table stands for a read that must succeed.
        EXPECT_EQ(text.has_value(), why.empty());
        EXPECT_EQ(error, why);
    }
}

// Links planted where older builds put their temporaries, or in the file's own place, are never
// written through; the new file takes the place of the name.
TEST_F(OwnFiles, AReplacementGoesThroughAFreshTemporaryAndARename) {
    // If the writer used either of these fixed names for its temporary, the text would go through
    // the link into the victim.
    for (const char* planted : {"state.json.tmp", "state.json.new"}) {
        fs::create_symlink(victim(), at(planted));
    }
    const std::string path = at("state.json");
    std::string error;
    ASSERT_TRUE(sw::Files::replaceOwnFile(path, "first\n", error)) << error;
    EXPECT_EQ(sw::Files::readAll(path), "first\n");
    // The second round puts a link in the place of the target itself; the rename must replace the
    // link and leave the file behind it alone.
    fs::remove(path);
    fs::create_symlink(victim(), path);
    ASSERT_TRUE(sw::Files::replaceOwnFile(path, "second\n", error)) << error;
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(sw::Files::readAll(path), "second\n");
    EXPECT_EQ(victimText(), "not yours");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) {
        ++entries;
    }
    // The four are the victim, the two planted links and state.json, so a leftover temporary would
    // make five.
    EXPECT_EQ(entries, 4) << "no temporary is left behind";
    // The temporary is made beside the target, so a missing folder fails at that first step.
    EXPECT_FALSE(sw::Files::replaceOwnFile(at("no-such-folder/state.json"), "x", error));
    EXPECT_NE(error.find("cannot make a temporary file"), std::string::npos) << error;
}

// Covers the three refusals and the two appends that succeed, with a limit of 100 bytes. The
// untouched victim is checked at the end, after every case has run.
TEST_F(OwnFiles, AnAppendNeverWaitsNeverFollowsALinkAndClosesATornLine) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    // A reader that never reads: a write to the pipe would succeed until it fills, then wait.
    const int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fs::create_symlink(victim(), at("link.jsonl"));
    // The last line has no newline, as after a write cut short.
    std::ofstream(at("torn.jsonl")) << "{\"name\":\"a\"}\n{\"na";
    // 90 characters and a newline make 91 bytes. The 13 bytes to be appended would give 104, over
    // the limit, although the file is still below it now.
    std::ofstream(at("full.jsonl")) << std::string(90, 'x') << "\n";
    struct Case {
        std::string path;
        std::string why;
    };
    const Case cases[] = {
        {at("pipe"), "not a regular file"},
        {at("link.jsonl"), "a symbolic link"},
        {at("full.jsonl"), "it would grow larger than 100 bytes"},
        {at("torn.jsonl"), ""},
        {at("fresh.jsonl"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(sw::Files::appendOwnLine(c.path, "{\"name\":\"b\"}\n", 100, error),
                  c.why.empty());
        EXPECT_EQ(error, c.why);
    }
    ::close(reader);
    EXPECT_EQ(victimText(), "not yours");
    // A newline goes in before the new record, so the torn piece spoils only its own line and the
    // record stays readable.
    EXPECT_EQ(sw::Files::readAll(at("torn.jsonl")), "{\"name\":\"a\"}\n{\"na\n{\"name\":\"b\"}\n");
    EXPECT_EQ(sw::Files::readAll(at("fresh.jsonl")), "{\"name\":\"b\"}\n");
}

// The whole text must be the number: spaces, exponents, hexadecimal and a plus sign before an
// integer are refused, not partly read. Values too large for the type give none instead of
// wrapping.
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
        // With the range 0 to 1000, the text 1000 is accepted and 1001 is not, so the upper end is
        // included.
        EXPECT_EQ(sw::parseDecimalInteger(text, 0, 1000), value) << text;
    }
    // A minus sign is valid in itself; -3 failed above only because it lies under that range.
    EXPECT_EQ(sw::parseDecimalInteger("-5", -10, 10), -5);
    // Unlike integers, these may carry a plus sign, and a decimal point needs digits on both
    // sides. The 19-digit value passes while the one with 20 digits does not.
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

// Shifts far too large, even infinite ones, must stop at the first or last time the clock can
// show. Not-a-number leaves the clock at its start, and an ordinary shift of 3600 is simply added.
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
        // A very long frame after the move back must still leave the clock at or below the upper
        // end.
        time.beginFrame(1e9);
        EXPECT_LE(time.wallClock(), 253402300799LL);
    }
}

TEST(LogLines, OutsideTextIsCutToAReadableLength) {
    EXPECT_EQ(sw::clipForLog("short"), "short");
    const std::string longText(5000, 'n');
    const std::string cut = sw::clipForLog(longText);
    // The first 120 bytes are kept, and the note gives the length of the whole text, not of the
    // part cut off.
    EXPECT_EQ(cut, std::string(120, 'n') + "... (5000 bytes)");
    // Never inside a character: "é" is two bytes.
    std::string accents;
    for (int i = 0; i < 100; ++i) {
        accents += "\xc3\xa9";
    }
    // Five bytes would end in the middle of the third character, so the cut falls back to four
    // bytes, two whole characters.
    EXPECT_EQ(sw::clipForLog(accents, 5), "\xc3\xa9\xc3\xa9... (200 bytes)");
    // Whatever a caller quotes, the log keeps its lines readable.
    sw::Log log;
    log.setEchoToStderr(false);
    log.setCapture(true);
    // The caller does not clip this text; the log itself has to. The 15 characters before the long
    // name bring the total to 100015 bytes.
    log.error("unknown member " + std::string(100000, 'k'));
    ASSERT_EQ(log.captured().size(), 1u);
    EXPECT_LT(log.captured()[0].text.size(), 2100u);
    EXPECT_NE(log.captured()[0].text.find("(100015 bytes)"), std::string::npos);
}

// Builds the same 30 children under two parents, moves 20 of them forward one at a time in the
// first and all together in the second, then compares the order by name.
TEST(Siblings, ManyMovedToTheFrontInOnePassKeepTheOrderOfOneByOne) {
    sw::Runtime runtime;
    sw::GameObject& byOne = runtime.createObject("byOne");
    sw::GameObject& inOnePass = runtime.createObject("inOnePass");
    std::vector<sw::GameObject*> moved;
    for (int i = 0; i < 30; ++i) {
        runtime.createObject("c" + std::to_string(i), &byOne);
        sw::GameObject& child = runtime.createObject("c" + std::to_string(i), &inOnePass);
        if (i % 3 != 0) {
            // The child just created is the last one, so back() finds it even after earlier ones
            // have moved.
            byOne.children().back()->setAsFirstSibling();
            moved.push_back(&child);
        }
    }
    // Moving one by one puts the latest in front, so the list is turned round to match. Both
    // parents end with c29, c28, c26, c25 and so on to c1, followed by c0, c3, c6 up to c27.
    std::reverse(moved.begin(), moved.end());
    inOnePass.moveChildrenToFront(moved);
    ASSERT_EQ(inOnePass.children().size(), byOne.children().size());
    for (std::size_t i = 0; i < byOne.children().size(); ++i) {
        EXPECT_EQ(inOnePass.children()[i]->name(), byOne.children()[i]->name()) << i;
    }
}

}  // namespace
