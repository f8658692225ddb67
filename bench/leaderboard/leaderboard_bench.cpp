// add_score requests a second from concurrent keep-alive clients against one service process on
// the loopback interface (a fresh SQLite file in WAL mode). Run a release build:
//   build/release/bench/leaderboard/leaderboard_bench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "server.h"

namespace {

// The shared fixture: a server on its own thread with a database in a directory named after the
// process id, plus 64 registered players. The constructor returns only once all of that is ready,
// so no setup falls into the timed loop.
struct Service {
    Service() {
        dir = std::filesystem::temp_directory_path() /
              ("strokewise-lb-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        leaderboard::ServerOptions options;
        // Port 0 lets the system pick a free port; the clients read the real one from
        // server->port().
        options.port = 0;
        options.database = (dir / "bench.sqlite3").string();
        // The clients are one address and a few players writing flat out.
        options.rules.perAddress = {};
        options.rules.perPlayer = {};
        // An empty log function keeps per-request output out of the measurement.
        options.accessLog = [](const std::string&) {};
        server = std::make_unique<leaderboard::Server>(options);
        std::string error;
        if (!server->open(error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        thread = std::thread([this] { server->run(); });
        // run() occupies the new thread, so wait here until it reports running before the first
        // client connects.
        while (!server->running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        httplib::Client client("127.0.0.1", server->port());
        for (int i = 0; i < 64; ++i) {
            auto reply = client.Post("/players/add",
                                     httplib::Params{{"facebookId", std::to_string(1000 + i)},
                                                     {"name", "Player " + std::to_string(i)}});
            if (!reply || reply->status != 200) {
                std::fprintf(stderr, "registration failed\n");
                std::exit(1);
            }
            // The reply body is the player's id and the header carries the token that add_score
            // requests send back.
            players.push_back(
                {reply->body,
                 {{"Authorization", "Bearer " + reply->get_header_value("X-Player-Token")}}});
        }
    }
    ~Service() {
        // stop() has to come first, as join() waits for run() to return.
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
    httplib::Client client("127.0.0.1", s.server->port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    int sent = 0;
    std::int64_t failed = 0;
    for (auto _ : state) {
        // Each thread cycles through its own block of eight players: thread 3 on its request 10
        // takes 3 * 8 + 10 % 8 = 26. Eight threads cover all 64 without sharing one.
        const auto& player = s.players[(state.thread_index() * 8 + sent % 8) % 64];
        auto result = client.Post("/players/add_score", player.authorization,
                                  httplib::Params{{"playerID", player.id},
                                                  {"gameID", "strokewise"},
                                                  {"level", std::to_string(sent % 260)},
                                                  {"score", std::to_string(sent % 120)},
                                                  {"stars", "2"}});
        if (!result || result->status != 200) {
            ++failed;
        }
        ++sent;
    }
    state.SetItemsProcessed(state.iterations());
    // The library adds up the counters of the threads, so this shows the total of failures.
    state.counters["failed"] = static_cast<double>(failed);
}
// Rates use wall time because a client thread mostly waits for the reply and burns little CPU of
// its own.
BENCHMARK(BM_AddScore)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
