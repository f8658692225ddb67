// Inputs a hostile or unlucky player can give the real program: each ends with a clear message
// and the right exit status, never a crash or a hang.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/e2e/run_game.h"

namespace {

struct Hostile {
    const char* what;
    std::vector<std::string> args;
    std::string script;
    int status;
    std::string says;  // a part of standard error or output
};

TEST(HostileInput, EachEndsWithAMessageAndTheRightStatus) {
    const std::string dir = e2e::freshDir("hostile");
    const std::string fifo = dir + "/settings.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir + "/big.json";
    std::ofstream(big) << "{\"a\": \"" << std::string(2 << 20, 'x') << "\"}";
    const std::string longLine = "tap " + std::string(5000, 'n') + "\n";
    const Hostile cases[] = {
        {"a device as settings",
         {"--headless", "--settings", "/dev/zero"},
         "quit\n",
         1,
         "cannot read the settings file /dev/zero: not a regular file"},
        {"a FIFO as settings",
         {"--headless", "--settings", fifo},
         "quit\n",
         1,
         "cannot read the settings file " + fifo + ": not a regular file"},
        {"a folder as settings",
         {"--headless", "--settings", dir},
         "quit\n",
         1,
         "not a regular file"},
        {"huge settings",
         {"--headless", "--settings", big},
         "quit\n",
         1,
         "larger than 1048576 bytes"},
        {"a full disk",
         {"--headless"},
         "frames 2\nscreenshot /dev/full\n",
         1,
         "screenshot failed: cannot write /dev/full"},
        {"the clock far ahead",
         {"--headless"},
         "clock +9223372036854775000\ndump\nquit\n",
         0,
         "\"scene\":\"Logo\""},
        {"the clock far behind",
         {"--headless"},
         "clock -9223372036854775000\ndump\nquit\n",
         0,
         "\"scene\":\"Logo\""},
        {"frames in hexadecimal",
         {"--headless"},
         "frames 0x10\n",
         2,
         "frames takes a whole number"},
        {"frames with an exponent",
         {"--headless"},
         "frames 1e3\n",
         2,
         "frames takes a whole number"},
        {"a point beyond a float", {"--headless"}, "tapat 1e308 5\n", 2, "tapat takes two numbers"},
        {"an infinite wait", {"--headless"}, "wait inf\n", 2, "wait takes"},
        {"a level with a plus", {"--headless", "--level", "+3"}, "quit\n", 2, "\"+3\""},
        {"a level with spaces", {"--headless", "--level", " 3"}, "quit\n", 2, "\" 3\""},
        {"a level beyond a long",
         {"--headless", "--level", "99999999999999999999"},
         "quit\n",
         2,
         "--level needs a level number"},
    };
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = e2e::runGame(c.args, c.script);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << run.err << run.out;
    }
    // Echoed input is cut to a readable length.
    const auto run = e2e::runGame({"--headless"}, longLine);
    EXPECT_EQ(run.status, 2);
    EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 300);
    EXPECT_NE(run.err.find("(5004 bytes)"), std::string::npos) << run.err.substr(0, 400);
}

TEST(HostileInput, HugeSavedNumbersAreReadIntoRangeAndTheMenuOpens) {
    const std::string data = e2e::freshDir("hostile-saved");
    {
        const auto first = e2e::runGame({"--headless", "--data-dir", data}, "frames 2\nquit\n");
        ASSERT_EQ(first.status, 0) << first.err;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/prefs.sqlite3").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db,
                     "INSERT OR REPLACE INTO prefs VALUES ('levelPassed', 'int', 1e308);"
                     "INSERT OR REPLACE INTO prefs VALUES ('levelStar_0', 'int', 2147483647);"
                     "INSERT OR REPLACE INTO prefs VALUES ('levelScore_0', 'int', "
                     "9223372036854775807);"
                     "INSERT OR REPLACE INTO prefs VALUES ('levelScore_1', 'int', 2147483647);",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    // Logo, main menu, then Play to the level menu.
    const auto run = e2e::runGame({"--headless", "--data-dir", data},
                                  "wait 4.2\ntap btnStart\nwait 2\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.dumps().size(), 1u);
    EXPECT_NE(run.dumps()[0].find("\"levelPassed\":259"), std::string::npos);
    EXPECT_NE(run.dumps()[0].find("Total Score:240"), std::string::npos);
    EXPECT_NE(run.err.find("error: Saved data: levelPassed = 2147483647 is outside 0 to 259"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(e2e::storedInt(data, "levelScore_0"), 120) << "the mended value is saved";
}

}  // namespace
