// Players own their scores: each registration's secret, the secret asked for on every request that
// names a player, a known social id registered again only with proof, the debug path only when
// allowed, per-client rate limits, and an access log that holds no secret.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <fstream>
#include <future>
#include <iterator>
#include <regex>

#include "player_token.h"
#include "raw_client.h"
#include "running_server.h"

namespace {

using leaderboard_test::RunningServer;
using Reply = std::pair<int, std::string>;
using namespace std::chrono_literals;

// Level and stars are fixed, so every score made here lands on the one board that boardOfLevel4
// reads.
httplib::Params scoreOf(int player, int score) {
    return {{"playerID", std::to_string(player)},
            {"gameID", "sw"},
            {"level", "4"},
            {"score", std::to_string(score)},
            {"stars", "2"}};
}

// Returns the raw reply body. Tests compare it whole, so the order of the keys and the numbers
// sent as strings are part of what they expect.
std::string boardOfLevel4(RunningServer& server) {
    return server
        .form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "4"}, {"limit", "9"}})
        .second;
}

TEST(PlayerSecrets, EachRegistrationGetsItsOwnSecretAndTheDatabaseKeepsOnlyItsHash) {
    RunningServer server("secrets");
    const auto ada = server.join("1001", "Ada");
    const auto bo = server.join("2002", "Bo");
    const std::regex hex64("[0-9a-f]{64}");
    EXPECT_TRUE(std::regex_match(ada.token, hex64)) << ada.token;
    EXPECT_TRUE(std::regex_match(bo.token, hex64)) << bo.token;
    EXPECT_NE(ada.token, bo.token);
    // The server is stopped before its database is opened directly and its files are read byte by
    // byte.
    server.halt();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server.database().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT token_hash FROM players ORDER BY id", -1, &statement,
                                 nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    // Ada registered first, so the lowest id, and with it the first row, is hers.
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
              leaderboard::tokenHash(ada.token));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized statement.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Nowhere in the files (database, write-ahead log) is the secret itself.
    for (const auto& entry : std::filesystem::directory_iterator(server.dir())) {
        // Opened in binary mode because database pages are not text, and the search must see the
        // bytes as they are stored.
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_EQ(bytes.find(ada.token), std::string::npos) << entry.path();
    }
    server.start();
}

// Each of four requests is tried with five bad credentials and then with the right one. Debug
// scores are allowed only so that set_score can be among the four; without that option its path
// answers 404 before the secret matters.
TEST(PlayerSecrets, EveryRequestThatNamesAPlayerNeedsThatPlayersSecret) {
    RunningServer server("bearer",
                         [](leaderboard::ServerOptions& o) { o.rules.allowDebugScores = true; });
    const auto ada = server.join("1001", "Ada");
    const auto bo = server.join("2002", "Bo");
    ASSERT_EQ(server.form("/players/add_score", scoreOf(ada.id, 90), ada.token).first, 200);

    struct Case {
        const char* what;
        httplib::Headers headers;
        const char* reason;
    };
    // The reasons fall into two groups. A missing header, another scheme and an empty bearer value
    // count as no secret given, while a bearer value that is present but wrong is reported as not
    // this player's.
    const std::vector<Case> refusals = {
        {"no secret", {}, "needs the player's secret"},
        {"another player's", {{"Authorization", "Bearer " + bo.token}}, "not this player's"},
        {"a wrong one", {{"Authorization", "Bearer " + std::string(64, 'a')}}, "not this player's"},
        {"another scheme", {{"Authorization", "Basic " + ada.token}}, "needs the player's secret"},
        {"an empty one", {{"Authorization", "Bearer "}}, "needs the player's secret"},
    };
    // Ada was the first to register on this fresh server, so her id is 1.
    const httplib::Params player = {{"playerID", "1"}, {"gameID", "sw"}};
    const std::vector<std::pair<std::string, httplib::Params>> requests = {
        {"/players/add_score", scoreOf(ada.id, 1)},
        {"/players/set_score", scoreOf(ada.id, 1)},
        {"/players/get_scores", player},
        {"/players/get_scores_with_ranking", player},
    };
    for (const auto& [path, fields] : requests) {
        const std::string body = httplib::detail::params_to_query_str(fields);
        for (const Case& refusal : refusals) {
            const auto reply = server.request(path, body, refusal.headers);
            EXPECT_EQ(reply.status, 401) << path << " with " << refusal.what;
            EXPECT_NE(reply.body.find(refusal.reason), std::string::npos) << reply.body;
            EXPECT_EQ(reply.header("WWW-Authenticate"), "Bearer");
        }
        // The accepted requests do take effect. add_score with 1 does not replace her 90, but
        // set_score with 1 overwrites it, which is why the board at the end shows 1.
        EXPECT_EQ(server.request(path, body, {{"Authorization", "Bearer " + ada.token}}).status,
                  200)
            << path << " with Ada's own secret";
    }
    // An unknown player is refused with 401, like a wrong secret, even though the secret sent is
    // valid for someone else.
    EXPECT_EQ(server.form("/players/add_score", scoreOf(77, 1), ada.token),
              (Reply{401, "no such player"}));
    // Ada's best was lowered by nobody but Ada: her own set_score above.
    EXPECT_EQ(boardOfLevel4(server), R"([{"f":"1001","n":"Ada","p":"1","s":"1"}])");
}

// The default options leave debug scores off. Even the player's own secret then gets a 404, as for
// a path that does not exist, and the score of 90 stays.
TEST(PlayerSecrets, TheDebugScorePathExistsOnlyWhenTheServerAllowsIt) {
    RunningServer server("no-debug");
    const auto ada = server.join("1001", "Ada");
    ASSERT_EQ(server.form("/players/add_score", scoreOf(ada.id, 90), ada.token).first, 200);
    EXPECT_EQ(server.form("/players/set_score", scoreOf(ada.id, 10), ada.token),
              (Reply{404, "no such path"}));
    EXPECT_EQ(boardOfLevel4(server), R"([{"f":"1001","n":"Ada","p":"1","s":"90"}])");
}

// A stand-in for the social network's token check: each access token belongs to one social id.
class StandInVerifier {
  public:
    // The port is bound before the thread starts, so url() is right as soon as the constructor
    // returns. The wait for is_running() keeps a test from sending a request, or the destructor
    // from stopping the server, before it listens.
    StandInVerifier() {
        server_.Post("/verify", [this](const httplib::Request& request, httplib::Response& reply) {
            // Counted on arrival, before any delay, so a test can see that a slow check has begun
            // and not only that it has ended.
            ++asked;
            const std::string token = request.get_param_value("access_token");
            if (token == "down") {
                reply.status = 502;
            } else if (token == "slow") {
                // After the pause the reply carries no body, so it names no id that could match
                // the claim.
                std::this_thread::sleep_for(1s);
            } else if (token.rfind("token-of-", 0) == 0) {
                // The prefix "token-of-" has nine characters, so "token-of-1001" is answered with
                // the id 1001.
                reply.set_content(R"({"id":")" + token.substr(9) + R"(","name":"x"})",
                                  "application/json");
            } else if (token == "not-json") {
                reply.set_content("<html>", "text/html");
            } else {
                reply.status = 401;
            }
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    // stop() ends the listening loop; without it join() would wait for ever. The join is needed
    // because destroying a thread that is still joinable ends the program.
    ~StandInVerifier() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/verify"; }
    // Atomic because the verifier's own threads raise it while the test thread reads it.
    std::atomic<int> asked{0};

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(PlayerSecrets, AKnownSocialIDRegistersAgainOnlyWithItsSecretOrAVerifiedAccessToken) {
    // Declared before the server, so it is destroyed after it and can still answer while the
    // server shuts down.
    StandInVerifier verifier;
    RunningServer server("reregister", [&](leaderboard::ServerOptions& o) {
        o.verifyURL = verifier.url();
        // Wide enough that the many checks from this one address are not refused for their rate,
        // which would hide the replies under test.
        o.tokenChecks.perAddress = {100, 100};
    });
    const auto ada = server.join("1001", "Ada", "token-of-1001");
    ASSERT_EQ(server.form("/players/add_score", scoreOf(ada.id, 90), ada.token).first, 200);
    // Always claims social id 1001. An empty argument leaves out its form field or header
    // altogether, so the cases below can send either proof, both or none.
    auto add = [&](const std::string& name, const std::string& accessToken,
                   const std::string& bearer) {
        httplib::Params fields = {{"facebookId", "1001"}, {"name", name}};
        if (!accessToken.empty()) {
            fields.emplace("accessToken", accessToken);
        }
        httplib::Headers headers;
        if (!bearer.empty()) {
            headers.emplace("Authorization", "Bearer " + bearer);
        }
        return server.request("/players/add", httplib::detail::params_to_query_str(fields),
                              headers);
    };

    struct Refusal {
        const char* accessToken;
        const char* bearer;
        int status;
        const char* reason;
    };
    // A check that gives a definite answer, or a reply that cannot be read as one, is a 401. Only
    // a network that reports failure is a 503, which tells the client that the same token may work
    // later.
    const std::vector<Refusal> refusals = {
        {"", "", 401, "send its player's secret"},
        {"", "0123", 401, "send its player's secret"},
        {"token-of-2002", "", 401, "not this social id's"},
        {"forged", "", 401, "not this social id's"},
        {"not-json", "", 401, "not this social id's"},
        {"down", "", 503, "cannot be checked just now"},
    };
    for (const Refusal& r : refusals) {
        const auto reply = add("Mallory", r.accessToken, r.bearer);
        EXPECT_EQ(reply.status, r.status) << r.accessToken << " / " << r.bearer;
        EXPECT_NE(reply.body.find(r.reason), std::string::npos) << reply.body;
        // A refused claim must not hand out a secret, nor may it change the player: the board
        // after the loop still says Ada and not Mallory.
        EXPECT_EQ(reply.header("X-Player-Token"), "");
    }
    EXPECT_EQ(boardOfLevel4(server), R"([{"f":"1001","n":"Ada","p":"1","s":"90"}])")
        << "no rename, no takeover";

    // The player's own secret: the same id, renamed, and the secret stays.
    const auto renamed = add("Ada L", "", ada.token);
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(renamed.body, "1");
    // Proof by the current secret issues no new one, so the client goes on using the secret it
    // has. The request after this shows that it still works.
    EXPECT_EQ(renamed.header("X-Player-Token"), "");
    EXPECT_EQ(
        server.form("/players/get_scores", {{"playerID", "1"}, {"gameID", "sw"}}, ada.token).first,
        200);

    // A reinstalled game with the network's token: a new secret, and the old one is void.
    const auto reinstalled = add("Ada R", "token-of-1001", "");
    EXPECT_EQ(reinstalled.status, 200);
    EXPECT_EQ(reinstalled.body, "1");
    const std::string secret = reinstalled.header("X-Player-Token");
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_NE(secret, ada.token);
    // Player 1 is the same player as before; only the secret has changed. The old one stops
    // working as soon as the new one is issued, so an older installation would have to prove
    // itself again.
    EXPECT_EQ(server.form("/players/add_score", scoreOf(1, 100), ada.token).first, 401);
    EXPECT_EQ(server.form("/players/add_score", scoreOf(1, 100), secret), (Reply{200, "OK"}));
    // The earlier 90 was kept through the change of secret and is now beaten by 100, and the board
    // shows the latest name.
    EXPECT_EQ(boardOfLevel4(server), R"([{"f":"1001","n":"Ada R","p":"1","s":"100"}])");
}

TEST(PlayerSecrets, WithAVerifierANewSocialIDNeedsItsAccessTokenUnlessRegistrationIsOpen) {
    StandInVerifier verifier;
    struct Case {
        const char* what;
        bool open;
        const char* accessToken;
        int status;
        const char* reason;
    };
    // With registration closed, a first claim needs a token that the network ties to the same id.
    // With it open, a new id is accepted without a token and even with one that belongs to another
    // id.
    const std::vector<Case> cases = {
        {"no token", false, "", 401, "only with the social network's access token"},
        {"another id's token", false, "token-of-2002", 401, "not this social id's"},
        {"a token the network does not know", false, "forged", 401, "not this social id's"},
        {"a network that is down", false, "down", 503, "cannot be checked just now"},
        {"its own token", false, "token-of-1001", 200, ""},
        {"open, no token", true, "", 200, ""},
        {"open, another id's token", true, "token-of-2002", 200, ""},
    };
    for (const Case& c : cases) {
        // A fresh server for each case, so that 1001 is unclaimed every time and the first player
        // to register gets id 1.
        RunningServer server("first-claim", [&](leaderboard::ServerOptions& o) {
            o.verifyURL = verifier.url();
            o.rules.openRegistration = c.open;
        });
        httplib::Params fields = {{"facebookId", "1001"}, {"name", "Ada"}};
        if (*c.accessToken != '\0') {
            fields.emplace("accessToken", c.accessToken);
        }
        const auto reply =
            server.request("/players/add", httplib::detail::params_to_query_str(fields));
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_NE(reply.body.find(c.reason), std::string::npos) << c.what << ": " << reply.body;
        // The secret is sent exactly when the claim succeeds: 64 characters with a 200 and no
        // header with a refusal.
        EXPECT_EQ(reply.header("X-Player-Token").size(), c.status == 200 ? 64u : 0u) << c.what;
        if (c.status == 503) {
            EXPECT_FALSE(reply.header("Retry-After").empty()) << c.what;
        }
        if (c.status == 200) {
            // Open registration covers only ids that nobody has. Once claimed, the id is refused
            // to a request without proof, whichever way it was first registered.
            EXPECT_EQ(server.request("/players/add", "facebookId=1001&name=Eve").status, 401)
                << c.what << ": the id is taken";
        } else {
            // Getting id 1 here also shows that the refused claim left no player behind.
            EXPECT_EQ(server.join("1001", "Ada", "token-of-1001").id, 1)
                << c.what << ": the refused claim left the id free";
        }
    }
}

// The token checks run beside the handlers: a slow social network holds up no other request,
// each social id has one check at a time, an address gets few of them, a full queue is a fast
// 503, and a client that has gone is not checked at all.
TEST(TokenChecks, ASlowSocialNetworkHoldsNoHandlerAndIsAskedOnlyForWhoWaits) {
    StandInVerifier verifier;  // "slow" takes a second and then refuses
    RunningServer server("slow-checks", [&](leaderboard::ServerOptions& o) {
        o.verifyURL = verifier.url();
        // One handler, one check thread and one waiting place make each limit visible with a
        // single request: a check that ran on the handler would block the board, and one waiting
        // client fills the queue.
        o.http.handlerThreads = 1;
        o.tokenChecks.threads = 1;
        o.tokenChecks.maxQueued = 1;
        o.tokenChecks.perAddress = {100, 100};
    });
    // The id is captured by value because the task outlives this call. The async policy gives the
    // request its own thread, so the test can go on while the reply is pending.
    auto slowClaim = [&](const std::string& id) {
        return std::async(std::launch::async, [&server, id] {
            return server.request("/players/add", "facebookId=" + id + "&name=A&accessToken=slow");
        });
    };
    auto first = slowClaim("1001");
    // Waits up to a second (200 times 5 ms) until the check has reached the verifier. The steps
    // after this mean something only while that check is running.
    for (int i = 0; i < 200 && verifier.asked == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(verifier.asked, 1);
    // The only handler thread is free: the board is read while the check runs.
    EXPECT_EQ(boardOfLevel4(server), "[]");
    // A wait of zero only asks for the state. The board was therefore answered while the first
    // claim was still open.
    EXPECT_EQ(first.wait_for(0ms), std::future_status::timeout) << "the check is still running";
    // The same id again: refused at once while its check runs.
    const auto again = server.request("/players/add", "facebookId=1001&name=B&accessToken=slow");
    EXPECT_EQ(again.status, 429) << again.body;
    EXPECT_EQ(again.header("Retry-After"), "2");

    // A client that leaves while its check waits for the one check thread is never checked.
    {
        // The inner scope ends this client without reading a reply. Its token is a good one, so a
        // check made for it would show up in the verifier's count.
        leaderboard_test::RawClient leaver(server.port());
        const std::string body = "facebookId=2002&name=C&accessToken=token-of-2002";
        leaver.send(
            "POST /players/add HTTP/1.1\r\nHost: x\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
        // Leaves time for the request to be read and to take the waiting place before the client
        // goes. It is far shorter than the slow check's second, so the check thread is still busy.
        std::this_thread::sleep_for(100ms);
    }
    // The queue (one place) is taken by the leaver: another id is a fast 503.
    const auto crowded = server.request("/players/add", "facebookId=3003&name=D&accessToken=slow");
    EXPECT_EQ(crowded.status, 503) << crowded.body;
    EXPECT_EQ(crowded.header("Retry-After"), "2");

    // Waiting for this reply also waits for the slow check to end, which frees the check thread
    // for what is queued. The next claim would otherwise meet the full queue.
    EXPECT_EQ(first.get().status, 401);
    // Id 1 shows that none of the claims before it, refused or abandoned, created a player.
    EXPECT_EQ(server.join("4004", "E", "token-of-4004").id, 1) << "the queue is free again";
    EXPECT_EQ(verifier.asked, 2) << "the slow check and the last one; not the leaver's";
}

TEST(TokenChecks, AnAddressGetsFewChecksAndAnotherAddressIsNotHeldByIt) {
    StandInVerifier verifier;
    RunningServer server("check-rate", [&](leaderboard::ServerOptions& o) {
        o.verifyURL = verifier.url();
        // Two checks at once, then one every 100 seconds, so no further check becomes due while
        // the test runs.
        o.tokenChecks.perAddress = {0.01, 2};
        // The test connects from the loopback address. Trusting it makes the forwarded header
        // decide which address a check is counted against.
        o.rules.trustedProxies = {"127.0.0.1"};
    });
    auto claim = [&](const std::string& id, const std::string& from) {
        return server.request("/players/add",
                              "facebookId=" + id + "&name=A&accessToken=token-of-" + id,
                              {{"X-Forwarded-For", from}});
    };
    EXPECT_EQ(claim("1", "198.51.100.1").status, 200);
    EXPECT_EQ(claim("2", "198.51.100.1").status, 200);
    const auto third = claim("3", "198.51.100.1");
    EXPECT_EQ(third.status, 429) << third.body;
    EXPECT_NE(third.body.find("access token"), std::string::npos) << third.body;
    EXPECT_FALSE(third.header("Retry-After").empty());
    // The same claim that was just refused succeeds from another address, so the refusal neither
    // used up the id nor held it.
    EXPECT_EQ(claim("3", "198.51.100.2").status, 200);
    // Two checks for the first address and one for the second. The refused claim never reached the
    // verifier.
    EXPECT_EQ(verifier.asked, 3);
    // Requests without a check are not counted against it.
    EXPECT_EQ(boardOfLevel4(server), "[]");
}

TEST(PlayerSecrets, WithoutAVerifierAnAccessTokenProvesNothing) {
    RunningServer server("no-verifier");
    // An id that nobody has needs no token here, because this server was given no verifier to ask.
    ASSERT_EQ(server.join("1001", "Ada").id, 1);
    const auto reply =
        server.request("/players/add", "facebookId=1001&name=Eve&accessToken=token-of-1001");
    // The token has the form that the verifier in the other tests would accept for this id.
    // Without a verifier it counts for nothing, and the claim falls back to needing the player's
    // secret.
    EXPECT_EQ(reply.status, 401);
    EXPECT_NE(reply.body.find("checks no access tokens"), std::string::npos) << reply.body;
}

TEST(PlayerSecrets, AVerifierThatKeepsQuietIsAFastRefusalNotAHang) {
    StandInVerifier verifier;
    RunningServer server("quiet-verifier", [&](leaderboard::ServerOptions& o) {
        o.verifyURL = verifier.url();
        // Well below the second that the verifier takes for "slow", so the server gives up first.
        // Silence is then reported as 503, like a network that is down, and not as a wrong token.
        o.verifyTimeout = 200ms;
    });
    ASSERT_EQ(server.join("1001", "Ada", "token-of-1001").id, 1);
    const auto reply = server.request("/players/add", "facebookId=1001&name=Eve&accessToken=slow");
    EXPECT_EQ(reply.status, 503) << reply.body;
    // One check for Ada's registration and one for the slow claim: the timeout is not followed by
    // another try.
    EXPECT_EQ(verifier.asked, 2);
}

TEST(RateLimits, AnAddressAndAPlayerEachGetABucketAndAnEmptyOneIs429WithRetryAfter) {
    RunningServer server("rates", [](leaderboard::ServerOptions& o) {
        o.rules.perAddress = {0.01, 6};  // six at once, then one every 100 s
        // Two at once, then one every 100 seconds. Ada's two scores empty it while the address
        // still has room, so the next refusal can only come from her own bucket.
        o.rules.perPlayer = {0.01, 2};
    });
    const auto ada = server.join("1001", "Ada");  // 1 of the address's 6
    EXPECT_EQ(server.form("/players/add_score", scoreOf(ada.id, 1), ada.token).first, 200);
    EXPECT_EQ(server.form("/players/add_score", scoreOf(ada.id, 2), ada.token).first, 200);
    const auto player = server.request("/players/add_score",
                                       httplib::detail::params_to_query_str(scoreOf(ada.id, 3)),
                                       {{"Authorization", "Bearer " + ada.token}});
    EXPECT_EQ(player.status, 429) << "Ada's third request: her own bucket is empty";
    // At 0.01 requests a second the next one is due after 1 / 0.01 = 100 seconds.
    EXPECT_EQ(player.header("Retry-After"), "100");
    // A wrong secret does not spend the player's bucket, so nobody can empty it for her.
    EXPECT_EQ(server.form("/players/add_score", scoreOf(ada.id, 3), "wrong").first, 401);
    // The address pays for refused requests too: one for the join, three for the scores with Ada's
    // secret and one for the wrong secret make five, and this is the sixth.
    EXPECT_EQ(
        server.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "4"}, {"limit", "1"}})
            .first,
        200)
        << "the address's sixth request";
    const auto address = server.request("/levels/get_max_level_FB", "gameID=sw&facebookIDs=1");
    EXPECT_EQ(address.status, 429) << "and its seventh";
    // Only a lower bound, because the address's bucket has been refilling a little since its first
    // request.
    EXPECT_GE(std::stoi(address.header("Retry-After")), 1);

    httplib::Client monitor("127.0.0.1", server.port());
    // Sent from the same address whose bucket has just been emptied.
    auto health = monitor.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200) << "a health check is never rate limited";
}

TEST(RateLimits, BehindATrustedProxyEachForwardedClientHasItsOwnBucket) {
    RunningServer server("proxy", [](leaderboard::ServerOptions& o) {
        // A single request each, so the second use of any bucket shows as a 429 and a 200 means
        // that the bucket was fresh.
        o.rules.perAddress = {0.01, 1};
        o.rules.trustedProxies = {"127.0.0.1"};
    });
    auto from = [&](const std::string& forwarded) {
        return server
            .request("/levels/get_max_level_FB", "gameID=sw&facebookIDs=1",
                     {{"X-Forwarded-For", forwarded}})
            .status;
    };
    EXPECT_EQ(from("198.51.100.7"), 200);
    EXPECT_EQ(from("198.51.100.7"), 429);
    EXPECT_EQ(from("198.51.100.8"), 200);
    // The second address in the list has already spent its request and the first has not. A 200
    // would mean that the server had counted the first entry, which the client can write itself.
    EXPECT_EQ(from("1.2.3.4, 198.51.100.8"), 429)
        << "only the hop the proxy added counts, not what the client wrote before it";
    // The first line names an address not used before and the last one a spent address, so the 429
    // shows that the last line decides.
    EXPECT_EQ(
        server
            .request("/levels/get_max_level_FB", "gameID=sw&facebookIDs=1",
                     {{"X-Forwarded-For", "198.51.100.9"}, {"X-Forwarded-For", "198.51.100.8"}})
            .status,
        429)
        << "of two header lines, the proxy's is the last";
    EXPECT_EQ(from("2001:db8::1"), 200);
    // The two addresses differ only in their last 64 bits. One client commonly has a whole /64, so
    // a bucket for each address would let it start afresh with every request.
    EXPECT_EQ(from("2001:db8::2"), 429) << "an IPv6 client's bucket is its /64";

    // Without a trusted proxy the header is ignored. Both requests count against the loopback
    // address they really come from, and the log shows that address too.
    RunningServer untrusted("no-proxy", [](leaderboard::ServerOptions& o) {
        o.rules.perAddress = {0.01, 1};
    });
    auto direct = [&](const std::string& forwarded) {
        return untrusted
            .request("/levels/get_max_level_FB", "gameID=sw&facebookIDs=1",
                     {{"X-Forwarded-For", forwarded}})
            .status;
    };
    EXPECT_EQ(direct("198.51.100.7"), 200);
    EXPECT_EQ(direct("198.51.100.8"), 429) << "a client cannot pick its bucket";
    const auto log = untrusted.accessLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find(" 127.0.0.1 "), std::string::npos) << log.back();
}

TEST(AccessLog, OneLinePerRequestWithNoSecretAndNoForm) {
    StandInVerifier verifier;
    RunningServer server("log", [&](leaderboard::ServerOptions& o) {
        o.verifyURL = verifier.url();
        o.rules.trustedProxies = {"127.0.0.1"};
    });
    // The name has a letter outside ASCII. The search below looks only for its first two letters,
    // so it finds the name however the last letter might be written.
    const auto ada = server.join("1001", "Zoë", "token-of-1001");
    server.form("/players/add_score", scoreOf(ada.id, 90), ada.token);
    server.request("/players/add_score", "playerID=1&gameID=sw&level=4&score=9&stars=1",
                   {{"Authorization", "Bearer " + ada.token}, {"X-Forwarded-For", "203.0.113.9"}});
    server.form("/players/add",
                {{"facebookId", "1001"}, {"name", "Zoë"}, {"accessToken", "token-of-1001"}});
    // The path holds an encoded line break, which would split the log entry in two if it were
    // written as decoded.
    server.request("/players/%0Aforged", "a=1");
    server.halt();  // every line is written once its reply has gone

    const auto log = server.accessLog();
    // One entry for the join and one for each of the four requests after it. A sixth would mean
    // that the encoded line break had got through.
    ASSERT_EQ(log.size(), 5u);
    const std::regex line(
        R"(access [0-9a-f.:]+ (GET|POST) \S+ [1-5][0-9][0-9] [0-9]+\.[0-9]{3} ms)");
    // The whole entry has to match the pattern, so extra text at either end fails as well.
    for (const std::string& entry : log) {
        EXPECT_TRUE(std::regex_match(entry, line)) << entry;
        for (const std::string& secret :
             {ada.token, std::string("token-of-1001"), std::string("Zo"), std::string("1001"),
              std::string("playerID"), std::string("score=")}) {
            EXPECT_EQ(entry.find(secret), std::string::npos) << entry;
        }
    }
    EXPECT_NE(log[0].find("access 127.0.0.1 POST /players/add 200 "), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("POST /players/add_score 200"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("access 203.0.113.9 POST /players/add_score 200"), std::string::npos)
        << log[2];
    EXPECT_NE(log[3].find("POST /players/add 200"), std::string::npos) << log[3];
    // The line break is logged as a question mark, which keeps the entry on one line and the path
    // readable.
    EXPECT_NE(log[4].find("POST /players/?forged 404"), std::string::npos)
        << "a path cannot forge a second line: " << log[4];
}

TEST(Operator, MetricsCountRequestsByPathAndStatusWithALatencyHistogram) {
    RunningServer server("metrics");
    const auto ada = server.join("1001", "Ada");
    server.form("/players/add_score", scoreOf(ada.id, 90), ada.token);
    server.form("/players/add_score", scoreOf(ada.id, 90), "wrong");
    // A path the server does not know is counted under the label "other", so clients cannot add a
    // new series with every path they make up.
    server.post("/nowhere", "a=1");
    httplib::Client client("127.0.0.1", server.port());
    auto health = client.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok");
    auto metrics = client.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 200);
    // Compares only the start of the value, so a charset may follow.
    EXPECT_EQ(metrics->get_header_value("Content-Type").rfind("text/plain; version=0.0.4", 0), 0u);
    const std::string& text = metrics->body;
    // The sample lines end with a line break so that a count of 1 is not found inside 10 or 12.
    // The total of 5 is the join, two scores, the unknown path and the health check; the metrics
    // request is not part of its own figures.
    for (const char* expected : {
             "strokewise_http_requests_total{path=\"/players/add\",status=\"200\"} 1\n",
             "strokewise_http_requests_total{path=\"/players/add_score\",status=\"200\"} 1\n",
             "strokewise_http_requests_total{path=\"/players/add_score\",status=\"401\"} 1\n",
             "strokewise_http_requests_total{path=\"other\",status=\"404\"} 1\n",
             "strokewise_http_requests_total{path=\"/healthz\",status=\"200\"} 1\n",
             "# TYPE strokewise_http_request_duration_seconds histogram\n",
             "strokewise_http_request_duration_seconds_bucket{le=\"+Inf\"} 5\n",
             "strokewise_http_request_duration_seconds_count 5\n",
             "strokewise_database_errors_total 0\n",
             "# TYPE strokewise_http_requests_in_flight gauge\n",
             "# TYPE strokewise_http_connections_open gauge\n",
         }) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "in\n" << text;
    }
    // The buckets are cumulative and end at the count.
    const std::regex bucket(R"(_bucket\{le="[^"]+"\} ([0-9]+))");
    long previous = 0;
    // A default-made iterator marks the end. The matches come in the order of the text, from the
    // smallest bound to +Inf.
    for (std::sregex_iterator at(text.begin(), text.end(), bucket), end; at != end; ++at) {
        const long count = std::stol((*at)[1]);
        EXPECT_GE(count, previous);
        previous = count;
    }
    // The last bucket takes in every request. As previous starts at 0, this also fails if the
    // pattern matched no bucket at all.
    EXPECT_EQ(previous, 5);
}

}  // namespace
