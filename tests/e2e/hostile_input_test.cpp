// Inputs a hostile or unlucky player can give the real program: each ends with a clear message
// and the right exit status, never a crash or a hang.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/e2e/run_game.h"
#include "tests/support/levels.h"

namespace {

// Starts the game program headless with bad arguments, script lines, saved rows and data folders,
// and checks its exit status and the text it prints. Two tests are tables: each row goes through
// e2e::runGame, and its status and a piece of the output are compared. The two saved-data tests
// first run the game once to get prefs.sqlite3, change its rows through SQLite, then start the
// game again on the same folder. That order matters, because the inserts need the prefs table to
// exist already.
struct Hostile {
    const char* what;
    std::vector<std::string> args;
    std::string script;
    // Expected exit status. In the table below, 1 goes with a file that can't be read or written,
    // 2 with a malformed command or option, and 0 with odd input the game plays on through.
    int status;
    std::string says;  // a part of standard error or output
};

TEST(HostileInput, EachEndsWithAMessageAndTheRightStatus) {
    const std::string dir = e2e::freshDir("hostile");
    const std::string fifo = dir + "/settings.fifo";
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever.
    // The game has to look at the file type first.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = dir + "/big.json";
    // 2 << 20 is 2097152, so the file is about twice the 1048576 bytes allowed. It is well-formed
    // JSON, which leaves size as the reason to refuse it. The temporary stream closes at the end
    // of the statement, so the text is on disk before the game starts.
    std::ofstream(big) << "{\"a\": \"" << std::string(2 << 20, 'x') << "\"}";
    const std::string longLine = "tap " + std::string(5000, 'n') + "\n";
    // Several rows sit at the edge of a number type. 9223372036854775000 is 807 below the largest
    // signed 64-bit value, so it parses, but adding it to a present-day time in seconds could
    // overflow. 1e308 fits a double but not a float. /dev/full opens normally and fails each write
    // as if no space were left.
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
        {"a press with one number", {"--headless"}, "press 5\n", 2, "press takes two numbers"},
        {"a one-letter name", {"--headless"}, "tap a\n", 2, "no active object named \"a\" "},
        {"a one-letter name in spaces",
         {"--headless"},
         "  tap \t p  \n",
         2,
         "no active object named \"p\" "},
        {"a key nobody has", {"--headless"}, "keypress f12\n", 2, "keypress takes escape or enter"},
        {"a wall clock that is no time",
         {"--headless"},
         "wallclock 2026-13-01T00:00:00\n",
         2,
         "wallclock takes a local date-time"},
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
        // Both streams are searched together because error messages and the dumped scene text
        // don't come out on the same one.
        EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << run.err << run.out;
    }
    // Echoed input is cut to a readable length.
    const auto run = e2e::runGame({"--headless"}, longLine);
    EXPECT_EQ(run.status, 2);
    EXPECT_LT(run.err.size(), 1000u) << run.err.substr(0, 300);
    // 5004 is "tap " (4) plus 5000 letters, without the newline. The size is reported while the
    // whole error text stays under 1000 bytes, so the name can't have been echoed in full.
    EXPECT_NE(run.err.find("(5004 bytes)"), std::string::npos) << run.err.substr(0, 400);
}

TEST(HostileInput, HugeSavedNumbersAreReadIntoRangeAndTheMenuOpens) {
    const std::string data = e2e::freshDir("hostile-saved");
    {
        // This short run creates the database and its prefs table. It has ended before the rows
        // are changed, so the edit doesn't compete with a running game.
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
    // Closed before the next start, so the test holds no connection while the game uses the file.
    sqlite3_close(db);
    // Logo, main menu, then Play to the level menu.
    const auto run = e2e::runGame({"--headless", "--data-dir", data},
                                  "wait 4.2\ntap btnStart\nwait 2\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.dumps().size(), 1u);
    EXPECT_NE(run.dumps()[0].find("\"levelPassed\":259"), std::string::npos);
    // 240 is two scores of 120: both oversized levelScore rows are brought down to 120 before they
    // are summed.
    EXPECT_NE(run.dumps()[0].find("Total Score:240"), std::string::npos);
    // The message shows two steps: 1e308 is first cut to the largest 32-bit int, 2147483647, and
    // that is then brought down to 259.
    EXPECT_NE(run.err.find("error: Saved data: levelPassed = 2147483647 is outside 0 to 259"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(e2e::storedInt(data, "levelScore_0"), 120) << "the mended value is saved";
}

// A data folder made hostile before the start: without the one-game lock no game starts; the
// game's own files are never waited on or written through a link.
TEST(HostileInput, HostileDataFoldersStopWithAMessageOrArePlayedSafely) {
    struct Folder {
        const char* what;
        // Prepares the folder before the game's first start in it. It returns void, which the
        // ASSERT macros inside some of these lambdas require; a failed one leaves the lambda but
        // not the test.
        std::function<void(const std::string& data)> make;
        int status;
        std::string says;
    };
    // Puts a link under one of the game's own file names, pointing to a file with known text. Any
    // write that follows the link changes that text, which the loop checks after the run.
    const auto link = [](const std::string& data, const std::string& name) {
        std::ofstream(data + "/victim.txt") << "not yours";
        std::filesystem::create_symlink(data + "/victim.txt", data + "/" + name);
    };
    // Trouble with the lock ends the game with 1; trouble with the event log or the schedule
    // leaves it running to a normal 0. The last row expects no message, only that the main menu is
    // reached and the linked file is unchanged.
    const Folder cases[] = {
        {"the lock is a folder",
         [](const std::string& data) {
             std::filesystem::create_directories(data + "/prefs.sqlite3.lock");
         },
         1, "cannot take the lock file"},
        {"the lock is a link", [&](const std::string& data) { link(data, "prefs.sqlite3.lock"); },
         1, "(a symbolic link)"},
        {"the lock is a FIFO",
         [](const std::string& data) {
             ASSERT_EQ(::mkfifo((data + "/prefs.sqlite3.lock").c_str(), 0600), 0);
         },
         1, "(not a regular file)"},
        {"the event log is a FIFO",
         [](const std::string& data) {
             ASSERT_EQ(::mkfifo((data + "/events.jsonl").c_str(), 0600), 0);
         },
         0, "events.jsonl (not a regular file); event activate_app dropped"},
        {"the event log is a link", [&](const std::string& data) { link(data, "events.jsonl"); }, 0,
         "events.jsonl (a symbolic link); event activate_app dropped"},
        {"the schedule is a link",
         [&](const std::string& data) { link(data, "notifications.json"); }, 0,
         "notifications.json (a symbolic link); starting afresh"},
        {"the schedule's old temporary is a link",
         [&](const std::string& data) { link(data, "notifications.json.tmp"); }, 0,
         "\"scene\":\"MainMenu\""},
    };
    for (const Folder& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row uses the same folder name, so the rows depend on getting an empty folder back.
        // A lock left by the row before would stop the next game too.
        const std::string data = e2e::freshDir("hostile-folder");
        c.make(data);
        const auto run = e2e::runGame({"--headless", "--data-dir", data}, "wait 4.2\ndump\nquit\n");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((run.err + run.out).find(c.says), std::string::npos) << run.err;
        // Only the rows that make a link have this file.
        if (std::filesystem::exists(data + "/victim.txt")) {
            std::ifstream victim(data + "/victim.txt");
            std::string text((std::istreambuf_iterator<char>(victim)),
                             std::istreambuf_iterator<char>());
            EXPECT_EQ(text, "not yours");
        }
    }
}

// A "levelPassed" stored as a float read as 0 with no word, and the next win wrote 1 over 150; a
// look-alike key with a NUL byte hid the real stars.
TEST(HostileInput, AWrongTypedSavedRowIsNamedAndNoWinLowersIt) {
    const std::string data = e2e::freshDir("hostile-typed");
    {
        const auto first = e2e::runGame({"--headless", "--data-dir", data}, "frames 2\nquit\n");
        ASSERT_EQ(first.status, 0) << first.err;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/prefs.sqlite3").c_str(), &db), SQLITE_OK);
    // The NUL is added with char(0) in SQL because a NUL inside the C string would end the
    // statement there. The resulting key differs from levelStar_0, so a plain INSERT adds a second
    // row beside the real one.
    ASSERT_EQ(sqlite3_exec(db,
                           "INSERT OR REPLACE INTO prefs VALUES ('levelPassed', 'float', 150.0);"
                           "INSERT OR REPLACE INTO prefs VALUES ('levelStar_0', 'int', 3);"
                           "INSERT OR REPLACE INTO prefs VALUES ('levelScore_0', 'int', 119);"
                           "INSERT INTO prefs VALUES ('levelStar_0' || char(0), 'int', 0);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::string taps;
    for (const std::string& node : testing_support::answerPath(0)) {
        taps += "tap node_" + node + "\n";
    }
    const auto run = e2e::runGame({"--headless", "--level", "1", "--data-dir", data},
                                  "wait 2.5\n" + taps + "wait 2\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("\"levelPassed\" is stored as a float"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("impossible key (\"levelStar_0\\0\")"), std::string::npos) << run.err;
    ASSERT_EQ(run.dumps().size(), 1u);
    // The running game counts the win as 1, while the stored row must keep its 150.
    EXPECT_NE(run.dumps()[0].find("\"levelPassed\":1"), std::string::npos) << "the win was played";
    EXPECT_EQ(e2e::storedInt(data, "levelPassed"), std::nullopt) << "still the float row";
    EXPECT_EQ(e2e::storedInt(data, "levelStar_0"), 3);
    EXPECT_EQ(e2e::storedInt(data, "levelScore_0"), 119);
    sqlite3* check = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/prefs.sqlite3").c_str(), &check), SQLITE_OK);
    sqlite3_stmt* row = nullptr;
    // storedInt can only tell that no int row was found, so the type and value are read directly
    // to prove the float row is still there, unchanged.
    sqlite3_prepare_v2(check, "SELECT type, value FROM prefs WHERE key = 'levelPassed'", -1, &row,
                       nullptr);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(row, 0)), "float");
    EXPECT_EQ(sqlite3_column_double(row, 1), 150.0);
    // Finalizing comes after the checks, since the text pointer from sqlite3_column_text is valid
    // only while the statement stays on its row.
    sqlite3_finalize(row);
    sqlite3_close(check);
}

}  // namespace
