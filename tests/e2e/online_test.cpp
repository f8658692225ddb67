// The real program against the real leaderboard service on the loopback interface: the player
// signs in through the social network's sheet, wins level 1, and the service's database holds
// the registered player.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/files.h"
#include "tests/e2e/run_game.h"

namespace {

#ifdef STROKEWISE_LEADERBOARD_BINARY

// strokewise-leaderboard on a free port, stopped with SIGTERM when the test is done.
class Service {
  public:
    // Starts the service with its standard output going into a pipe and waits for its first line,
    // which carries the port it was given. If the pipe, the fork or the start fails, firstLine_
    // stays empty and the test stops at its check of url().
    explicit Service(const std::string& database) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            // execl returns only when it fails. _exit then ends the child without flushing stdio
            // buffers or running exit handlers copied from the test process.
            execl(STROKEWISE_LEADERBOARD_BINARY, STROKEWISE_LEADERBOARD_BINARY, "--port", "0",
                  "--db", database.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        // The parent must give up its own write end. Otherwise a child that died before printing
        // would never cause an end of file, and fgets would block forever.
        close(out[1]);
        FILE* reader = fdopen(out[0], "r");
        char line[256] = {};
        if (reader != nullptr && std::fgets(line, sizeof line, reader) != nullptr) {
            firstLine_ = line;
        }
        if (reader != nullptr) {
            std::fclose(reader);
        }
    }
    ~Service() { stop(); }
    // A copy would hold the same process id, and both objects would try to signal and reap it.
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // "listening on http://127.0.0.1:PORT"
    const std::string& firstLine() const { return firstLine_; }
    std::string url() const {
        const std::string prefix = "listening on ";
        std::string rest = firstLine_.rfind(prefix, 0) == 0 ? firstLine_.substr(prefix.size()) : "";
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) {
            rest.pop_back();
        }
        return rest;
    }
    // Returns the raw wait status, which is 0 only for a normal exit with code 0; a process killed
    // by the signal itself gives a non-zero value. Clearing pid_ lets the destructor call this
    // again after the test has: the second call signals nothing and returns -1.
    int stop() {
        int status = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }

  private:
    pid_t pid_ = -1;
    std::string firstLine_;
};

// Only an unreadable file gives an empty path; malformed JSON or a missing element throws, which
// fails the test.
std::vector<std::string> answerOfLevelOne() {
    const auto text =
        sw::Files::readAll(std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json");
    std::vector<std::string> path;
    if (!text) {
        return path;
    }
    const nlohmann::json levels = nlohmann::json::parse(*text);
    for (const auto& item : levels.at(0).at(2)) {
        path.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    }
    return path;
}

TEST(OnlineRun, SigningInRegistersThePlayerWithTheServiceAndTheWinIsKept) {
    const std::string dir = e2e::freshDir("online");
    const std::string database = dir + "/board.sqlite3";
    Service service(database);
    // rfind with position 0 tests for a prefix. An empty url gives npos, and the message then
    // shows what the service printed.
    ASSERT_EQ(service.url().rfind("http://127.0.0.1:", 0), 0u) << service.firstLine();

    const std::string settings = dir + "/settings.json";
    // Written only now because the port is not known until the service runs. The temporary stream
    // is closed at the end of this statement, so the file is complete before the game starts. The
    // name mixes a non-ASCII letter with &, = and +, which have meanings of their own in
    // form-encoded text, and it must reach the database unchanged.
    std::ofstream(settings) << R"({"LeaderboardManager": {"serverURL": ")" << service.url()
                            << R"("}, "DesktopSocialNetwork": {"userId": "e2e-7",
                                   "firstName": "Zoë & Max=1+1"}})";
    const std::vector<std::string> answer = answerOfLevelOne();
    ASSERT_GE(answer.size(), 2u);
    std::string script =
        "wait 4.5\n"
        "tap btnShare\n"  // logged out: the share button signs in first
        "wait 0.3\n"
        "tap btnSocialSignIn\n"
        "wait 1.0\n"
        "tap btnStart\n"
        "wait 2.2\n"
        "tap levelButton(Clone)\n"
        "wait 2.5\n";
    for (const std::string& node : answer) {
        script += "tap node_" + node + "\n";
    }
    script += "wait 1.5\ndump\nquit\n";  // the win panel has come
    const std::string dataDir = dir + "/data";
    const e2e::GameRun run =
        e2e::runGame({"--headless", "--data-dir", dataDir, "--settings", settings}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("Social network: signed in as Zoë & Max=1+1"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("WWW Error"), std::string::npos) << run.err;
    EXPECT_EQ(e2e::storedInt(dataDir, "loginfbrw"), 1);
    ASSERT_EQ(run.dumps().size(), 1u);
    const nlohmann::json dump = nlohmann::json::parse(run.dumps()[0]);
    // The database is new, so the first player registered gets id 1; the row read below must carry
    // the same id.
    EXPECT_EQ(dump["online"]["playerID"], 1) << dump["online"];
    EXPECT_EQ(dump["online"]["playerName"], "Zoë & Max=1+1");
    EXPECT_EQ(dump["online"]["socialLoggedIn"], true);
    EXPECT_EQ(dump["online"]["invitableFriends"], 3);
    EXPECT_GE(e2e::storedInt(dataDir, "levelPassed").value_or(0), 1) << "level 1 was won";
    // Stopping the service before opening its database means the file is read after its writer has
    // exited.
    EXPECT_EQ(service.stop(), 0) << "the service stops cleanly on SIGTERM";

    sqlite3* db = nullptr;
    // Opened read-only without the create flag, so a missing database is an error rather than a
    // new, empty file.
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, facebook_id, name FROM players", -1, &statement,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW) << "the player was registered";
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "e2e-7");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)), "Zoë & Max=1+1");
    // The second step finds no further row, so signing in and winning left a single player. The
    // text columns are compared before it because their pointers do not outlive the next step.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << "once";
    // The statement goes first: sqlite3_close refuses to close a connection that still has one
    // open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

#endif

}  // namespace
