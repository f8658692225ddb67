// The saved data as the real program treats it: one game per data folder.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/e2e/run_game.h"

namespace {

// The taps that win a level: its answer path from the shipped level file.
std::string winningTaps(int levelIndex) {
    std::ifstream in(std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json");
    std::stringstream text;
    text << in.rdbuf();
    const auto levels = nlohmann::json::parse(text.str());
    std::string taps;
    // Element 2 of a level holds its answer path. For nodes 4 and 7 the result is "tap node_4" and
    // "tap node_7", each on its own line. The at calls throw on a missing level, so a bad index
    // fails the test instead of giving an empty script.
    for (const auto& node : levels.at(levelIndex).at(2)) {
        taps += "tap node_" + std::to_string(node.get<int>()) + "\n";
    }
    return taps;
}

// Whether some process holds the folder's lock now.
bool folderLocked(const std::string& dataDir) {
    // Opened without O_CREAT, so asking never creates the lock file; a missing file counts as not
    // locked.
    const int fd = ::open((dataDir + "/prefs.sqlite3.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The attempt does not wait. If it succeeds, this process holds the lock for a moment, until
    // the close below releases it.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

// The first game is kept alive on an open pipe while a second one tries the same folder. The
// second must be turned away with status 1, and the first must then play on and save as if nothing
// had happened.
TEST(SavedDataRun, ASecondGameOnTheSameDataFolderSaysSoAndStops) {
    const std::string dataDir = e2e::freshDir("two-games") + "/data";
    const std::string command = std::string("'") + STROKEWISE_BINARY +
                                "' --headless --level 1 --data-dir '" + dataDir +
                                "' --script - > /dev/null 2>&1";
    FILE* first = ::popen(command.c_str(), "w");
    ASSERT_NE(first, nullptr);
    // Start-up takes an unknown time, so the lock is polled for up to 600 × 10 ms, about 6 seconds
    // plus the checks themselves.
    for (int i = 0; i < 600 && !folderLocked(dataDir); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(folderLocked(dataDir));

    // Two copies once each saved from their own stale state: the second's win of level 1 wrote
    // levelPassed back to 1 over the first's 2.
    const auto second = e2e::runGame({"--headless", "--level", "1", "--data-dir", dataDir},
                                     "wait 2.5\n" + winningTaps(0) + "wait 2\nquit\n");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("the game is already running with the saved data in " + dataDir),
              std::string::npos)
        << second.err;

    const std::string play = "wait 2.5\n" + winningTaps(0) +
                             "wait 1.5\ntap btnContinue\nwait 3.5\n" + winningTaps(1) +
                             "wait 1.5\nquit\n";
    std::fputs(play.c_str(), first);
    // pclose flushes the script still in the stream's buffer, ends the game's input and waits for
    // it to exit, so the database can be read afterwards.
    EXPECT_EQ(::pclose(first), 0);
    // The first game won levels 1 and 2, whose paths have indexes 0 and 1; a write by the second
    // game would show here.
    EXPECT_EQ(e2e::storedInt(dataDir, "levelPassed"), 2);
    const auto after = e2e::runGame({"--headless", "--data-dir", dataDir}, "frames 1\nquit\n");
    EXPECT_EQ(after.status, 0) << after.err;
}

// The lock file removed under a running game and taken by a second copy: the first stops writing
// and says so on screen, and saves its win once the second has gone.
// The lock file removed while a game runs and a second copy started on the same folder: the wins
// of both copies reach the file at once; the rest of the first copy's changes wait for the folder.
TEST(SavedDataRun, AGameWhoseLockWasTakenStillSavesItsWinsAndTheRestOnceItIsFree) {
    const std::string dir = e2e::freshDir("lock-taken");
    const std::string dataDir = dir + "/data";
    const auto start = [&](const std::string& name, const std::string& level) {
        const std::string command = std::string("'") + STROKEWISE_BINARY + "' --headless --level " +
                                    level + " --data-dir '" + dataDir + "' --script - > '" + dir +
                                    "/" + name + ".out' 2>&1";
        return ::popen(command.c_str(), "w");
    };
    const auto output = [&](const std::string& name) {
        std::ifstream in(dir + "/" + name + ".out");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto waitFor = [](const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    };
    FILE* first = start("first", "1");
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitFor([&] { return folderLocked(dataDir); }));
    std::remove((dataDir + "/prefs.sqlite3.lock").c_str());
    FILE* second = start("second", "5");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitFor([&] { return folderLocked(dataDir); })) << output("second");

    const std::string win = "wait 2.5\n" + winningTaps(0) + "wait 1\ndump\n";
    std::fputs(win.c_str(), first);
    std::fflush(first);
    ASSERT_TRUE(waitFor([&] { return output("first").find("{\"frame\"") != std::string::npos; }));
    EXPECT_NE(output("first").find("another copy of the game is using the saved data"),
              std::string::npos)
        << "the banner says so";
    EXPECT_EQ(e2e::storedInt(dataDir, "levelPassed"), 1) << "the win is on disk at once";
    EXPECT_GT(e2e::storedInt(dataDir, "levelStar_0").value_or(0), 0);

    const std::string secondWin = "wait 2.5\n" + winningTaps(4) + "wait 1\ndump\n";
    std::fputs(secondWin.c_str(), second);
    std::fflush(second);
    ASSERT_TRUE(waitFor([&] { return output("second").find("{\"frame\"") != std::string::npos; }));
    EXPECT_GT(e2e::storedInt(dataDir, "levelStar_4").value_or(0), 0) << output("second");
    std::fputs("quit\n", second);
    EXPECT_EQ(::pclose(second), 0);
    std::fputs("wait 1.5\nquit\n", first);
    EXPECT_EQ(::pclose(first), 0);
    EXPECT_EQ(e2e::storedInt(dataDir, "levelPassed"), 5) << "the higher of the two copies'";
    EXPECT_GT(e2e::storedInt(dataDir, "levelStar_0").value_or(0), 0);
    EXPECT_GT(e2e::storedInt(dataDir, "levelStar_4").value_or(0), 0);
}

// runGame quotes the empty text as '', so it reaches the game as a real argument, and no default
// folder is added because the option is present.
TEST(SavedDataRun, AnEmptyDataFolderIsABadOption) {
    const auto run = e2e::runGame({"--headless", "--data-dir", ""}, "quit\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--data-dir needs a folder"), std::string::npos) << run.err;
}

}  // namespace
