// add_score requests a second from concurrent keep-alive clients against one service process on
// the loopback interface (a fresh SQLite file in WAL mode), every one raising a stored best: each
// client has players of its own and raises their bests level by level, one point at a time, and
// "kept" counts the writes that changed nothing (0 when the load does what it says). Run a
// release build:
//   build/release/bench/leaderboard/leaderboard_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "server.h"

namespace {

constexpr int kClients = 64;     // the most clients a run has
constexpr int kPlayersEach = 8;  // the players of each client
constexpr int kLevels = 260;

struct Service {
    Service() {
        dir = std::filesystem::temp_directory_path() /
              ("strokewise-lb-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        leaderboard::ServerOptions options;
        options.port = 0;
        options.database = (dir / "bench.sqlite3").string();
        // The clients are one address and a few players writing flat out.
        options.rules.perAddress = {};
        options.rules.perPlayer = {};
        options.accessLog = [](const std::string&) {};
        server = std::make_unique<leaderboard::Server>(options);
        std::string error;
        if (!server->open(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        thread = std::thread([this] { server->run(); });
        while (!server->running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        httplib::Client client("127.0.0.1", server->port());
        for (int i = 0; i < kClients * kPlayersEach; ++i) {
            auto reply = client.Post("/players/add",
                                     httplib::Params{{"facebookId", std::to_string(1000 + i)},
                                                     {"name", "Player " + std::to_string(i)}});
            if (!reply || reply->status != 200) {
                std::fprintf(stderr, "registration failed\n");
                std::exit(1);
            }
            players.push_back(
                {reply->body,
                 {{"Authorization", "Bearer " + reply->get_header_value("X-Player-Token")}}});
        }
    }
    ~Service() {
        server->stop();
        thread.join();
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
    std::unique_ptr<leaderboard::Server> server;
    std::thread thread;
    struct Player {
        std::string id;
        httplib::Headers authorization;
    };
    std::vector<Player> players;
};

// A static local is built once even when several benchmark threads arrive together, so they all
// load the same server.
Service& service() {
    static Service running;
    return running;
}

void BM_AddScore(benchmark::State& state) {
    Service& s = service();
    // The writes each client slot has sent in earlier runs too, so that a run goes on raising
    // the bests where the last one stopped.
    static std::atomic<std::int64_t> sentBy[kClients];
    httplib::Client client("127.0.0.1", s.server->port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    std::atomic<std::int64_t>& sent = sentBy[state.thread_index() % kClients];
    std::int64_t failed = 0, kept = 0;
    for (auto _ : state) {
        const std::int64_t n = sent++;
        const auto& player =
            s.players[(state.thread_index() % kClients) * kPlayersEach + n % kPlayersEach];
        const std::int64_t visit = n / kPlayersEach;
        auto result = client.Post(
            "/players/add_score", player.authorization,
            httplib::Params{
                {"playerID", player.id},
                {"gameID", "strokewise"},
                {"level", std::to_string(visit % kLevels)},
                {"score", std::to_string(std::min<std::int64_t>(120, 1 + visit / kLevels))},
                {"stars", "2"}});
        if (!result || result->status != 200) {
            ++failed;
        } else if (result->body != "OK") {
            ++kept;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["failed"] = static_cast<double>(failed);
    state.counters["kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_AddScore)->Threads(1)->Threads(8)->Threads(kClients)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
