// The handlers over a store the test controls: what the operator sees when the database goes
// away (/healthz, the database error count), and that a database's 503 reaches the client.
#include <gtest/gtest.h>

#include "handlers.h"
#include "metrics.h"
#include "player_token.h"
#include "store.h"

namespace {

using leaderboard::Outcome;
using leaderboard::PlayerOutcome;

// A store whose database is up or down as the test says; one player, id 1, secret "s".
class SwitchedStore final : public leaderboard::Store {
  public:
    // Read on every call, so a test can take the database away and bring it back under the same
    // `Handlers`.
    bool up = true;
    // Counts calls to `addScore`, failed ones included, which shows whether a request got as far
    // as the write.
    int writes = 0;

    std::string describe() const override { return "switched"; }
    bool ping() override { return up; }
    PlayerOutcome createPlayer(const std::string&, const std::string&,
                               const std::string&) override {
        return down<PlayerOutcome>();
    }
    PlayerOutcome findPlayer(const std::string&) override { return down<PlayerOutcome>(); }
    // Gives out the hash of the secret, not the secret itself, so a request for player 1 has to
    // carry the bearer token "s". While the database is down the answer is 503 even for an unknown
    // id, so an outage is not mistaken for a missing player.
    PlayerOutcome playerByID(int id) override {
        if (!up) {
            return down<PlayerOutcome>();
        }
        return id == 1 ? PlayerOutcome{200, "", 1, leaderboard::tokenHash("s")}
                       : PlayerOutcome{404, "no such player", -1, ""};
    }
    Outcome updatePlayer(int, const std::string&, const std::string&) override {
        return down<Outcome>();
    }
    Outcome addScore(int, const std::string&, int, int, int, bool) override {
        // Counted before `up` is looked at, so an attempt during an outage would show too.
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
    // Despite its name this answers for both states: 200 with an empty JSON list while `up`, 503
    // with a message otherwise. It works for `Outcome` and `PlayerOutcome` alike because it sets
    // just the status and body they share and leaves the rest at their defaults.
    template <class T>
    T down() {
        T outcome;
        outcome.status = up ? 200 : 503;
        outcome.body = up ? "[]" : "the database cannot be reached";
        return outcome;
    }
};

leaderboard::HttpRequest post(const std::string& path, const std::string& body,
                              const std::string& token = "") {
    leaderboard::HttpRequest request;
    request.method = "POST";
    request.path = path;
    request.peerAddress = "192.0.2.1";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    // An empty token leaves the Authorization header out altogether, which is how the leaderboard
    // queries below are sent.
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
    leaderboard::Handlers handlers(store, rules, nullptr, metrics,
                                   [] { return leaderboard::HttpLoad{}; });
    // The player id and the secret "s" sent with it match the one player of `SwitchedStore`, so
    // while the store is up nothing but the database state can change the answer.
    const std::string score = "playerID=1&gameID=strokewise&level=0&score=5&stars=1";

    EXPECT_EQ(handlers.handle(get("/healthz")).status, 200);
    EXPECT_EQ(handlers.handle(post("/players/add_score", score, "s")).status, 200);

    store.up = false;
    const auto health = handlers.handle(get("/healthz"));
    EXPECT_EQ(health.status, 503);
    EXPECT_EQ(health.body, "the database does not answer");
    // The handler looks the player up to check the secret before it writes, so this 503 comes from
    // `playerByID` and `addScore` is not reached.
    const auto write = handlers.handle(post("/players/add_score", score, "s"));
    EXPECT_EQ(write.status, 503);
    EXPECT_EQ(write.body, "the database cannot be reached");
    const auto board =
        handlers.handle(post("/levels/get_leaderboard", "gameID=strokewise&level=0&limit=5"));
    EXPECT_EQ(board.status, 503);
    // The three errors are the failed ping of /healthz, the player lookup and the leaderboard
    // query, one for each failed request. The newline in the pattern ends the number, so a count
    // such as 30 would not match.
    EXPECT_NE(handlers.handle(get("/metrics")).body.find("strokewise_database_errors_total 3\n"),
              std::string::npos);

    store.up = true;
    EXPECT_EQ(handlers.handle(get("/healthz")).status, 200) << "ready again by itself";
    // The single write is the one made before the outage. `addScore` counts even when it fails, so
    // a second call would have made this 2.
    EXPECT_EQ(store.writes, 1) << "the write while down stopped at the player lookup";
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
    // Differs from the accepted request above in the game id alone, so the 400 can have no other
    // cause.
    const auto other =
        handlers.handle(post("/levels/get_leaderboard", "gameID=other&level=0&limit=5"));
    EXPECT_EQ(other.status, 400);
    EXPECT_EQ(other.body, "unknown gameID \"other\"");
    // A known path with the wrong method gets 405, while a path that does not exist gets 404.
    const auto method = handlers.handle(get("/players/add"));
    EXPECT_EQ(method.status, 405);
    EXPECT_EQ(handlers.handle(get("/nowhere")).status, 404);
}

}  // namespace
