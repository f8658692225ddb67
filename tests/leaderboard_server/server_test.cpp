// The leaderboard service over HTTP on the loopback interface: each path's reply, one best score
// per player, game and level, and malformed, oversized or hostile requests refused or stored
// as plain text.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "running_server.h"

namespace {

using leaderboard_test::RunningServer;
using Reply = std::pair<int, std::string>;

TEST(LeaderboardServer, EachPathAnswersWhatTheClientReads) {
    RunningServer server("paths");
    EXPECT_EQ(server.form("/players/add", {{"facebookId", "1001"}, {"name", "Ada"}}),
              (Reply{200, "1"}));
    EXPECT_EQ(server.form("/players/add", {{"facebookId", "2002"}, {"name", "Bo"}}),
              (Reply{200, "2"}));
    EXPECT_EQ(server.form("/players/add", {{"facebookId", "1001"}, {"name", "Ada L"}}),
              (Reply{200, "1"}))
        << "the same social id keeps its player id";

    const httplib::Params ada = {{"playerID", "1"}, {"gameID", "sw"}, {"level", "3"},
                                 {"score", "90"},   {"stars", "2"},   {"test", "TRUE"}};
    EXPECT_EQ(server.form("/players/add_score", ada), (Reply{200, "OK"}));
    EXPECT_EQ(
        server.form(
            "/players/add_score",
            {{"playerID", "2"}, {"gameID", "sw"}, {"level", "3"}, {"score", "95"}, {"stars", "3"}}),
        (Reply{200, "OK"}));
    EXPECT_EQ(
        server.form(
            "/players/add_score",
            {{"playerID", "1"}, {"gameID", "sw"}, {"level", "7"}, {"score", "40"}, {"stars", "1"}}),
        (Reply{200, "OK"}));

    auto [status, scores] =
        server.form("/players/get_scores", {{"playerID", "1"}, {"gameID", "sw"}});
    EXPECT_EQ(status, 200);
    EXPECT_NE(scores.find(R"("l":"3","s":"90","x":"2")"), std::string::npos) << scores;
    EXPECT_NE(scores.find(R"("l":"7","s":"40","x":"1")"), std::string::npos) << scores;

    auto [rankedStatus, ranked] =
        server.form("/players/get_scores_with_ranking", {{"playerID", "1"}, {"gameID", "sw"}});
    EXPECT_EQ(rankedStatus, 200);
    EXPECT_NE(ranked.find(R"("g":"sw","l":"3","p":"1","r":"2","s":"90","x":"2")"),
              std::string::npos)
        << "second behind Bo's 95: " << ranked;
    EXPECT_NE(ranked.find(R"("l":"7","p":"1","r":"1")"), std::string::npos) << ranked;

    EXPECT_EQ(
        server.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "3"}, {"limit", "10"}}),
        (Reply{200, R"([{"f":"2002","n":"Bo","p":"2","s":"95"},)"
                    R"({"f":"1001","n":"Ada L","p":"1","s":"90"}])"}));
    EXPECT_EQ(
        server.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "3"}, {"limit", "1"}}),
        (Reply{200, R"([{"f":"2002","n":"Bo","p":"2","s":"95"}])"}));
    EXPECT_EQ(server.form("/levels/get_leaderboard",
                          {{"gameID", "other"}, {"level", "3"}, {"limit", "5"}}),
              (Reply{200, "[]"}));
    EXPECT_EQ(server.form("/levels/get_max_level_FB",
                          {{"gameID", "sw"}, {"facebookIDs", "1001,2002,9999"}}),
              (Reply{200, R"([{"f":"1001","l":"7"},{"f":"2002","l":"3"}])"}));
    EXPECT_EQ(server.form("/levels/get_max_level_FB", {{"gameID", "sw"}, {"facebookIDs", ""}}),
              (Reply{200, "[]"}));
}

TEST(LeaderboardServer, KeepsOneBestScorePerPlayerGameAndLevelUnlessSetOutright) {
    RunningServer server("best");
    server.form("/players/add", {{"facebookId", "1"}, {"name", "Ada"}});
    auto send = [&](const char* path, const char* game, const char* score) {
        return server.form(path, {{"playerID", "1"},
                                  {"gameID", game},
                                  {"level", "0"},
                                  {"score", score},
                                  {"stars", "1"}});
    };
    send("/players/add_score", "sw", "50");
    EXPECT_EQ(send("/players/add_score", "sw", "30").second, "OK kept the better score");
    send("/players/add_score", "sw", "50");
    send("/players/add_score", "sw2", "10");
    auto board = [&](const char* game) {
        return server
            .form("/levels/get_leaderboard", {{"gameID", game}, {"level", "0"}, {"limit", "9"}})
            .second;
    };
    EXPECT_EQ(board("sw"), R"([{"f":"1","n":"Ada","p":"1","s":"50"}])");
    EXPECT_EQ(board("sw2"), R"([{"f":"1","n":"Ada","p":"1","s":"10"}])");
    EXPECT_EQ(send("/players/set_score", "sw", "20").first, 200);
    EXPECT_EQ(board("sw"), R"([{"f":"1","n":"Ada","p":"1","s":"20"}])");
    EXPECT_EQ(send("/players/add_score", "sw", "70").first, 200);
    EXPECT_EQ(board("sw"), R"([{"f":"1","n":"Ada","p":"1","s":"70"}])");
}

TEST(LeaderboardServer, RefusesMalformedFormsWithAReason) {
    RunningServer server("malformed");
    server.form("/players/add", {{"facebookId", "1"}, {"name", "Ada"}});
    struct Case {
        std::string path, body, reason;
    };
    const std::vector<Case> cases = {
        {"/players/add", "name=Ada", "missing field \"facebookId\""},
        {"/players/add", "facebookId=&name=Ada", "\"facebookId\" is empty"},
        {"/players/add", "facebookId=1&name=%ZZ", "percent escape"},
        {"/players/add", "facebookId=1&name=a&name=b", "given twice"},
        {"/players/add", "facebookId=1&name=a&admin=1", "unknown field \"admin\""},
        {"/players/add", "facebookId=1&name=" + std::string(300, 'x'), "longer than 256"},
        {"/players/add", "facebookId=1&name=%FF", "not UTF-8"},
        {"/players/add_score", "playerID=1&gameID=sw&level=1&score=ten&stars=1",
         "\"score\" is not a whole number"},
        {"/players/add_score", "playerID=1&gameID=sw&level=-1&score=1&stars=1",
         "\"level\" is negative"},
        {"/players/add_score", "playerID=77&gameID=sw&level=1&score=1&stars=1", "no such player"},
        {"/players/add_score", "playerID=1&gameID=sw&level=1&score=99999999999&stars=1",
         "not a whole number"},
        {"/players/get_scores", "playerID=1", "missing field \"gameID\""},
        {"/levels/get_leaderboard", "gameID=sw&level=1&limit=100000", "\"limit\" is over"},
        {"/levels/get_max_level_FB", "gameID=sw&facebookIDs=1,,2", "empty or overlong id"},
    };
    for (const Case& c : cases) {
        auto [status, body] = server.post(c.path, c.body);
        EXPECT_EQ(status, 400) << c.path << " " << c.body;
        EXPECT_NE(body.find(c.reason), std::string::npos) << c.body << ": " << body;
    }
    auto [jsonStatus, jsonBody] =
        server.post("/players/add", R"({"facebookId":"1"})", "application/json");
    EXPECT_EQ(jsonStatus, 400);
    EXPECT_NE(jsonBody.find("x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(server.post("/players/remove", "a=1").first, 404);
}

TEST(LeaderboardServer, RefusesARequestLargerThanItsLimit) {
    RunningServer server("oversized", 1024);
    auto [status, body] =
        server.post("/players/add", "facebookId=1&name=Ada&pad=" + std::string(2000, 'x'));
    EXPECT_EQ(status, 413);
    EXPECT_EQ(body, "the request is too large");
    EXPECT_EQ(server.post("/players/add", "facebookId=1&name=Ada").first, 200)
        << "it goes on serving";
}

TEST(LeaderboardServer, LetsOnlyTheOriginItIsGivenReadItsRepliesFromAPage) {
    const std::string body = "facebookId=1&name=Ada";
    RunningServer closed("no-origin");
    EXPECT_EQ(closed.headerOf("/players/add", body, "Access-Control-Allow-Origin"), "")
        << "by default no page's scripts may read the replies";
    RunningServer open("origin", 16 * 1024, "http://127.0.0.1:8080");
    EXPECT_EQ(open.headerOf("/players/add", body, "Access-Control-Allow-Origin"),
              "http://127.0.0.1:8080");
    EXPECT_EQ(open.headerOf("/players/add", "name=", "Access-Control-Allow-Origin"),
              "http://127.0.0.1:8080")
        << "a refusal is readable too, so the page can tell why";
}

TEST(LeaderboardServer, StoresFormValuesFullOfSqlAsPlainTextInItsWalFile) {
    RunningServer server("sql");
    const std::string hostile = "Robert'); DROP TABLE players; --\" OR 1=1 &=+ Zoë";
    const std::string game = "sw' OR '1'='1";
    EXPECT_EQ(server.form("/players/add", {{"facebookId", "1' OR '1'='1"}, {"name", hostile}}),
              (Reply{200, "1"}));
    EXPECT_EQ(server.form("/players/add", {{"facebookId", "2"}, {"name", "Bo"}}).second, "2");
    server.form(
        "/players/add_score",
        {{"playerID", "1"}, {"gameID", game}, {"level", "1"}, {"score", "5"}, {"stars", "1"}});
    server.halt();
    server.start();
    auto [status, board] =
        server.form("/levels/get_leaderboard", {{"gameID", game}, {"level", "1"}, {"limit", "9"}});
    EXPECT_EQ(status, 200);
    EXPECT_NE(board.find(R"("n":"Robert'); DROP TABLE players; --\" OR 1=1 &=+ Zoë")"),
              std::string::npos)
        << board;
    EXPECT_EQ(
        server.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "1"}, {"limit", "9"}})
            .second,
        "[]");
    server.halt();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server.database().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM players", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2) << "both players are still there";
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
    server.start();
}

TEST(LeaderboardServer, ADatabaseItCannotOpenIsAClearError) {
    leaderboard::ServerOptions options;
    options.port = 0;
    options.database = "/nonexistent-dir/board.sqlite3";
    leaderboard::Server server(options);
    std::string error;
    EXPECT_FALSE(server.open(error));
    EXPECT_NE(error.find("/nonexistent-dir/board.sqlite3"), std::string::npos) << error;
}

}  // namespace
