// The handlers over a store the test controls: what the operator sees when the database goes
// away (/healthz, the database error count), that a database's 503 reaches the client, and that
// a score is answered only once the store says its write is durable, without holding a handler
// thread meanwhile.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "handlers.h"
#include "http_server.h"
#include "metrics.h"
#include "player_token.h"
#include "store.h"

namespace {

using leaderboard::Outcome;
using leaderboard::PlayerOutcome;

// A store whose database is up or down as the test says; one player, id 1, secret "s".
class SwitchedStore final : public leaderboard::Store {
  public:
    // The test flips this between requests; the methods below read it on each call, so a single
    // change takes the whole store down or brings it back.
    bool up = true;
    // Counts calls to addScore, including those made while the store is down, so an unchanged
    // count proves a request was stopped before it got that far.
    int writes = 0;

    std::string describe() const override { return "switched"; }
    bool ping() override { return up; }
    PlayerOutcome createPlayer(const std::string&, const std::string&,
                               const std::string&) override {
        return down<PlayerOutcome>();
    }
    PlayerOutcome findPlayer(const std::string&) override { return down<PlayerOutcome>(); }
    PlayerOutcome playerByID(int id) override {
        if (!up) {
            return down<PlayerOutcome>();
        }
        // Holds the hash of the secret, not the secret itself, so a request sent with the bearer
        // token "s" passes the handlers' check. Any id but 1 gets a 404 with the id -1.
        return id == 1 ? PlayerOutcome{200, "", 1, leaderboard::tokenHash("s")}
                       : PlayerOutcome{404, "no such player", -1, ""};
    }
    Outcome updatePlayer(int, const std::string&, const std::string&) override {
        return down<Outcome>();
    }
    Outcome addScore(int, const std::string&, int, int, int, bool) override {
        // Counted before looking at up, so a write that reached a store that is down would show as
        // well.
        ++writes;
        return up ? Outcome{200, "OK"} : down<Outcome>();
    }
    Outcome getScores(int, const std::string&) override { return down<Outcome>(); }
    Outcome getScoresWithRanking(int, const std::string&) override { return down<Outcome>(); }
    Outcome getLeaderboard(const std::string&, int, int) override { return down<Outcome>(); }
    Outcome getMaxLevels(const std::string&, const std::vector<std::string>&) override {
        return down<Outcome>();
    }

  private:
    // Serves both outcome types, since each has a status and a body. Despite its name it also
    // gives the answer for a store that is up: 200 with an empty JSON list. The other fields keep
    // their defaults.
    template <class T>
    T down() {
        T outcome;
        outcome.status = up ? 200 : 503;
        outcome.body = up ? "[]" : "the database cannot be reached";
        return outcome;
    }
};

// Builds a form request that is handed straight to the handlers, with no socket involved. Without
// a token the Authorization header is left out altogether rather than sent empty.
leaderboard::HttpRequest post(const std::string& path, const std::string& body,
                              const std::string& token = "") {
    leaderboard::HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.peerAddress = "192.0.2.1";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    if (!token.empty()) {
        request.headers.emplace_back("Authorization", "Bearer " + token);
    }
    request.body = body;
    return request;
}

leaderboard::HttpRequest get(const std::string& path) {
    leaderboard::HttpRequest request;
    request.method = "GET";
    request.path = path;
    request.peerAddress = "192.0.2.1";
    return request;
}

TEST(Handlers, ADatabaseThatIsDownIsReadyNoMoreAnswers503AndIsCounted) {
    SwitchedStore store;
    leaderboard::Metrics metrics;
    leaderboard::ServiceRules rules;
    // No HTTP server runs in this test, so the load the handlers ask for is a default-constructed
    // one.
    leaderboard::Handlers handlers(store, rules, nullptr, metrics,
                                   [] { return leaderboard::HttpLoad{}; });
    const std::string score = "playerID=1&gameID=strokewise&level=0&score=5&stars=1";

    EXPECT_EQ(handlers.handle(get("/healthz")).status, 200);
    EXPECT_EQ(handlers.handle(post("/players/add_score", score, "s")).status, 200);

    store.up = false;
    const auto health = handlers.handle(get("/healthz"));
    // First counted failure: ping returned false.
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body, "the database does not answer");
    const auto write = handlers.handle(post("/players/add_score", score, "s"));
    // Second counted failure: playerByID gives 503 when down, and the handlers pass its status and
    // body on instead of turning it into a refused token.
    EXPECT_EQ(write.status, 503);
    EXPECT_EQ(write.body, "the database cannot be reached");
    const auto board =
        handlers.handle(post("/levels/get_leaderboard", "gameID=strokewise&level=0&limit=5"));
    EXPECT_EQ(board.status, 503);
    // The failed health check, score and leaderboard make 3; the two successes before them add
    // nothing. The newline in the searched text keeps 3 from matching a longer number such as 30.
    EXPECT_NE(handlers.handle(get("/metrics")).body.find("strokewise_database_errors_total 3\n"),
              std::string::npos);

    store.up = true;
    EXPECT_EQ(handlers.handle(get("/healthz")).status, 200) << "ready again by itself";
    EXPECT_EQ(store.writes, 1) << "the write while down stopped at the player lookup";
}

// The health check is answered on the event loop while a write went through lately; its probe
// write, when none did, goes to a handler thread; a lost file is a 503 at once.
TEST(Handlers, TheHealthCheckIsAnsweredAtOnceUnlessItMustProbeAWrite) {
    // The process id keeps test processes running at the same time out of each other's directory;
    // the removal below clears what an earlier process with the same id may have left.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("strokewise-health-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string error;
    auto store = leaderboard::Store::open((dir / "board.sqlite3").string(), error);
    ASSERT_NE(store, nullptr) << error;
    leaderboard::Metrics metrics;
    leaderboard::Handlers handlers(*store, leaderboard::ServiceRules{}, nullptr, metrics,
                                   [] { return leaderboard::HttpLoad{}; });

    // Must come before any write: an empty optional means the event loop has no answer of its own
    // and the request has to go through handle().
    EXPECT_EQ(handlers.answerAtOnce(get("/healthz")), std::nullopt)
        << "no write yet: the probe waits for its commit off the event loop";
    // This call makes the probe write itself, and that write is the recent one that lets the next
    // answerAtOnce reply without a handler thread.
    const auto probed = handlers.handle(get("/healthz"));
    EXPECT_EQ(probed.status, 200) << probed.body;
    const auto atOnce = handlers.answerAtOnce(get("/healthz"));
    ASSERT_TRUE(atOnce.has_value());
    EXPECT_EQ(atOnce->status, 200);
    EXPECT_EQ(atOnce->body, "ok");

    // The store still has the database open here. On POSIX a removed file stays usable through
    // handles already open, so the loss has to be noticed by more than a failing read or write.
    std::filesystem::remove(dir / "board.sqlite3");
    const auto lost = handlers.answerAtOnce(get("/healthz"));
    ASSERT_TRUE(lost.has_value());
    EXPECT_EQ(lost->status, 503);
    EXPECT_NE(lost->body.find("was deleted"), std::string::npos) << lost->body;
    // Only the lost file counts: neither the unanswered first check nor the successful probe adds
    // an error.
    EXPECT_NE(handlers.handle(get("/metrics")).body.find("strokewise_database_errors_total 1\n"),
              std::string::npos);
    // Closes the database before its directory is removed. The handlers still refer to this store,
    // so no request may be made after this line.
    store.reset();
    std::filesystem::remove_all(dir);
}

TEST(Handlers, OnlyTheConfiguredGameIDsAndMethodsAreTaken) {
    SwitchedStore store;
    leaderboard::Metrics metrics;
    leaderboard::ServiceRules rules;  // the game's own id only
    leaderboard::Handlers handlers(store, rules, nullptr, metrics,
                                   [] { return leaderboard::HttpLoad{}; });
    EXPECT_EQ(handlers.handle(post("/levels/get_leaderboard", "gameID=strokewise&level=0&limit=5"))
                  .status,
              200);
    // The store would answer 200 for any gameID while up, so this 400 can only come from the
    // handlers' own check.
    const auto other =
        handlers.handle(post("/levels/get_leaderboard", "gameID=other&level=0&limit=5"));
    EXPECT_EQ(other.status, 400);
    EXPECT_EQ(other.body, "unknown gameID \"other\"");
    const auto method = handlers.handle(get("/players/add"));
    // A known path with the wrong method gives 405, while a path that is not known at all gives
    // 404.
    EXPECT_EQ(method.status, 405);
    EXPECT_EQ(handlers.handle(get("/nowhere")).status, 404);
}

// A store whose score writes wait until the test lets them through, as a batch waits for its
// commit; one player, id 1, secret "s".
class HeldStore final : public leaderboard::Store {
  public:
    // Read without the lock, so set it before sending the request it should affect.
    bool full = false;  // answers every write at once as a full queue does

    std::string describe() const override { return "held"; }
    bool ping() override { return true; }
    PlayerOutcome createPlayer(const std::string&, const std::string&,
                               const std::string&) override {
        return {503, "not here"};
    }
    PlayerOutcome findPlayer(const std::string&) override { return {503, "not here"}; }
    PlayerOutcome playerByID(int id) override {
        return id == 1 ? PlayerOutcome{200, "", 1, leaderboard::tokenHash("s")}
                       : PlayerOutcome{404, "no such player", -1, ""};
    }
    Outcome updatePlayer(int, const std::string&, const std::string&) override {
        return {503, "not here"};
    }
    Outcome addScore(int, const std::string&, int, int, int, bool) override {
        // Reaching this call means a handler thread would have been blocked for the length of the
        // write, so it fails the test whatever the reply.
        ADD_FAILURE() << "a score of a parked request waits in the store, not on a handler thread";
        return {500, "waited"};
    }
    void addScoreLater(int, const std::string&, int, int score, int, bool,
                       std::function<void(Outcome)> done) override {
        if (full) {
            // Calls done before returning, on the caller's own thread, and parks nothing. The
            // trailing 1 is what reaches the client as "Retry-After: 1".
            done({503, "too many writes are waiting; try again shortly", 1});
            return;
        }
        std::lock_guard<std::mutex> guard(lock_);
        // Keeps the callback after the call returns, which frees the calling thread; commit() or
        // drainWrites() runs it later from another thread.
        held_.push_back({score, std::move(done)});
        changed_.notify_all();
    }
    void drainWrites() override { answerAll({503, "the service is stopping", 1}); }
    Outcome getScores(int, const std::string&) override { return {200, "[]"}; }
    Outcome getScoresWithRanking(int, const std::string&) override { return {200, "[]"}; }
    Outcome getLeaderboard(const std::string&, int, int) override { return {200, "[]"}; }
    Outcome getMaxLevels(const std::string&, const std::vector<std::string>&) override {
        return {200, "[]"};
    }

    // True once at least count writes are parked, also if they arrived before the call; false
    // after ten seconds, so a handler that blocks fails the test instead of hanging it. Writes
    // already answered no longer count.
    bool waitHeld(std::size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::seconds(10),
                                 [&] { return held_.size() >= count; });
    }
    // Lets every held write through, each answered with its own score.
    void commit() {
        std::vector<Held> held;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // Takes the whole list under the lock and runs the callbacks after releasing it. They
            // lead back into the handlers, and one that entered the store again would deadlock on
            // this mutex if it were still held. A write arriving meanwhile stays for the next
            // call.
            held.swap(held_);
        }
        for (Held& write : held) {
            write.done({200, "OK " + std::to_string(write.score)});
        }
    }

  private:
    struct Held {
        int score;
        std::function<void(Outcome)> done;
    };
    // Works as commit() does, but gives every write the same outcome. With nothing parked it does
    // nothing, so draining twice is harmless.
    void answerAll(const Outcome& outcome) {
        std::vector<Held> held;
        {
            std::lock_guard<std::mutex> guard(lock_);
            held.swap(held_);
        }
        for (Held& write : held) {
            write.done(outcome);
        }
    }
    // Guards held_; changed_ is notified whenever a write is added to it.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Held> held_;
};

// The handlers behind the real HTTP layer, with one handler thread, as the service wires them.
class ParkedScores : public ::testing::Test {
  protected:
    void SetUp() override {
        leaderboard::HttpLimits limits;
        // With a single thread, one handler that waited for its write would stall every other
        // request, which makes the blocking visible.
        limits.handlerThreads = 1;
        handlers_ = std::make_unique<leaderboard::Handlers>(store_, leaderboard::ServiceRules{},
                                                            nullptr, metrics_,
                                                            [] { return leaderboard::HttpLoad{}; });
        http_ = std::make_unique<leaderboard::HttpServer>(
            limits,
            leaderboard::HttpServer::LaterHandler([this](const leaderboard::HttpRequest& request,
                                                         leaderboard::HttpResponder responder) {
                // The responder moves on with the request, so the reply can be sent after this
                // lambda has returned.
                handlers_->handle(request, std::move(responder));
            }),
            [](const leaderboard::HttpRequest&, int, std::chrono::nanoseconds) {});
        // Set before listen(), so that no request can arrive ahead of it. An empty optional sends
        // the request on to the handler above.
        http_->answerAtOnce([this](const leaderboard::HttpRequest& request) {
            return handlers_->answerAtOnce(request);
        });
        std::string error;
        // Port 0 lets the system choose a free port; sendScore reads the chosen one from port().
        ASSERT_TRUE(http_->listen("127.0.0.1", 0, error)) << error;
    }
    void TearDown() override {
        // Allows no time for draining, but still answers writes a failed test left parked. After
        // the stop test this is a second stop.
        http_->stop(std::chrono::milliseconds(0), [this] { store_.drainWrites(); });
    }

    // A score sent on a connection of its own; the reply when it comes.
    std::future<httplib::Result> sendScore(int score) {
        const int port = http_->port();
        // The policy forces a real thread, as a deferred task would send nothing until get(). The
        // destructor of such a future waits for its task, so a test that ends early may wait for
        // the client's reply or its ten-second read timeout.
        return std::async(std::launch::async, [port, score] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(10, 0);
            return client.Post(
                "/players/add_score", {{"Authorization", "Bearer s"}},
                "playerID=1&gameID=strokewise&level=3&score=" + std::to_string(score) + "&stars=1",
                "application/x-www-form-urlencoded");
        });
    }

    // Members are destroyed in reverse order: the server goes first, then the handlers it calls,
    // and last the metrics and store the handlers refer to.
    HeldStore store_;
    leaderboard::Metrics metrics_;
    std::unique_ptr<leaderboard::Handlers> handlers_;
    std::unique_ptr<leaderboard::HttpServer> http_;
};

TEST_F(ParkedScores, AScoreIsAnsweredOnceItsWriteIsDurableAndHoldsNoHandlerThreadMeanwhile) {
    auto first = sendScore(10);
    auto second = sendScore(11);
    ASSERT_TRUE(store_.waitHeld(2)) << "both wait in the store with one handler thread";
    // The one handler thread is free for another request.
    httplib::Client other("127.0.0.1", http_->port());
    other.set_read_timeout(5, 0);
    const auto board = other.Post("/levels/get_leaderboard", "gameID=strokewise&level=0&limit=5",
                                  "application/x-www-form-urlencoded");
    ASSERT_TRUE(board);
    EXPECT_EQ(board->status, 200);
    // A short wait is enough: both writes are known to be parked, so a reply by now would have
    // been sent without the commit.
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "no reply before the write is durable";
    store_.commit();
    const auto one = first.get();
    const auto two = second.get();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->status, 200);
    // The two requests may reach the store in either order, so replies are matched by score: the
    // write of 10 answers "OK 10" to the client that sent 10.
    EXPECT_EQ(one->body, "OK 10") << "each request hears its own write's answer";
    EXPECT_EQ(two->body, "OK 11");
}

TEST_F(ParkedScores, AFullQueueOfWritesIsAnswered503WithWhenToTryAgain) {
    store_.full = true;
    const auto reply = sendScore(10).get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->get_header_value("Retry-After"), "1");
    // Asks the handlers directly, bypassing the server. The count must stay 0 although the client
    // got a 503, the same status a database that is down gives.
    EXPECT_NE(handlers_->handle(get("/metrics")).body.find("strokewise_database_errors_total 0\n"),
              std::string::npos)
        << "a full queue is the service's load, not a database fault";
}

TEST_F(ParkedScores, AStopAnswersEveryWriteStillWaiting) {
    std::vector<std::future<httplib::Result>> sent;
    for (int i = 0; i < 3; ++i) {
        sent.push_back(sendScore(20 + i));
    }
    // All three must be parked before the stop begins; one still connecting could be refused and
    // would get no reply at all.
    ASSERT_TRUE(store_.waitHeld(3));
    // The callback answers the parked writes as part of the stop. Nothing else in this test would,
    // since commit() is never called.
    http_->stop(std::chrono::milliseconds(50), [this] { store_.drainWrites(); });
    for (auto& reply : sent) {
        const auto result = reply.get();
        ASSERT_TRUE(result) << "answered, not cut off";
        EXPECT_EQ(result->status, 503);
        // The 1 comes from the outcome drainWrites() hands to every write, so clients are told
        // when to retry as they are with a full queue.
        EXPECT_EQ(result->get_header_value("Retry-After"), "1");
    }
}

}  // namespace
