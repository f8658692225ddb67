// The real strokewise-leaderboard processes through faults: a server killed in a write burst
// loses no score it acknowledged (alone on a SQLite file, or one of three on a PostgreSQL
// database), and a database restart is answered with 503 at once and then served again without
// a restart of the service.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "tests/support/postgres_cluster.h"

namespace {

namespace fs = std::filesystem;
using test_support::PostgresCluster;
using Clock = std::chrono::steady_clock;

const char* kGame = "strokewise";  // the game's own id, which the service takes by default

// One strokewise-leaderboard process on a free port; its output goes to a file, so it never
// writes into a closed pipe.
class ServiceProcess {
  public:
    ServiceProcess(const std::string& database, const fs::path& log) : log_(log) {
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            // Gone with the test program, even when it is killed.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) {
                ::_exit(126);
            }
            FILE* out = std::fopen(log.c_str(), "w");
            if (out != nullptr) {
                ::dup2(::fileno(out), STDOUT_FILENO);
                ::dup2(::fileno(out), STDERR_FILENO);
            }
            // No rate limits: the burst is one address and a few players writing flat out.
            ::execl(STROKEWISE_LEADERBOARD_BINARY, STROKEWISE_LEADERBOARD_BINARY, "--port", "0",
                    "--db", database.c_str(), "--address-rate", "0", "--player-rate", "0",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~ServiceProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // The port from "listening on http://HOST:PORT", once it is printed (0: it was not).
    int port() {
        const std::string prefix = "listening on http://";
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::ifstream in(log_);
            std::string line;
            while (std::getline(in, line)) {
                const std::size_t at = line.find(prefix);
                const std::size_t colon =
                    at == std::string::npos ? std::string::npos : line.rfind(':');
                if (colon != std::string::npos && colon > at + prefix.size()) {
                    port_ = std::atoi(line.c_str() + colon + 1);
                }
            }
            if (port_ == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        return port_;
    }
    std::string output() const {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void killHard() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    fs::path log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A registered player: its id and, once the service issues them, its secret.
struct Player {
    int id = -1;
    std::string token;
};

httplib::Headers authorization(const Player& player) {
    if (player.token.empty()) {
        return {};
    }
    return {{"Authorization", "Bearer " + player.token}};
}

Player registerPlayer(httplib::Client& client, const std::string& socialId) {
    Player player;
    auto reply = client.Post(
        "/players/add", httplib::Params{{"facebookId", socialId}, {"name", "Player " + socialId}});
    if (reply && reply->status == 200) {
        player.id = std::atoi(reply->body.c_str());
        player.token = reply->get_header_value("X-Player-Token");
    }
    return player;
}

int sendScore(httplib::Client& client, const Player& player, int level, int score) {
    auto reply = client.Post("/players/add_score", authorization(player),
                             httplib::Params{{"playerID", std::to_string(player.id)},
                                             {"gameID", kGame},
                                             {"level", std::to_string(level)},
                                             {"score", std::to_string(score)},
                                             {"stars", "1"}});
    return reply ? reply->status : -1;
}

// The player's best of each level, read back through the service.
std::map<int, int> bests(httplib::Client& client, const Player& player) {
    std::map<int, int> byLevel;
    auto reply =
        client.Post("/players/get_scores", authorization(player),
                    httplib::Params{{"playerID", std::to_string(player.id)}, {"gameID", kGame}});
    EXPECT_TRUE(reply && reply->status == 200) << (reply ? reply->body : "no reply");
    if (reply && reply->status == 200) {
        for (const auto& row : nlohmann::json::parse(reply->body)) {
            byLevel[std::stoi(row.at("l").get<std::string>())] =
                std::stoi(row.at("s").get<std::string>());
        }
    }
    return byLevel;
}

// Writers that raise their players' scores step by step, each on levels of its own, each write
// to the next of the servers in turn, noting the highest score acknowledged (200) for each player
// and level. One server is killed with SIGKILL once a quarter of the writes are acknowledged.
class WriteBurst {
  public:
    static constexpr int kLevels = 4, kTopScore = 120;

    WriteBurst(std::vector<int> ports, std::vector<Player> players)
        : ports_(std::move(ports)), players_(std::move(players)) {}

    void run(std::size_t victim, const std::function<void()>& kill) {
        std::vector<std::thread> writers;
        for (std::size_t w = 0; w < players_.size(); ++w) {
            writers.emplace_back([this, w, victim] { write(w, victim); });
        }
        const auto giveUp = Clock::now() + std::chrono::seconds(60);
        while (answered < writes() / 4 && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        kill();
        killed_ = true;
        for (std::thread& writer : writers) {
            writer.join();
        }
    }

    // Every score acknowledged is there, read back through `client`.
    void expectKept(httplib::Client& client) {
        for (std::size_t w = 0; w < players_.size(); ++w) {
            const std::map<int, int> stored = bests(client, players_[w]);
            for (int level = 0; level < kLevels; ++level) {
                const auto found = stored.find(levelOf(w, level));
                ASSERT_NE(found, stored.end()) << "player " << w << " level " << level;
                EXPECT_GE(found->second, (acknowledged_[{w, level}]))
                    << "player " << w << " level " << level << " lost an acknowledged score";
                EXPECT_LE(found->second, kTopScore);
            }
        }
    }

    int writes() const { return static_cast<int>(players_.size()) * kLevels * kTopScore; }

    std::atomic<int> answered{0}, unanswered{0}, answeredByVictimBefore{0};

  private:
    static int levelOf(std::size_t writer, int level) {
        return static_cast<int>(writer) * kLevels + level;
    }

    void write(std::size_t w, std::size_t victim) {
        std::vector<std::unique_ptr<httplib::Client>> clients;
        for (int port : ports_) {
            clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", port));
            clients.back()->set_keep_alive(true);
            clients.back()->set_tcp_nodelay(true);
            clients.back()->set_connection_timeout(2);
            clients.back()->set_read_timeout(10);
        }
        std::size_t turn = w;
        for (int score = 1; score <= kTopScore; ++score) {
            for (int level = 0; level < kLevels; ++level) {
                const std::size_t server = turn++ % ports_.size();
                const bool before = !killed_;
                if (sendScore(*clients[server], players_[w], levelOf(w, level), score) != 200) {
                    ++unanswered;
                    continue;
                }
                ++answered;
                if (server == victim && before) {
                    ++answeredByVictimBefore;
                }
                std::lock_guard<std::mutex> guard(lock_);
                int& best = acknowledged_[{w, level}];
                best = std::max(best, score);
            }
        }
    }

    std::vector<int> ports_;
    std::vector<Player> players_;
    std::atomic<bool> killed_{false};
    std::mutex lock_;
    std::map<std::pair<std::size_t, int>, int> acknowledged_;  // (writer, level) -> highest 200
};

// Service processes of one test, their output in a folder of the test's own.
class ServiceProcesses : public ::testing::Test {
  protected:
    void SetUp() override {
        logs_ = fs::temp_directory_path() / ("strokewise-faults-" + std::to_string(::getpid()));
        fs::create_directories(logs_);
    }
    void TearDown() override {
        services_.clear();
        std::error_code ignored;
        fs::remove_all(logs_, ignored);
    }
    // Starts one more service process on a database; answers its port.
    int startService(const std::string& database) {
        services_.push_back(std::make_unique<ServiceProcess>(
            database, logs_ / ("service-" + std::to_string(services_.size()) + ".log")));
        const int port = services_.back()->port();
        EXPECT_GT(port, 0) << services_.back()->output();
        return port;
    }
    std::vector<Player> registerPlayers(int port, int count) {
        httplib::Client client("127.0.0.1", port);
        std::vector<Player> players;
        for (int i = 0; i < count; ++i) {
            players.push_back(registerPlayer(client, "burst-" + std::to_string(i)));
            EXPECT_GT(players.back().id, 0);
        }
        return players;
    }

    fs::path logs_;
    std::vector<std::unique_ptr<ServiceProcess>> services_;
};

TEST_F(ServiceProcesses, KillingTheServerOfASqliteFileInAWriteBurstLosesNoAcknowledgedScore) {
    const std::string file = (logs_ / "board.sqlite3").string();
    const int port = startService(file);
    ASSERT_GT(port, 0);
    WriteBurst burst({port}, registerPlayers(port, 4));
    burst.run(0, [this] { services_[0]->killHard(); });
    EXPECT_GT(burst.answeredByVictimBefore, 0);
    EXPECT_GT(burst.unanswered, 0) << "the burst went on after the kill";

    const int again = startService(file);
    ASSERT_GT(again, 0) << "the file opens after the kill";
    httplib::Client client("127.0.0.1", again);
    burst.expectKept(client);
}

// A SQLite file taken away under a running service: deleted (a clean-up gone wrong) or replaced
// by another file (a restore copied over it). Writes after it would land in a file no one opens
// again, so the service refuses them with 503 and says why, and its health check fails.
TEST_F(ServiceProcesses, ASqliteFileDeletedOrReplacedUnderTheServiceTakesNoMoreWrites) {
    struct Case {
        const char* name;
        void (*takeAway)(const fs::path& file);
        const char* why;
    };
    const Case cases[] = {
        {"deleted", [](const fs::path& file) { fs::remove(file); }, "was deleted"},
        {"replaced",
         [](const fs::path& file) {
             const fs::path copy = file.string() + ".copy";
             fs::copy_file(file, copy);
             fs::rename(copy, file);
         },
         "was replaced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = logs_ / (std::string(c.name) + ".sqlite3");
        const int port = startService(file.string());
        ASSERT_GT(port, 0);
        ServiceProcess& service = *services_.back();
        httplib::Client client("127.0.0.1", port);
        const Player player = registerPlayer(client, std::string("keeper-") + c.name);
        ASSERT_GT(player.id, 0);
        ASSERT_EQ(sendScore(client, player, 1, 10), 200);
        auto healthy = client.Get("/healthz");
        ASSERT_TRUE(healthy);
        EXPECT_EQ(healthy->status, 200);

        c.takeAway(file);
        auto refused = client.Post("/players/add_score", authorization(player),
                                   httplib::Params{{"playerID", std::to_string(player.id)},
                                                   {"gameID", kGame},
                                                   {"level", "1"},
                                                   {"score", "20"},
                                                   {"stars", "1"}});
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 503) << refused->body;
        EXPECT_NE(refused->body.find(c.why), std::string::npos) << refused->body;
        EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
        auto newcomer = client.Post("/players/add",
                                    httplib::Params{{"facebookId", "newcomer"}, {"name", "New"}});
        ASSERT_TRUE(newcomer);
        EXPECT_EQ(newcomer->status, 503) << "no registration lands in the lost file either";
        auto health = client.Get("/healthz");
        ASSERT_TRUE(health);
        EXPECT_EQ(health->status, 503);
        EXPECT_NE(health->body.find(c.why), std::string::npos) << health->body;
        const std::string log = service.output();
        EXPECT_NE(log.find(file.string() + " " + c.why), std::string::npos) << log;
    }
}

class ServiceOnPostgres : public ServiceProcesses {
  protected:
    void SetUp() override {
        std::string why;
        uri_ = cluster_.createDatabase("board", why);
        if (uri_.empty()) {
            PostgresCluster::unavailable(why);
            return;
        }
        ServiceProcesses::SetUp();
    }
    int startService() { return ServiceProcesses::startService(uri_); }

    PostgresCluster cluster_;
    std::string uri_;
};

TEST_F(ServiceOnPostgres, KillingOneOfThreeServersInAWriteBurstLosesNoAcknowledgedScore) {
    std::vector<int> ports;
    for (int i = 0; i < 3; ++i) {
        ports.push_back(startService());
        ASSERT_GT(ports.back(), 0);
    }
    WriteBurst burst(ports, registerPlayers(ports[0], 6));
    burst.run(1, [this] { services_[1]->killHard(); });
    EXPECT_GT(burst.answeredByVictimBefore, 0) << "the killed server was taking writes";
    EXPECT_GT(burst.unanswered, 0) << "writes to the killed server failed after it went";
    EXPECT_GT(burst.answered, burst.writes() / 2) << "the others went on serving";

    httplib::Client third("127.0.0.1", ports[2]);
    burst.expectKept(third);
}

TEST_F(ServiceOnPostgres, ADatabaseRestartIsAnswered503AtOnceAndServedAgainByItself) {
    const int port = startService();
    ASSERT_GT(port, 0);
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(30);
    const Player ada = registerPlayer(client, "1001");
    ASSERT_GT(ada.id, 0);
    ASSERT_EQ(sendScore(client, ada, 3, 40), 200);

    ASSERT_TRUE(cluster_.stop()) << cluster_.error();
    for (int score : {50, 60, 70}) {
        // Never a hang: the store's connection time-outs are seconds, far under this guard.
        const auto before = Clock::now();
        EXPECT_EQ(sendScore(client, ada, 3, score), 503);
        EXPECT_LT(Clock::now() - before, std::chrono::seconds(10));
    }

    ASSERT_TRUE(cluster_.start()) << cluster_.error();
    int status = -1;
    for (int i = 0; i < 150 && status != 200; ++i) {
        status = sendScore(client, ada, 3, 80);
        if (status != 200) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    EXPECT_EQ(status, 200) << "served again without a restart of the service";
    EXPECT_EQ(bests(client, ada)[3], 80);
    EXPECT_GT(registerPlayer(client, "2002").id, ada.id);
}

}  // namespace
