// A load client for the leaderboard service: N keep-alive clients, each a player of its own
// (registered first, with the secret the service hands out sent on every request), for a fixed
// number of seconds; then one line of results. Used by bench/leaderboard/run.sh.
//   leaderboard_load --port P [--host H] [--clients N] [--seconds S] [--op write|rank]
//                    [--seed-levels L] [--name PREFIX] [--game ID]
// write: add_score to the levels in turn with a score one higher than the client's last on each,
// so that every write raises a stored best (a player of its own has 260 x 121 such writes before
// it reaches the top); rank: get_scores_with_ranking of the client's player, after it has sent a
// score on each of its first L levels (default 20). The result line counts the writes that did
// not change a row ("kept").
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Defaults for whatever the command line leaves out. Port 0 stands for "not given", and main
// refuses it.
struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    int clients = 1;
    double seconds = 5;
    std::string op = "write";
    int seedLevels = 20;
    std::string name = "load";
    std::string game = "strokewise";
};

struct Player {
    std::string id;
    httplib::Headers headers;
};

// Each load thread gets a connection of its own. Keep-alive reuses it between requests, so
// connection setup stays out of most latencies. The timeouts are in seconds.
std::unique_ptr<httplib::Client> connect(const Options& options) {
    auto client = std::make_unique<httplib::Client>(options.host, options.port);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    return client;
}

// Fills in the player only when the service answers 200; on failure it prints the reason and
// leaves the player untouched.
bool registerPlayer(httplib::Client& client, const std::string& socialId, Player& player) {
    auto reply = client.Post(
        "/players/add", httplib::Params{{"facebookId", socialId}, {"name", "Load " + socialId}});
    if (!reply || reply->status != 200) {
        // A missing reply means the transport failed, so the library's error is printed in place
        // of a status. The temporary strings live until the call ends, which keeps the c_str()
        // pointers valid.
        std::fprintf(stderr, "registration of %s failed: %s\n", socialId.c_str(),
                     reply ? (std::to_string(reply->status) + " " + reply->body).c_str()
                           : httplib::to_string(reply.error()).c_str());
        return false;
    }
    player.id = reply->body;
    const std::string token = reply->get_header_value("X-Player-Token");
    // With no token in the reply the headers stay empty and later requests go out without
    // Authorization.
    if (!token.empty()) {
        player.headers = {{"Authorization", "Bearer " + token}};
    }
    return true;
}

// 1: the best was raised, 0: kept the better score, -1: failed.
int addScore(httplib::Client& client, const Options& options, const Player& player, int level,
             int score) {
    auto reply = client.Post("/players/add_score", player.headers,
                             httplib::Params{{"playerID", player.id},
                                             {"gameID", options.game},
                                             {"level", std::to_string(level)},
                                             {"score", std::to_string(score)},
                                             {"stars", "2"}});
    if (!reply || reply->status != 200) {
        return -1;
    }
    return reply->body == "OK" ? 1 : 0;
}

bool rankedRead(httplib::Client& client, const Options& options, const Player& player) {
    auto reply = client.Post("/players/get_scores_with_ranking", player.headers,
                             httplib::Params{{"playerID", player.id}, {"gameID", options.game}});
    // A 200 is not enough: the body must open like a JSON array, so any other answer counts as a
    // failure.
    return reply && reply->status == 200 && !reply->body.empty() && reply->body[0] == '[';
}

int usage() {
    std::fprintf(stderr,
                 "usage: leaderboard_load --port P [--host H] [--clients N] [--seconds S]\n"
                 "                        [--op write|rank] [--seed-levels L] [--name PREFIX]\n"
                 "                        [--game ID]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--host") {
            options.host = value;
        } else if (arg == "--port") {
            options.port = std::atoi(value.c_str());
        } else if (arg == "--clients") {
            options.clients = std::max(1, std::atoi(value.c_str()));
        } else if (arg == "--seconds") {
            options.seconds = std::atof(value.c_str());
        } else if (arg == "--op") {
            options.op = value;
        } else if (arg == "--seed-levels") {
            options.seedLevels = std::clamp(std::atoi(value.c_str()), 1, 260);
        } else if (arg == "--name") {
            options.name = value;
        } else if (arg == "--game") {
            options.game = value;
        } else {
            return usage();
        }
    }
    if (options.port <= 0 || (options.op != "write" && options.op != "rank") || argc % 2 == 0) {
        return usage();
    }

    std::vector<Player> players(options.clients);
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int i = 0; i < options.clients; ++i) {
        clients.push_back(connect(options));
        if (!registerPlayer(*clients[i], options.name + "-" + std::to_string(i), players[i])) {
            return 1;
        }
        if (options.op == "rank") {
            for (int level = 0; level < options.seedLevels; ++level) {
                if (addScore(*clients[i], options, players[i], level, (level * 7 + i) % 121) < 0) {
                    std::fprintf(stderr, "seeding scores failed\n");
                    return 1;
                }
            }
        }
    }

    std::atomic<bool> go{false};
    std::atomic<long> failed{0};
    std::atomic<long> kept{0};
    std::vector<std::vector<double>> latencies(options.clients);
    std::vector<std::thread> threads;
    const auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(options.seconds * 1000));
    for (int i = 0; i < options.clients; ++i) {
        threads.emplace_back([&, i] {
            while (!go) {
                std::this_thread::yield();
            }
            for (long sent = 0; Clock::now() < deadline; ++sent) {
                const auto start = Clock::now();
                bool ok = true;
                if (options.op == "write") {
                    // Level by level, each pass one point higher than the last; the clients
                    // start on levels of their own, as players far apart in the game do.
                    const int written = addScore(*clients[i], options, players[i],
                                                 static_cast<int>((sent + i * 37) % 260),
                                                 static_cast<int>(std::min<long>(120, sent / 260)));
                    ok = written >= 0;
                    kept += written == 0 ? 1 : 0;
                } else {
                    ok = rankedRead(*clients[i], options, players[i]);
                }
                latencies[i].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                if (!ok) {
                    ++failed;
                }
            }
        });
    }
    const auto started = Clock::now();
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    std::vector<double> all;
    for (const auto& each : latencies) {
        all.insert(all.end(), each.begin(), each.end());
    }
    std::sort(all.begin(), all.end());
    auto percentile = [&](double p) {
        return all.empty()
                   ? 0.0
                   : all[std::min(all.size() - 1, static_cast<std::size_t>(p * all.size()))];
    };
    std::printf(
        "op=%s clients=%d requests=%zu failed=%ld rps=%.0f p50_ms=%.2f p99_ms=%.2f kept=%ld\n",
        options.op.c_str(), options.clients, all.size(), failed.load(),
        static_cast<double>(all.size()) / elapsed, percentile(0.50), percentile(0.99), kept.load());
    return failed == 0 ? 0 : 1;
}
