// Progress that follows the player, over libcurl against the real service on the loopback
// interface: a fresh install signed in as the same social user takes up the levels and stars of
// the earlier one, and wins made while the service is away reach its board, once each, after it
// comes back.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "online/leaderboard_manager.h"
#include "platform/window.h"
#include "running_server.h"
#include "stand_in.h"
#include "tests/support/run_until.h"

namespace {

using namespace std::chrono_literals;
using leaderboard_test::RunningServer;
using online_loopback::StandIn;

// The social network's token check, as the service asks it: this token is social id "fb-1"'s.
void checksTheSocialToken(httplib::Server& s) {
    s.Post("/verify", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("access_token") == "token-of-fb-1") {
            res.set_content(R"({"id":"fb-1"})", "application/json");
        } else {
            res.status = 400;
        }
    });
}

// One installed game: its own saved data, the leaderboard client over libcurl.
class Device {
  public:
    explicit Device(const std::string& serverURL) {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.setHttp(sw::platform::createHttpClient());
        runtime.settings().mergeText(R"({"LeaderboardManager": {"gameID": "sw", "serverURL": ")" +
                                         serverURL + R"(", "retrySeconds": 1}})",
                                     "test settings");
        board = &runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
        GameData::getInstance().loadProgress();
    }
    ~Device() { runtime.setHttp(std::make_unique<sw::OfflineHttpClient>()); }
    // Runs frames until the condition holds; false if it never did within the wall-clock limit.
    bool until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        return testing_support::runFramesUntil(runtime, done, limit);
    }
    // Signs in as the social login does: registration, then the player's progress.
    bool signIn() {
        bool synced = false;
        board->AddPlayer(
            "fb-1", "Ada",
            [this, &synced] {
                if (board->IsValidPlayer()) {
                    board->SyncProgress([&synced] { synced = true; });
                } else {
                    synced = true;
                }
            },
            "token-of-fb-1");
        return until([&synced] { return synced; }) && board->IsValidPlayer();
    }
    bool sendAll() {
        return until([this] { return board->PendingScoreCount() == 0; });
    }
    int saved(const std::string& key) { return runtime.prefs().getInt(key, 0); }

    sw::Runtime runtime;
    LeaderboardManager* board = nullptr;
};

TEST(ProgressLoopback, AFreshInstallSignedInAsTheSamePlayerTakesUpItsLevelsAndStars) {
    StandIn network(checksTheSocialToken);
    RunningServer service("progress", [&network](leaderboard::ServerOptions& o) {
        o.verifyURL = network.url() + "/verify";
    });
    const std::string url = "http://127.0.0.1:" + std::to_string(service.port());
    {
        Device first(url);
        ASSERT_TRUE(first.signIn());
        first.board->SendWin(0, 100, 3);
        first.board->SendWin(1, 40, 1);
        first.board->SendWin(4, 60, 2);
        ASSERT_TRUE(first.sendAll());
    }
    Device fresh(url);
    ASSERT_EQ(fresh.saved("levelPassed"), 0);
    fresh.runtime.prefs().setInt("levelScore_1", 70);  // a better win made here meanwhile
    fresh.runtime.prefs().setInt("levelStar_1", 2);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(fresh.signIn()) << "no secret here: the social token proves the player";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("# sign-in to merged progress on a fresh install: %lld ms\n",
                static_cast<long long>(took.count()));
    EXPECT_EQ(fresh.board->playerID, 1) << "the same player";
    EXPECT_EQ(fresh.saved("levelPassed"), 5);
    EXPECT_EQ(fresh.saved("levelScore_0"), 100);
    EXPECT_EQ(fresh.saved("levelStar_0"), 3);
    EXPECT_EQ(fresh.saved("levelScore_1"), 70) << "the better local score stays";
    EXPECT_EQ(fresh.saved("levelStar_1"), 2);
    EXPECT_EQ(fresh.saved("levelStar_4"), 2);
    const GameData& data = GameData::getInstance();
    EXPECT_EQ(data.levelPassed, 5);
    EXPECT_EQ(data.lvStar.at(4), 2);
    EXPECT_EQ(data.bestScore, 100 + 70 + 60);
}

TEST(ProgressLoopback, OfflineWinsReachTheBoardOnceEachWhenTheServiceComesBack) {
    auto port = std::make_shared<int>(0);
    RunningServer service("offline", [port](leaderboard::ServerOptions& o) { o.port = *port; });
    *port = service.port();
    Device device("http://127.0.0.1:" + std::to_string(*port));
    ASSERT_TRUE(device.signIn());

    service.halt();
    device.board->SendWin(2, 77, 3);
    device.board->SendWin(3, 50, 1);
    ASSERT_TRUE(device.until([&device] {
        return device.runtime.log().contains(
            "Leaderboard: 2 win(s) kept to send when the service answers again");
    }));
    EXPECT_EQ(device.board->PendingScoreCount(), 2u);

    service.start();  // the same port, the same database
    ASSERT_TRUE(device.sendAll());
    for (int second = 0; second < 3; ++second) {
        device.until([] { return false; }, 1s);  // retries would have come by now
    }
    int taken = 0;
    for (const std::string& line : service.accessLog()) {
        taken += line.find("/players/add_score") != std::string::npos &&
                         line.find(" 200 ") != std::string::npos
                     ? 1
                     : 0;
    }
    EXPECT_EQ(taken, 2) << "each win once";
    const auto [status, body] =
        service.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "2"}, {"limit", "5"}});
    ASSERT_EQ(status, 200);
    const nlohmann::json board = nlohmann::json::parse(body);
    ASSERT_EQ(board.size(), 1u);
    EXPECT_EQ(board[0]["s"], "77");
}

}  // namespace
