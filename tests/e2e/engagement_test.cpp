// The rate prompt, analytics and reminders through the real program: a development build played
// until the win panel offers the rate form, the store page opened from it and never offered again
// after a restart; the won level in events.jsonl; play time that survives a kill after a pause;
// reminders kept where no user service manager runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_game.h"
#include "tests/support/levels.h"

namespace {

using testing_support::answerPath;

using nlohmann::json;

bool hasObject(const std::string& dumpLine, const std::string& name) {
    const json dump = json::parse(dumpLine, nullptr, false);
    for (const json& object : dump["objects"]) {
        const std::string path = object.value("path", "");
        const bool endsWithName =
            path.size() > name.size() &&
            path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0;
        if (path == name || endsWithName) {
            return true;
        }
    }
    return false;
}

std::optional<double> storedFloat(const std::string& dataDir, const std::string& key) {
    sqlite3* db = nullptr;
    const std::string path = dataDir + "/prefs.sqlite3";
    std::optional<double> value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ? AND type = 'float'", -1,
                               &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                value = sqlite3_column_double(statement, 0);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// From the logo to level 1 and its win; the panel has arrived when it ends.
std::string winFirstLevel(double waitBeforeWin) {
    std::string script = "wait 4.2\ntap btnStart\nwait 2.5\ntap levelButton(Clone)\nwait 2.5\n";
    script += "wait " + std::to_string(waitBeforeWin) + "\n";
    for (const std::string& node : answerPath(0)) {
        script += "tap node_" + node + "\n";
    }
    return script + "wait 1.5\ndump\n";
}

TEST(Engagement, TheWinPanelOffersTheRateFormOnceAndRatingOpensTheStorePage) {
    const std::string dataDir = e2e::freshDir("rate");
    // Two minutes of play before the first prompt: 20 seconds in a development build.
    const std::string settings = dataDir + "/rate.json";
    std::ofstream(settings) << R"({"RateManager": {"firstTriggerInMinutes": 2}})";
    const std::vector<std::string> args = {"--headless", "--development", "--data-dir",
                                           dataDir,      "--settings",    settings};

    const auto early = e2e::runGame(args, winFirstLevel(0) + "tap btnMenu\nwait 1.5\nquit\n");
    ASSERT_EQ(early.status, 0) << early.err;
    ASSERT_EQ(early.dumps().size(), 1u);
    EXPECT_FALSE(hasObject(early.dumps()[0], "RateDialog(Clone)")) << "too little play yet";
    ASSERT_EQ(e2e::storedInt(dataDir, "levelPassed"), 1);

    const auto first = e2e::runGame(args, winFirstLevel(12) + "tap btnRateNow\ndump\nquit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(first.dumps().size(), 2u);
    EXPECT_TRUE(hasObject(first.dumps()[0], "RateDialog(Clone)")) << first.err;
    EXPECT_FALSE(hasObject(first.dumps()[1], "RateDialog(Clone)")) << "closed by the rate button";
    EXPECT_NE(first.err.find("info: Opening URL https://strokewise.example/\n"), std::string::npos)
        << first.err;
    EXPECT_EQ(e2e::storedInt(dataDir, "RateManager::rated"), 1);
    EXPECT_EQ(e2e::storedInt(dataDir, "RateManager::nextInterval"), 2 + 20);

    // The won levels reached the social network's events, one object a line.
    std::istringstream events(readFile(dataDir + "/events.jsonl"));
    int progress = 0;
    int activations = 0;
    for (std::string line; std::getline(events, line);) {
        const json event = json::parse(line, nullptr, false);
        ASSERT_FALSE(event.is_discarded()) << line;
        progress += event.value("name", "") == "Progress_Level_0" && event["value"] == 1.0;
        activations += event.value("name", "") == "activate_app";
    }
    EXPECT_EQ(progress, 2) << "level 1 won in each run";
    // Each start reports twice: the analytics back end and the social network's manager each
    // activate the app once the SDK is ready.
    EXPECT_EQ(activations, 4) << "two a start";

    const auto again = e2e::runGame(args, winFirstLevel(30) + "quit\n");
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(again.dumps().size(), 1u);
    EXPECT_FALSE(hasObject(again.dumps()[0], "RateDialog(Clone)")) << "rated: never offered again";
    EXPECT_EQ(again.err.find("Opening URL"), std::string::npos);
}

// Starts the program on a pipe, feeds it the lines, waits for the one dump they end with, then
// kills it without a chance to save.
bool runThenKill(const std::vector<std::string>& args, const std::string& script) {
    int toGame[2];
    int fromGame[2];
    if (::pipe(toGame) != 0 || ::pipe(fromGame) != 0) {
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(toGame[0], 0);
        ::dup2(fromGame[1], 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 2);
        ::close(toGame[1]);
        ::close(fromGame[0]);
        std::vector<std::string> owned = {STROKEWISE_BINARY};
        owned.insert(owned.end(), args.begin(), args.end());
        owned.push_back("--script");
        owned.push_back("-");
        std::vector<char*> argv;
        for (std::string& arg : owned) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(toGame[0]);
    ::close(fromGame[1]);
    const bool written =
        ::write(toGame[1], script.data(), script.size()) == static_cast<ssize_t>(script.size());
    // The dump line says every command before it has run.
    std::string out;
    char buffer[4096];
    while (written && out.find("}\n") == std::string::npos) {
        const ssize_t got = ::read(fromGame[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(toGame[1]);
    ::close(fromGame[0]);
    return written && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL &&
           out.find("}\n") != std::string::npos;
}

TEST(Engagement, PlayTimeSurvivesAKillAfterAPause) {
    const std::string dataDir = e2e::freshDir("kill");
    const std::vector<std::string> args = {"--headless", "--data-dir", dataDir};
    ASSERT_TRUE(runThenKill(args, "wait 30\npause\ndump\n"));
    const auto afterPause = storedFloat(dataDir, "RateManager::gameTime");
    ASSERT_TRUE(afterPause.has_value()) << "saved at the pause";
    // On a fresh install the first reading defaults to the game clock at the manager's start,
    // which the main menu makes after the logo's 3 seconds: those count twice, once.
    const double logo = 3.0;
    EXPECT_NEAR(*afterPause, 30 + logo, 0.5);

    // A run that is killed while playing, without a pause, loses only its own time.
    ASSERT_TRUE(runThenKill(args, "wait 20\nresume\ndump\n"));
    EXPECT_NEAR(storedFloat(dataDir, "RateManager::gameTime").value_or(0), 30 + logo, 0.5);
    ASSERT_TRUE(runThenKill(args, "wait 10\npause\ndump\n"));
    EXPECT_NEAR(storedFloat(dataDir, "RateManager::gameTime").value_or(0), 40 + logo, 0.5)
        << "accumulated across runs";
}

TEST(Engagement, AHeadlessRunKeepsTheRemindersItWouldArm) {
    const std::string dataDir = e2e::freshDir("reminders");
    const auto run =
        e2e::runGame({"--headless", "--data-dir", dataDir, "--wall-clock", "2026-05-03T15:00:00"},
                     "wait 4.5\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("info: Reminders: user timers are off in this run, so none will be "
                           "shown; the schedule is kept in " +
                           dataDir + "/notifications.json\n"),
              std::string::npos)
        << "a scripted run never arms timers in the player's session";
    ASSERT_EQ(run.dumps().size(), 1u);
    const json dump = json::parse(run.dumps()[0]);
    const json& pending = dump["notifications"]["pending"];
    ASSERT_EQ(pending.size(), 3u) << dump["notifications"].dump();
    EXPECT_EQ(pending[0]["id"], 1);
    EXPECT_EQ(pending[2]["id"], 3);
    const json saved = json::parse(readFile(dataDir + "/notifications.json"), nullptr, false);
    ASSERT_TRUE(saved.is_object());
    EXPECT_EQ(saved["pending"].size(), 3u);
    EXPECT_EQ(saved["pending"][1]["fireAtEpoch"].get<long long>() -
                  saved["pending"][0]["fireAtEpoch"].get<long long>(),
              48 * 3600);
}

}  // namespace
