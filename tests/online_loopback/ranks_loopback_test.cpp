// The ranks a player sees, from the real service on the loopback interface: the client's rank
// line and board rows read what the service really answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "engine/runtime.h"
#include "online/leaderboard_manager.h"
#include "online/ranks_panel.h"
#include "online/win_rank.h"
#include "platform/window.h"
#include "running_server.h"

namespace {

using namespace std::chrono_literals;
using leaderboard_test::RunningServer;

// Another player of the same board, registered and scored straight over HTTP, with the secret
// the service issues (a service that issues none is sent an empty one).
void otherPlayerScores(int port, const std::string& socialId, const std::string& name, int level,
                       int score) {
    // This client blocks and is separate from the runtime, so no frames need to run while the
    // other players are set up.
    httplib::Client client("127.0.0.1", port);
    auto added =
        client.Post("/players/add", httplib::Params{{"facebookId", socialId}, {"name", name}});
    // ASSERT macros return from the function they stand in, so it has to be void, and a failure
    // here ends the helper but not the calling test.
    ASSERT_TRUE(added);
    ASSERT_EQ(added->status, 200) << added->body;
    const httplib::Headers proof = {
        {"Authorization", "Bearer " + added->get_header_value("X-Player-Token")}};
    auto scored = client.Post("/players/add_score", proof,
                              httplib::Params{{"playerID", added->body},
                                              {"gameID", "sw"},
                                              {"level", std::to_string(level)},
                                              {"score", std::to_string(score)},
                                              {"stars", "2"}});
    ASSERT_TRUE(scored);
    ASSERT_EQ(scored->status, 200) << scored->body;
}

TEST(RanksLoopback, TheRankLineAndTheBoardRowsReadTheServicesReplies) {
    RunningServer service("ranks");
    // The two scores lie on either side of the 100 sent below for the player under test, so that
    // player's place can be neither first nor last.
    otherPlayerScores(service.port(), "fb-a", "Ana", 4, 110);
    otherPlayerScores(service.port(), "fb-c", "Cy", 4, 90);

    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    runtime.log().setCapture(true);
    runtime.setHttp(sw::platform::createHttpClient());
    auto& board = runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
    board.gameID = "sw";
    board.serverURL = "http://127.0.0.1:" + std::to_string(service.port());
    const auto until = [&runtime](const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!done() && std::chrono::steady_clock::now() < end) {
            runtime.runFrame(1.0 / 60);
            std::this_thread::sleep_for(1ms);
        }
        // Asking again after the loop counts a condition that became true in the last frame, even
        // if the deadline passed meanwhile.
        return done();
    };

    board.AddPlayer("fb-me", "Me");
    bool sent = false;
    // Sent without waiting for the registration; the client holds the score back until it has an
    // id.
    board.SendScore(4, 100, 3, [&] { sent = true; });
    ASSERT_TRUE(until([&] { return sent; }));
    ASSERT_GT(board.playerID, 0);
    std::optional<GetScoresWithRanking_Response> ranked;
    // Separate flags mark the end of each request, since a failed one would leave its optional
    // empty just like one still running.
    bool rankedDone = false;
    board.GetScoresWithRanking([&](auto response) {
        ranked = std::move(response);
        rankedDone = true;
    });
    std::optional<GetLeaderboard_Response> top;
    bool topDone = false;
    board.GetLeaderboard(
        4,
        [&](auto response) {
            top = std::move(response);
            topDone = true;
        },
        10);
    ASSERT_TRUE(until([&] { return rankedDone && topDone; }));
    EXPECT_FALSE(runtime.log().contains("WWW Error")) << "every request was taken";
    ASSERT_TRUE(ranked);
    // The scores on level 4 are 110, 100 and 90, so 100 is second of three.
    EXPECT_EQ(bestRankLine(*ranked, 4, "sw"), "Best on this board: #2 of 3");
    ASSERT_TRUE(top);
    // Passing the player's id lets the matching row be marked as the player's own. Rows come best
    // score first, so that is row 1 with place 2: the index counts from 0, the place from 1.
    const std::vector<BoardRow> rows = boardRows(*top, board.playerID);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, "Ana");
    EXPECT_EQ(rows[1].name, "Me");
    EXPECT_TRUE(rows[1].own);
    EXPECT_EQ(rows[1].place, 2);
    EXPECT_EQ(rows[1].score, "100");
    EXPECT_FALSE(rows[2].own);
    runtime.setHttp(std::make_unique<sw::OfflineHttpClient>());
}

}  // namespace
