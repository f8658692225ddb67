// The leaderboard client over libcurl against the real service on the loopback interface, and
// against stand-ins that answer oddly, fail or keep quiet. Frames run on the virtual clock; the
// wall-clock limit of `until` only keeps a broken client from hanging the run.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

// Takes registrations and answers none of them until the stand-in goes.
void keepsQuietOnRegistration(httplib::Server& s, const std::atomic<bool>& release) {
    s.Post("/players/add", [&release](const httplib::Request&, httplib::Response& res) {
        // The handler blocks its server thread and looks at the flag every 5 ms. The flag is
        // captured by reference, so it has to outlive the handler, and it must be set before the
        // server can finish.
        while (!release) {
            std::this_thread::sleep_for(5ms);
        }
        res.set_content("too late", "text/plain");
    });
}

// Passes every post on to the real service, adding the secret of the player registered last
// ("Authorization: Bearer", from the registration's X-Player-Token) to a request that carries
// none, as a client that keeps its player's secret would send it.
void relaysWithTheLastSecret(httplib::Server& s, int servicePort,
                             std::shared_ptr<std::string> secret) {
    // The pattern matches every path. The pointer is captured by value, so the handler and the
    // test share one string, and a secret learnt from one reply is there for the next request.
    s.Post(R"(/.*)", [servicePort, secret](const httplib::Request& req, httplib::Response& res) {
        httplib::Headers headers;
        // A header sent by the client wins; the remembered secret only fills the gap.
        headers.emplace("Authorization", req.has_header("Authorization")
                                             ? req.get_header_value("Authorization")
                                             : "Bearer " + *secret);
        httplib::Client service("127.0.0.1", servicePort);
        auto reply = service.Post(req.path.c_str(), headers, req.body,
                                  req.get_header_value("Content-Type").c_str());
        // Without a reply there is nothing to read a status or body from, so the client is told
        // 502 and sees an ordinary server fault.
        if (!reply) {
            res.status = 502;
            return;
        }
        if (reply->has_header("X-Player-Token")) {
            *secret = reply->get_header_value("X-Player-Token");
        }
        // Only status, body and content type go back. The X-Player-Token header stays in the
        // relay, so the client under test never receives the secret through it.
        res.status = reply->status;
        res.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
    });
}

class LoopbackTest : public ::testing::Test {
  protected:
    LoopbackTest() {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.setHttp(sw::platform::createHttpClient());
        board = &runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
        // The game id is set directly instead of through the settings. The server address is left
        // to each test, since it depends on the port of the server started there.
        board->gameID = "sw";
    }
    // Runs frames until the condition holds; false if it never did within the wall-clock limit.
    bool until(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        // Each pass runs frames of the shared runtime, so all requests and routines in flight move
        // on while a test waits for one condition.
        return testing_support::runFramesUntil(runtime, done, limit);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }
    // Lets the kept-alive connections go, so the service stops at once.
    void closeConnections() { runtime.setHttp(std::make_unique<sw::OfflineHttpClient>()); }
    bool logHas(const std::string& start) {
        for (const auto& line : runtime.log().captured()) {
            // Searching backwards from position 0 can only match at the very start, which makes
            // this a prefix test. It suits messages whose ending may vary.
            if (line.text.rfind(start, 0) == 0) {
                return true;
            }
        }
        return false;
    }
    // True means that the registration has ended, not that it succeeded: a refused connection
    // gives true as well. Callers check playerID afterwards. It relies on AddPlayer raising the
    // flag before it returns, or the wait would be over at once.
    bool registerAs(const std::string& id, const std::string& name) {
        board->AddPlayer(id, name);
        return until([this] { return !board->isAddingPlayerToDB; });
    }

    sw::Runtime runtime;
    LeaderboardManager* board = nullptr;
};

TEST_F(LoopbackTest, EveryOperationWorksAgainstTheRealServiceAndTextArrivesIntact) {
    // Debug scores have to be allowed explicitly here, because the test sends one through
    // SendScoreDebug.
    RunningServer service("client",
                          [](leaderboard::ServerOptions& o) { o.rules.allowDebugScores = true; });
    auto secret = std::make_shared<std::string>();
    StandIn relay([&](httplib::Server& s) { relaysWithTheLastSecret(s, service.port(), secret); });
    board->serverURL = relay.url();
    // Chosen to break careless form encoding: a bare "&" would end the field, a bare "+" would be
    // read as a space, and the accented letter and the snowman take several bytes each.
    const std::string name = "Zoë & Max = 1+1 ☃";

    // A score sent while the registration is in flight goes out with the new id.
    board->AddPlayer("fb-1", name);
    bool scored = false;
    // Level 3, score 95 and 2 for the last value; they come back below as the strings "3", "95"
    // and "2" under l, s and x.
    board->SendScore(3, 95, 2, [&] { scored = true; });
    ASSERT_TRUE(until([&] { return scored; }));
    EXPECT_EQ(board->playerID, 1);
    EXPECT_TRUE(runtime.log().contains("Sending Score for playerID=1"));
    EXPECT_TRUE(runtime.log().contains("WWW Ok Add Score!:OK"));

    bool debugScored = false;
    board->SendScoreDebug(7, 40, 1, [&] { debugScored = true; });
    ASSERT_TRUE(until([&] { return debugScored; }));

    std::optional<std::string> scores;
    bool scoresCame = false;
    // This and the next three queries are started without waiting in between, so they overlap.
    // Their callbacks write to local variables by reference, so the test must not end before all
    // four have come.
    board->GetScores([&](auto text) {
        scores = text;
        scoresCame = true;
    });
    std::optional<GetScoresWithRanking_Response> ranked;
    bool rankedCame = false;
    board->GetScoresWithRanking([&](auto response) {
        ranked = response;
        rankedCame = true;
    });
    std::optional<GetLeaderboard_Response> levels;
    bool levelsCame = false;
    board->GetLeaderboard(
        3,
        [&](auto response) {
            levels = response;
            levelsCame = true;
        },
        10);
    std::optional<std::string> maxLevels;
    bool maxCame = false;
    // Only "fb-1" is registered. The other two ids must simply be missing from the answer and not
    // make it fail.
    board->GetMaxLevelForFacebookUsers({"fb-1", "2", "3"}, [&](auto text) {
        maxLevels = text;
        maxCame = true;
    });
    ASSERT_TRUE(until([&] { return scoresCame && rankedCame && levelsCame && maxCame; }));

    ASSERT_TRUE(scores.has_value());
    EXPECT_NE(scores->find(R"("l":"3","s":"95","x":"2")"), std::string::npos) << *scores;
    ASSERT_TRUE(ranked.has_value());
    ASSERT_EQ(ranked->scores.size(), 2u);
    EXPECT_EQ(ranked->scores[0].l, "3");
    EXPECT_EQ(ranked->scores[0].r, "1");
    EXPECT_EQ(ranked->scores[1].s, "40");
    ASSERT_TRUE(levels.has_value());
    ASSERT_EQ(levels->leaderboard.size(), 1u);
    EXPECT_EQ(levels->leaderboard[0].n, name) << "stored and read back intact";
    EXPECT_EQ(levels->leaderboard[0].f, "fb-1");
    // The highest level is 7, from the debug score, and not the 3 of the ordinary one; a debug
    // score therefore counts as progress.
    EXPECT_EQ(maxLevels, R"([{"f":"fb-1","l":"7"}])");
    EXPECT_FALSE(logHas("WWW Error"));
    EXPECT_EQ(secret->size(), 64u) << "the registration gave the player a secret";
    closeConnections();
}

TEST_F(LoopbackTest, ADevelopmentBuildsTestFieldIsTakenByTheService) {
    RunningServer service("development");
    // Has to be on before the registration is sent, because the extra field is part of that
    // request.
    runtime.setDevelopmentBuild(true);
    board->serverURL = "http://127.0.0.1:" + std::to_string(service.port());
    ASSERT_TRUE(registerAs("fb-9", "Dev"));
    EXPECT_EQ(board->playerID, 1);
    closeConnections();
}

TEST_F(LoopbackTest, RegistrationRepliesBareQuotedAndNegative) {
    StandIn standIn([](httplib::Server& s) {
        s.Post("/players/add", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.get_param_value("facebookId");
            // The id that a test registers with picks the reply: "bare" gives 42, "quoted" gives
            // 42 within quotation marks, and anything else gives -5.
            res.set_content(id == "bare" ? "42" : id == "quoted" ? "\"42\"" : "-5", "text/plain");
        });
        s.Post("/players/add_score", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("got " + req.get_param_value("playerID"), "text/plain");
        });
    });
    board->serverURL = standIn.url();
    ASSERT_TRUE(registerAs("bare", "A"));
    EXPECT_EQ(board->playerID, 42);
    ASSERT_TRUE(registerAs("quoted", "B"));
    EXPECT_EQ(board->playerID, 42);
    ASSERT_TRUE(registerAs("negative", "C"));
    // The earlier 42 is not kept either: a bad reply leaves the board without a player.
    EXPECT_EQ(board->playerID, -1) << "a negative id is no player";
    EXPECT_FALSE(board->IsValidPlayer());
    bool sent = false;
    board->SendScore(1, 2, 3, [&] { sent = true; });
    // The callback has to come even without a valid player, or a caller waiting for it would hang.
    ASSERT_TRUE(until([&] { return sent; }));
    EXPECT_FALSE(runtime.log().contains("WWW Ok Add Score!:got -5"));
}

TEST_F(LoopbackTest, RefusedConnectionsAndServerFaultsEndEveryRoutine) {
    int port = 0;
    {
        // Started and destroyed within the block only to obtain a port on which nothing listens
        // any more, so that the connection is refused.
        StandIn gone([](httplib::Server&) {});
        port = std::stoi(gone.url().substr(gone.url().rfind(':') + 1));
    }
    board->serverURL = "http://127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(registerAs("fb-1", "Ada"));
    EXPECT_EQ(board->playerID, -1);
    // A failed registration falls back to the name "YOU", while the picture address is still built
    // from the social id.
    EXPECT_EQ(board->playerName, "YOU");
    EXPECT_EQ(board->playerPictureURL,
              "https://graph.facebook.com/fb-1/picture?height=256&width=256");
    EXPECT_TRUE(logHas("WWW Error: Couldn't connect to server"));

    // Registration works on this server, so the later calls have a valid player and get as far as
    // the faulty replies: a success that is not JSON, a 500 with a body and a 500 without one.
    StandIn faulty([](httplib::Server& s) {
        s.Post("/players/add", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("7", "text/plain");
        });
        s.Post("/players/get_scores_with_ranking",
               [](const httplib::Request&, httplib::Response& res) {
                   res.set_content("<html>not json</html>", "text/html");
               });
        s.Post("/levels/get_leaderboard", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("database down", "text/plain");
        });
        s.Post("/levels/get_max_level_FB",
               [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    });
    board->serverURL = faulty.url();
    ASSERT_TRUE(registerAs("fb-1", "Ada"));
    ASSERT_EQ(board->playerID, 7);
    int ended = 0;
    // The three flags start as true, so a false afterwards can only come from a callback that was
    // given no value.
    bool rankedValue = true;
    bool boardValue = true;
    bool maxValue = true;
    board->GetScoresWithRanking([&](auto r) {
        rankedValue = r.has_value();
        ++ended;
    });
    board->GetLeaderboard(
        1,
        [&](auto r) {
            boardValue = r.has_value();
            ++ended;
        },
        5);
    board->GetMaxLevelForFacebookUsers({"1"}, [&](auto r) {
        maxValue = r.has_value();
        ++ended;
    });
    ASSERT_TRUE(until([&] { return ended == 3; }));
    EXPECT_FALSE(rankedValue);
    EXPECT_FALSE(boardValue);
    EXPECT_FALSE(maxValue);
    // Two, from the leaderboard and the highest levels. The ranking arrives with a success status
    // and fails only when it is parsed, which logs the message below instead.
    EXPECT_EQ(runtime.log().count("WWW Error: HTTP status 500"), 2);
    EXPECT_TRUE(runtime.log().contains("Ranked scores reply is not a JSON array of records"));
    EXPECT_EQ(runtime.routineCount(), 0);
}

TEST_F(LoopbackTest, AServerThatNeverAnswersReleasesTheRegistrationAndTheWaitersGiveUp) {
    StandIn silent(keepsQuietOnRegistration);
    board->serverURL = silent.url();
    // Longer than the 20 seconds the waiters allow, so they give up first and the two limits can
    // be told apart.
    board->requestTimeout = 30;
    board->AddPlayer("fb-1", "Ada");
    bool scoreEnded = false;
    board->SendScore(1, 2, 3, [&] { scoreEnded = true; });
    // Starts with a value, so finding it empty later proves that the callback delivered "no
    // scores".
    std::optional<std::string> scores = "untouched";
    bool scoresEnded = false;
    board->GetScores([&](auto text) {
        scores = text;
        scoresEnded = true;
    });
    // Twenty seconds of the game's real time: the waiters give up and take the missing-player
    // paths; the registration itself is still in flight.
    frames(20 * 60 + 5);
    // 1205 frames of 1/60 s make about 20.08 s of game time; the five spare frames keep rounding
    // from deciding the result.
    EXPECT_TRUE(scoreEnded);
    EXPECT_TRUE(scoresEnded);
    EXPECT_FALSE(scores.has_value());
    EXPECT_TRUE(board->isAddingPlayerToDB);
    // Ten more: the request's own time-out ends it as a network error.
    frames(10 * 60 + 5);
    // With both runs, 1810 frames or about 30.17 s have passed, just beyond the request's 30 s.
    EXPECT_FALSE(board->isAddingPlayerToDB);
    EXPECT_EQ(board->playerName, "YOU");
    // This wording belongs to the limit counted in game time. The frames run much faster than real
    // time, so the HTTP client's own limit has not been reached.
    EXPECT_TRUE(runtime.log().contains("WWW Error: no reply within 30.0000 s"));
    EXPECT_EQ(runtime.routineCount(), 0);
}

TEST_F(LoopbackTest, TheClientsOwnTimeOutEndsAQuietRequestOnTheWallClockToo) {
    StandIn silent(keepsQuietOnRegistration);
    board->serverURL = silent.url();
    board->requestTimeout = 0.3;
    board->AddPlayer("fb-1", "Ada");
    // Frames far slower than the game's: the client's wall-clock limit ends it first.
    const auto start = std::chrono::steady_clock::now();
    // The loop has its own limit of 10 s, well above the 0.3 s time-out, so a client that never
    // gives up fails the checks below instead of hanging.
    while (board->isAddingPlayerToDB && std::chrono::steady_clock::now() - start < 10s) {
        // A frame of zero length adds no game time, so the limit counted in frames cannot expire
        // and only the wall clock can end the request. The short sleep lets that clock pass
        // without spinning.
        runtime.runFrame(0.0);
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_FALSE(board->isAddingPlayerToDB);
    // libcurl's own text for an expired time-out, which shows that the HTTP client ended the
    // request and not the game's clock.
    EXPECT_TRUE(logHas("WWW Error: Timeout was reached"));
}

}  // namespace
