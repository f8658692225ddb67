// The real program against the real leaderboard service on the loopback interface: the player
// signs in through the social network's sheet, wins level 1, and the service's database holds
// the registered player.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/files.h"
#include "tests/e2e/run_game.h"

namespace {

#ifdef STROKEWISE_LEADERBOARD_BINARY

// strokewise-leaderboard on a free port, stopped with SIGTERM when the test is done.
class Service {
  public:
    // Starts the program as a child process with its standard output on a pipe and blocks until
    // the first line arrives or the pipe closes. Port 0 lets the system choose a free port, so
    // that line is the only place the test learns the address from. If anything fails, firstLine_
    // stays empty and so does url(), which the tests check first.
    explicit Service(const std::string& database, const std::string& verifyURL = "") {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            // From here on, what the child prints goes into the pipe. The two original descriptors
            // are then no longer needed in the child.
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (verifyURL.empty()) {
                // The path is passed twice: once as the file to run, once as its argv[0]. execl
                // takes variable arguments, so the end marker needs the cast to be passed as a
                // pointer.
                execl(STROKEWISE_LEADERBOARD_BINARY, STROKEWISE_LEADERBOARD_BINARY, "--port", "0",
                      "--db", database.c_str(), static_cast<char*>(nullptr));
            } else {
                execl(STROKEWISE_LEADERBOARD_BINARY, STROKEWISE_LEADERBOARD_BINARY, "--port", "0",
                      "--db", database.c_str(), "--verify-url", verifyURL.c_str(),
                      static_cast<char*>(nullptr));
            }
            // Reached only when execl failed. _exit skips the exit handlers and the buffered
            // output that the child copied from the test process. Its end closes the pipe, and the
            // parent's fgets returns.
            _exit(127);
        }
        // The parent must give up its own write end before reading. While it is open the pipe
        // never reports its end, and fgets would hang if the child died without printing.
        close(out[1]);
        FILE* reader = fdopen(out[0], "r");
        char line[256] = {};
        if (reader != nullptr && std::fgets(line, sizeof line, reader) != nullptr) {
            firstLine_ = line;
        }
        // fclose also closes out[0], which the stream took over.
        if (reader != nullptr) {
            std::fclose(reader);
        }
    }
    ~Service() { stop(); }
    // A copy would hold the same process id, and two destructors would signal and wait for one
    // child.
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
    // Returns the raw waitpid status: 0 means the service exited by itself with code 0, while
    // death by a signal gives another value. With no child, or on a second call, it returns -1.
    int stop() {
        int status = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, &status, 0);
            // Marks the child as collected, so the destructor after an explicit stop() does not
            // signal an id the system may have given to another process.
            pid_ = -1;
        }
        return status;
    }

  private:
    pid_t pid_ = -1;
    std::string firstLine_;
};

// The social network's token check on the loopback interface: every token is `socialId`'s (the
// desktop stand-in makes a new random token at each login).
class TokenCheck {
  public:
    explicit TokenCheck(std::string socialId) {
        // socialId is captured by value because the handler runs on the server's thread long after
        // the constructor's parameter is gone.
        server_.Post("/verify", [socialId](const httplib::Request& req, httplib::Response& res) {
            if (req.get_param_value("access_token").empty()) {
                res.status = 400;
                return;
            }
            res.set_content("{\"id\":\"" + socialId + "\"}", "application/json");
        });
        // Binding before the thread starts makes port_ final before url() can be called, with no
        // need for a lock.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the server really runs: stop() has no effect on one that has not started,
        // and the join in the destructor could then wait forever.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~TokenCheck() {
        // The order matters: stop() makes listen_after_bind return, and only then can join()
        // finish. Destroying a thread that was not joined would end the whole test program.
        server_.stop();
        thread_.join();
    }
    TokenCheck(const TokenCheck&) = delete;
    TokenCheck& operator=(const TokenCheck&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/verify"; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Reads the answer from the third element of the first level. An unreadable file gives an empty
// path, which the tests catch with their size check.
std::vector<std::string> answerOfLevelOne() {
    const auto text =
        sw::Files::readAll(std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json");
    std::vector<std::string> path;
    if (!text) {
        return path;
    }
    const nlohmann::json levels = nlohmann::json::parse(*text);
    for (const auto& item : levels.at(0).at(2)) {
        // Node names may be strings or numbers. dump() turns 3 into "3" but would put quotes
        // around a string, so strings are taken as they are.
        path.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    }
    return path;
}

TEST(OnlineRun, SigningInRegistersThePlayerWithTheServiceAndTheWinIsKept) {
    const std::string dir = e2e::freshDir("online");
    const std::string database = dir + "/board.sqlite3";
    Service service(database);
    ASSERT_EQ(service.url().rfind("http://127.0.0.1:", 0), 0u) << service.firstLine();

    const std::string settings = dir + "/settings.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the game reads it. The name is chosen for its characters: sent unescaped in a form, "&"
    // would split the field and "+" would turn into a space. The log, the dump and the database
    // must all show it unchanged.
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
    // The database is new, so the first registered player gets id 1; the row read below must carry
    // the same id.
    EXPECT_EQ(dump["online"]["playerID"], 1) << dump["online"];
    EXPECT_EQ(dump["online"]["playerName"], "Zoë & Max=1+1");
    EXPECT_EQ(dump["online"]["socialLoggedIn"], true);
    EXPECT_EQ(dump["online"]["invitableFriends"], 3);
    EXPECT_GE(e2e::storedInt(dataDir, "levelPassed").value_or(0), 1) << "level 1 was won";
    // Stopping before the database is opened also means that the service no longer writes while
    // the test reads.
    EXPECT_EQ(service.stop(), 0) << "the service stops cleanly on SIGTERM";

    sqlite3* db = nullptr;
    // Read-only mode does not create a missing file, so a database that the service never made
    // fails here.
    ASSERT_EQ(sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT id, facebook_id, name FROM players", -1, &statement,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW) << "the player was registered";
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), "e2e-7");
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)), "Zoë & Max=1+1");
    // A second step that finds no row proves that the player was registered just once.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << "once";
    // Statements go first: sqlite3_close refuses to close a connection that still has one open.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Two installs of the game, one player: the second, fresh, signs in and shows the first one's
// levels and stars, on the level menu too.
TEST(OnlineRun, AFreshInstallSignedInAsTheSamePlayerShowsTheEarlierInstallsProgress) {
    const std::string dir = e2e::freshDir("online-follow");
    // Comes before the service, which needs its address at start, and is therefore destroyed after
    // it.
    TokenCheck network("e2e-8");
    Service service(dir + "/board.sqlite3", network.url());
    ASSERT_EQ(service.url().rfind("http://127.0.0.1:", 0), 0u) << service.firstLine();
    const std::string settings = dir + "/settings.json";
    std::ofstream(settings) << R"({"LeaderboardManager": {"serverURL": ")" << service.url()
                            << R"("}, "DesktopSocialNetwork": {"userId": "e2e-8",
                                   "firstName": "Ada"}})";
    const std::vector<std::string> answer = answerOfLevelOne();
    ASSERT_GE(answer.size(), 2u);
    // Shared by both installs, so they sign in with the same steps; each script adds its own
    // ending and quit.
    const std::string signIn = "wait 4.5\ntap btnShare\nwait 0.3\ntap btnSocialSignIn\n";
    std::string first =
        signIn + "wait 1.0\ntap btnStart\nwait 2.2\ntap levelButton(Clone)\nwait 2.5\n";
    for (const std::string& node : answer) {
        first += "tap node_" + node + "\n";
    }
    first += "wait 2.0\nquit\n";
    const std::string firstData = dir + "/first";
    const e2e::GameRun played =
        e2e::runGame({"--headless", "--data-dir", firstData, "--settings", settings}, first);
    ASSERT_EQ(played.status, 0) << played.err;
    const auto stars = e2e::storedInt(firstData, "levelStar_0");
    ASSERT_TRUE(stars.has_value() && *stars >= 1) << "level 1 was won with stars";
    // Demands that no value is found under this key; a stored 0 would fail as well.
    ASSERT_EQ(e2e::storedInt(firstData, "LeaderboardManager::pendingScores"), std::nullopt);

    // A new data directory with the same settings: the two installs share the service and the user
    // id but no saved data, so level 1's stars must arrive through the service.
    const std::string freshData = dir + "/fresh";
    const std::string shot = dir + "/fresh-level-menu.png";
    // The dump is taken before btnStart is tapped, so the progress has to be merged while the game
    // is still on the main menu. The screenshot then shows the level menu.
    const e2e::GameRun fresh = e2e::runGame(
        {"--headless", "--data-dir", freshData, "--settings", settings},
        signIn + "wait 3.0\ndump\ntap btnStart\nwait 2.5\nscreenshot " + shot + "\nquit\n");
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_NE(fresh.err.find("Leaderboard: progress from the service merged (1 level(s)"),
              std::string::npos)
        << fresh.err;
    ASSERT_EQ(fresh.dumps().size(), 1u);
    const nlohmann::json dump = nlohmann::json::parse(fresh.dumps()[0]);
    EXPECT_EQ(dump["online"]["playerID"], 1) << "the same player, proven by the social token";
    EXPECT_EQ(dump["gameData"]["levelPassed"], 1);
    EXPECT_EQ(dump["gameData"]["lvStar"][0], *stars);
    // stars is known to hold a value, so a fresh install that shows the progress but does not save
    // it fails here.
    EXPECT_EQ(e2e::storedInt(freshData, "levelStar_0"), stars);
    EXPECT_EQ(e2e::storedInt(freshData, "levelScore_0"), e2e::storedInt(firstData, "levelScore_0"));
    std::printf("# the fresh install's level menu: %s\n", shot.c_str());
}

#endif

}  // namespace
