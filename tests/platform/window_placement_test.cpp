// The window's place kept in DATA_DIR/window.json: read back as written, and bad content ignored
// with a line in the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/files.h"
#include "engine/log.h"
#include "picture.h"
#include "platform/window_placement.h"

namespace {

using sw::platform::WindowPlacement;

// Only lines at Error level count, and the part may sit anywhere in the text, so a message logged
// at a milder level does not satisfy a test. The search runs over captured lines, which is why the
// tests call setCapture(true) before anything is loaded.
bool loggedError(const sw::Log& log, const std::string& part) {
    for (const auto& line : log.captured()) {
        if (line.level == sw::LogLevel::Error && line.text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(WindowPlacement, WhatIsSavedIsReadBackAndAMissingFileIsNoPlacement) {
    picture::TempDir dir;
    sw::Log log;
    log.setEchoToStderr(false);
    log.setCapture(true);
    EXPECT_FALSE(sw::platform::loadWindowPlacement(dir.path(), log));
    // The negative x checks that the sign survives the round trip, since a window on a display to
    // the left of the first one has such a position.
    const WindowPlacement placement{-40, 25, 600, 1000, true};
    sw::platform::saveWindowPlacement(dir.path(), placement, log);
    const auto read = sw::platform::loadWindowPlacement(dir.path(), log);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, placement);
    // The temporary name must be gone once the save is done.
    EXPECT_FALSE(sw::Files::exists(sw::Files::combine(dir.path(), "window.json.new")));
    // The same log has been in use since the first load, so this also shows that a missing file is
    // silent, unlike bad content.
    EXPECT_TRUE(log.captured().empty());
}

TEST(WindowPlacement, BadContentIsIgnoredWithALogLine) {
    // After the texts that are no JSON object come objects with one thing wrong each: fullscreen
    // missing or a number, x a string, a width that is fractional or negative, and a height or x
    // too large for an int.
    const char* const bad[] = {
        "",
        "not json",
        "[1, 2]",
        R"({"x": 0, "y": 0, "width": 540, "height": 960})",
        R"({"x": 0, "y": 0, "width": 540, "height": 960, "fullscreen": 1})",
        R"({"x": "0", "y": 0, "width": 540, "height": 960, "fullscreen": false})",
        R"({"x": 0, "y": 0, "width": 5.5, "height": 960, "fullscreen": false})",
        R"({"x": 0, "y": 0, "width": -540, "height": 960, "fullscreen": false})",
        R"({"x": 0, "y": 0, "width": 540, "height": 99999999999, "fullscreen": false})",
        R"({"x": 1e308, "y": 0, "width": 540, "height": 960, "fullscreen": false})",
    };
    for (const char* text : bad) {
        // Each text gets its own directory and log, so a line logged for an earlier text cannot
        // pass for this one's.
        picture::TempDir dir;
        ASSERT_TRUE(sw::Files::writeAll(sw::Files::combine(dir.path(), "window.json"), text));
        sw::Log log;
        log.setEchoToStderr(false);
        log.setCapture(true);
        EXPECT_FALSE(sw::platform::loadWindowPlacement(dir.path(), log)) << text;
        EXPECT_TRUE(loggedError(log, "window.json ignored: ")) << text;
    }
}

TEST(WindowPlacement, ParsesWhatItFormats) {
    const WindowPlacement placement{100, 200, 360, 640, false};
    std::string error;
    // The text goes straight back into the parser without a file, so a failure here lies in the
    // format and not in the reading or writing.
    const auto parsed =
        sw::platform::parseWindowPlacement(sw::platform::formatWindowPlacement(placement), error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(*parsed, placement);
}

// A huge window.json is refused before it is read (it took gigabytes and seconds to the first
// frame); links at the file or its old temporary name are never followed.
TEST(WindowPlacement, AHugeOrLinkedFileIsIgnoredAndNothingIsWrittenThroughALink) {
    picture::TempDir dir;
    const std::string path = sw::Files::combine(dir.path(), "window.json");
    const std::string victim = sw::Files::combine(dir.path(), "victim.json");
    sw::Log log;
    log.setEchoToStderr(false);
    log.setCapture(true);
    {
        // resize_file needs an existing file, so an empty one is created and closed first.
        std::ofstream(path).close();
        std::filesystem::resize_file(path, 1ull << 30);  // sparse: no real gigabyte on disk
    }
    EXPECT_FALSE(sw::platform::loadWindowPlacement(dir.path(), log));
    EXPECT_TRUE(loggedError(log, "window.json ignored: larger than 4096 bytes"));
    // create_symlink fails when its name is taken, so the huge file has to go first.
    std::filesystem::remove(path);

    const std::string good =
        R"({"x": 1, "y": 2, "width": 540, "height": 960, "fullscreen": false})";
    // The link's target holds a valid placement, so the refusal below can only come from the link
    // itself and not from the content.
    ASSERT_TRUE(sw::Files::writeAll(victim, good));
    std::filesystem::create_symlink(victim, path);
    std::filesystem::create_symlink(victim, path + ".new");
    EXPECT_FALSE(sw::platform::loadWindowPlacement(dir.path(), log));
    EXPECT_TRUE(loggedError(log, "window.json ignored: a symbolic link"));
    const WindowPlacement placement{5, 6, 700, 900, false};
    sw::platform::saveWindowPlacement(dir.path(), placement, log);
    // The save must put a regular file in place of the link: the target keeps its old bytes, and
    // the next load gives the new placement.
    EXPECT_EQ(sw::Files::readAll(victim), good);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(sw::platform::loadWindowPlacement(dir.path(), log), placement);
}

// The window on the screen's work area: a first window and a kept one never larger than it and
// never sticking out of it (a phone-shaped X screen 390 points wide once got one 426 wide at -18).
TEST(WindowPlacement, AWindowNeverOpensLargerThanTheWorkArea) {
    using sw::platform::WorkArea;
    struct Case {
        const char* what;
        WorkArea area;
        WindowPlacement expected;
    };
    const Case firsts[] = {
        {"a big screen", {0, 0, 1920, 1080}, {690, 60, 540, 960}},
        {"a laptop", {0, 30, 1366, 738}, {496, 67, 373, 664}},
        {"a phone-shaped screen", {0, 0, 390, 844}, {0, 75, 390, 693}},
        {"a second screen to the left", {-1080, 0, 1080, 1880}, {-810, 460, 540, 960}},
        {"no work area known", {0, 0, 0, 0}, {-270, -480, 540, 960}},
    };
    for (const Case& c : firsts) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sw::platform::startingPlacement(c.area), c.expected);
    }
    const WorkArea phone{0, 0, 390, 844};
    const Case kept[] = {
        {"kept as it was", {0, 0, 1920, 1050}, {100, 50, 540, 960}},
        {"wider than the screen now", phone, {0, 0, 390, 844}},
        {"out past the right edge", {-500, 0, 800, 1000}, {-240, 40, 540, 960}},
        {"no work area known", {0, 0, 0, 0}, {100, 50, 540, 960}},
    };
    for (const Case& c : kept) {
        SCOPED_TRACE(c.what);
        const WindowPlacement wasKept{100, 50, 540, 960, true};
        WindowPlacement expected = c.expected;
        expected.fullscreen = true;
        EXPECT_EQ(sw::platform::fitToWorkArea(wasKept, c.area), expected);
    }
    // Wider than the screen from the left: as wide as the screen, at its left edge.
    EXPECT_EQ(sw::platform::fitToWorkArea({-18, 60, 426, 759, false}, phone),
              (WindowPlacement{0, 60, 390, 759, false}));
}

}  // namespace
