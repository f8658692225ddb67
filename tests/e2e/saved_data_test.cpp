// The saved data as the real program treats it: one game per data folder.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fcntl.h>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/e2e/run_game.h"

namespace {

// Whether some process holds the folder's lock now.
bool folderLocked(const std::string& dataDir) {
    const int fd = ::open((dataDir + "/prefs.sqlite3.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

TEST(SavedDataRun, ASecondGameOnTheSameDataFolderSaysSoAndStops) {
    const std::string dataDir = e2e::freshDir("two-games") + "/data";
    const std::string command = std::string("'") + STROKEWISE_BINARY +
                                "' --headless --level 1 --data-dir '" + dataDir +
                                "' --script - > /dev/null 2>&1";
    FILE* first = ::popen(command.c_str(), "w");
    ASSERT_NE(first, nullptr);
    for (int i = 0; i < 600 && !folderLocked(dataDir); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(folderLocked(dataDir));

    const auto second = e2e::runGame({"--headless", "--data-dir", dataDir}, "frames 1\nquit\n");
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("the game is already running with the saved data in " + dataDir),
              std::string::npos)
        << second.err;

    std::fputs("frames 2\nquit\n", first);
    EXPECT_EQ(::pclose(first), 0);
    const auto after = e2e::runGame({"--headless", "--data-dir", dataDir}, "frames 1\nquit\n");
    EXPECT_EQ(after.status, 0) << after.err;
}

TEST(SavedDataRun, AnEmptyDataFolderIsABadOption) {
    const auto run = e2e::runGame({"--headless", "--data-dir", ""}, "quit\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--data-dir needs a folder"), std::string::npos) << run.err;
}

}  // namespace
