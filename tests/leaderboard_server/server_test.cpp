// The leaderboard service over HTTP on the loopback interface: each path's reply, one best score
// per player, game and level, and malformed, oversized or hostile requests refused or stored
// as plain text.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <tuple>

#include "running_server.h"

namespace {

using leaderboard_test::RunningServer;
using Reply = std::pair<int, std::string>;

TEST(LeaderboardServer, EachPathAnswersWhatTheClientReads) {
    RunningServer server("paths");
    const auto ada = server.join("1001", "Ada");
    const auto bo = server.join("2002", "Bo");
    // The database starts empty and ids are given in order of registration; the forms below rely
    // on this when they write playerID 1 for Ada and 2 for Bo.
    EXPECT_EQ(ada.id, 1);
    EXPECT_EQ(bo.id, 2);
    // Registering again needs Ada's secret and also changes her name: the board further down shows
    // "Ada L".
    EXPECT_EQ(server.form("/players/add", {{"facebookId", "1001"}, {"name", "Ada L"}}, ada.token),
              (Reply{200, "1"}))
        << "the same social id keeps its player id";

    // This form carries a "test" field that the other scores leave out, so the server must accept
    // it both ways.
    const httplib::Params adaScore = {{"playerID", "1"}, {"gameID", "sw"}, {"level", "3"},
                                      {"score", "90"},   {"stars", "2"},   {"test", "TRUE"}};
    EXPECT_EQ(server.form("/players/add_score", adaScore, ada.token), (Reply{200, "OK"}));
    EXPECT_EQ(
        server.form(
            "/players/add_score",
            {{"playerID", "2"}, {"gameID", "sw"}, {"level", "3"}, {"score", "95"}, {"stars", "3"}},
            bo.token),
        (Reply{200, "OK"}));
    EXPECT_EQ(
        server.form(
            "/players/add_score",
            {{"playerID", "1"}, {"gameID", "sw"}, {"level", "7"}, {"score", "40"}, {"stars", "1"}},
            ada.token),
        (Reply{200, "OK"}));

    auto [status, scores] =
        server.form("/players/get_scores", {{"playerID", "1"}, {"gameID", "sw"}}, ada.token);
    EXPECT_EQ(status, 200);
    // Checks a part of the reply, so other fields and the order of the levels are left open.
    // Numbers come back as strings: level 3 with score 90 and 2 stars.
    EXPECT_NE(scores.find(R"("l":"3","s":"90","x":"2")"), std::string::npos) << scores;
    EXPECT_NE(scores.find(R"("l":"7","s":"40","x":"1")"), std::string::npos) << scores;

    auto [rankedStatus, ranked] = server.form("/players/get_scores_with_ranking",
                                              {{"playerID", "1"}, {"gameID", "sw"}}, ada.token);
    EXPECT_EQ(rankedStatus, 200);
    // Ranks count within one level: Ada's 90 on level 3 comes after Bo's 95, while on level 7 she
    // is alone and so first.
    EXPECT_NE(ranked.find(R"("g":"sw","l":"3","p":"1","r":"2","s":"90","x":"2")"),
              std::string::npos)
        << "second behind Bo's 95: " << ranked;
    EXPECT_NE(ranked.find(R"("l":"7","p":"1","r":"1")"), std::string::npos) << ranked;

    // No secret is sent: the board is open to anyone. The reply is compared whole, which pins the
    // order, best score first, and the names of its fields.
    EXPECT_EQ(
        server.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "3"}, {"limit", "10"}}),
        (Reply{200, R"([{"f":"2002","n":"Bo","p":"2","s":"95"},)"
                    R"({"f":"1001","n":"Ada L","p":"1","s":"90"}])"}));
    // The limit cuts the list after sorting, so the one entry left is the best.
    EXPECT_EQ(
        server.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "3"}, {"limit", "1"}}),
        (Reply{200, R"([{"f":"2002","n":"Bo","p":"2","s":"95"}])"}));
    // A known game without scores gives an empty list, not an error.
    EXPECT_EQ(server.form("/levels/get_leaderboard",
                          {{"gameID", "other"}, {"level", "3"}, {"limit", "5"}}),
              (Reply{200, "[]"}));
    // Ada has scores on levels 3 and 7, so her highest is 7; Bo has only level 3. The id 9999 was
    // not registered and is left out of the reply.
    EXPECT_EQ(server.form("/levels/get_max_level_FB",
                          {{"gameID", "sw"}, {"facebookIDs", "1001,2002,9999"}}),
              (Reply{200, R"([{"f":"1001","l":"7"},{"f":"2002","l":"3"}])"}));
    // An empty id list is accepted and gives an empty reply, though an empty id between two commas
    // is refused in the malformed cases below.
    EXPECT_EQ(server.form("/levels/get_max_level_FB", {{"gameID", "sw"}, {"facebookIDs", ""}}),
              (Reply{200, "[]"}));
}

TEST(LeaderboardServer, KeepsOneBestScorePerPlayerGameAndLevelUnlessSetOutright) {
    // The debug rule is switched on for the set_score step further down.
    RunningServer server("best",
                         [](leaderboard::ServerOptions& o) { o.rules.allowDebugScores = true; });
    const auto ada = server.join("1", "Ada");
    // Player, level and stars stay fixed, so that the path, the game and the score are what
    // differs between the calls.
    auto send = [&](const char* path, const char* game, const char* score) {
        return server.form(
            path,
            {{"playerID", "1"}, {"gameID", game}, {"level", "0"}, {"score", score}, {"stars", "1"}},
            ada.token);
    };
    // 50 is stored, then 30 is turned down with its own message, and a second 50 must neither
    // raise an error nor add a second row: the board then has one entry with 50.
    send("/players/add_score", "sw", "50");
    EXPECT_EQ(send("/players/add_score", "sw", "30").second, "OK kept the better score");
    send("/players/add_score", "sw", "50");
    // A score of 10 in another game is below 50 but still stored, since the best score is kept for
    // each game apart.
    send("/players/add_score", "sw2", "10");
    auto board = [&](const char* game) {
        return server
            .form("/levels/get_leaderboard", {{"gameID", game}, {"level", "0"}, {"limit", "9"}})
            .second;
    };
    EXPECT_EQ(board("sw"), R"([{"f":"1","n":"Ada","p":"1","s":"50"}])");
    EXPECT_EQ(board("sw2"), R"([{"f":"1","n":"Ada","p":"1","s":"10"}])");
    // set_score replaces the value even with a lower one: 50 becomes 20.
    EXPECT_EQ(send("/players/set_score", "sw", "20").first, 200);
    EXPECT_EQ(board("sw"), R"([{"f":"1","n":"Ada","p":"1","s":"20"}])");
    // add_score then compares with the 20 now stored, so 70 replaces it.
    EXPECT_EQ(send("/players/add_score", "sw", "70").first, 200);
    EXPECT_EQ(board("sw"), R"([{"f":"1","n":"Ada","p":"1","s":"70"}])");
}

TEST(LeaderboardServer, RefusesMalformedFormsAndValuesOutOfTheGamesRangesWithAReason) {
    RunningServer server("malformed");
    const auto ada = server.join("1", "Ada");
    // The reason is a piece of the expected message, not the whole of it.
    struct Case {
        std::string path, body, reason;
    };
    const std::string score = "playerID=1&gameID=sw&";
    // Numbers lie just past a limit where there is one: level 260 after 259, score 121 after 120,
    // 65 characters after 64. 99999999999 does not fit 32 bits and is reported as no whole number.
    // Among the escapes, %C3%A9 is a valid non-ASCII letter, %7F and %C2%85 are control
    // characters, and the byte %FF cannot occur in UTF-8. A name of 300 bytes meets the 256-byte
    // limit on a field before the 64-character limit on names.
    const std::vector<Case> cases = {
        {"/players/add", "name=Ada", "missing field \"facebookId\""},
        {"/players/add", "facebookId=&name=Ada", "\"facebookId\" must be 1 to 64 printable ASCII"},
        {"/players/add", "facebookId=1%00&name=Eve", "\"facebookId\" must be 1 to 64 printable"},
        {"/players/add", "facebookId=%C3%A9&name=Eve", "\"facebookId\" must be 1 to 64 printable"},
        {"/players/add", "facebookId=" + std::string(65, '7') + "&name=Eve", "1 to 64 printable"},
        {"/players/add", "facebookId=1&name=%ZZ", "percent escape"},
        {"/players/add", "facebookId=1&name=a&name=b", "given twice"},
        {"/players/add", "facebookId=1&name=a&admin=1", "unknown field \"admin\""},
        {"/players/add", "facebookId=9&name=" + std::string(65, 'x'), "longer than 64 characters"},
        {"/players/add", "facebookId=9&name=" + std::string(300, 'x'), "longer than 256 bytes"},
        {"/players/add", "facebookId=9&name=a%0Ab", "control character"},
        {"/players/add", "facebookId=9&name=a%7Fb", "control character"},
        {"/players/add", "facebookId=9&name=a%C2%85b", "control character"},
        {"/players/add", "facebookId=1&name=%FF", "not UTF-8"},
        {"/players/add_score", score + "level=1&score=ten&stars=1", "\"score\" is not a whole"},
        {"/players/add_score", score + "level=-1&score=1&stars=1",
         "\"level\" must be from 0 to 259"},
        {"/players/add_score", score + "level=260&score=1&stars=1", "\"level\" must be from 0 to"},
        {"/players/add_score", score + "level=2147483647&score=1&stars=1", "\"level\" must be"},
        {"/players/add_score", score + "level=1&score=121&stars=1",
         "\"score\" must be from 0 to 120"},
        {"/players/add_score", score + "level=1&score=-1&stars=1",
         "\"score\" must be from 0 to 120"},
        {"/players/add_score", score + "level=1&score=5&stars=4", "\"stars\" must be from 0 to 3"},
        {"/players/add_score", score + "level=1&score=99999999999&stars=1", "not a whole number"},
        {"/players/add_score", "playerID=0&gameID=sw&level=1&score=1&stars=1", "\"playerID\" must"},
        {"/players/add_score", "playerID=1&gameID=nope&level=1&score=1&stars=1",
         "unknown gameID \"nope\""},
        {"/players/get_scores", "playerID=1", "missing field \"gameID\""},
        {"/levels/get_leaderboard", "gameID=sw&level=1&limit=100000", "\"limit\" must be from 0"},
        {"/levels/get_leaderboard", "gameID=sw&level=300&limit=10", "\"level\" must be from 0"},
        {"/levels/get_max_level_FB", "gameID=sw&facebookIDs=1,,2", "\"facebookIDs\" must be 1 to"},
        {"/levels/get_max_level_FB", "gameID=sw&facebookIDs=1,2%00", "\"facebookIDs\" must be 1"},
    };
    for (const Case& c : cases) {
        // Ada's valid secret goes with each request, so a refusal comes from the form itself and
        // not from a missing secret.
        auto reply = server.request(c.path, c.body, {{"Authorization", "Bearer " + ada.token}});
        EXPECT_EQ(reply.status, 400) << c.path << " " << c.body;
        EXPECT_NE(reply.body.find(c.reason), std::string::npos) << c.body << ": " << reply.body;
    }
    // The body would be a fair registration in JSON; the refusal names the form type that is
    // expected.
    auto [jsonStatus, jsonBody] =
        server.post("/players/add", R"({"facebookId":"1"})", "application/json");
    EXPECT_EQ(jsonStatus, 400);
    EXPECT_NE(jsonBody.find("x-www-form-urlencoded"), std::string::npos);
    EXPECT_EQ(server.post("/players/remove", "a=1").first, 404);

    // None of them stored a player: a social id with a NUL in it is no second player shown
    // under the first one's id.
    EXPECT_EQ(server.join("2", "Bo").id, 2) << "only Ada was stored before";
}

TEST(LeaderboardServer, TakesABodyOfExactlyItsLimitAndRefusesOneByteMore) {
    const std::size_t limit = 1024;
    RunningServer server("oversized", limit);
    // A form padded to the exact size with spaces in the name's value ('+').
    auto bodyOf = [](std::size_t size) {
        // The form proper has 21 bytes, so a body of 1024 gets 1003 plus signs, each of them a
        // space in the name.
        std::string body = "facebookId=1&name=Ada";
        body.resize(size, '+');
        return body;
    };
    auto [exact, exactBody] = server.post("/players/add", bodyOf(limit));
    // The 400 is the field-length refusal, which the server can give only after accepting the
    // body. With the size limit off by one this would be a 413.
    EXPECT_EQ(exact, 400) << "read whole and judged: " << exactBody;
    EXPECT_NE(exactBody.find("longer than 256 bytes"), std::string::npos) << exactBody;
    // With 1025 bytes the size is the reason for refusal, and the form's content no longer
    // matters.
    auto [over, overBody] = server.post("/players/add", bodyOf(limit + 1));
    EXPECT_EQ(over, 413);
    EXPECT_EQ(overBody, "the request is too large");
    EXPECT_EQ(server.post("/players/add", "facebookId=1&name=Ada").first, 200)
        << "it goes on serving";

    // A friends query for 500 ids of 18 digits (about 9.5 KB) fits the default limit.
    RunningServer friends("friends");
    std::string ids;
    for (int i = 0; i < 500; ++i) {
        ids += (i == 0 ? "" : ",") + std::to_string(100000000000000000LL + i);
    }
    // 500 ids of 18 digits and 499 commas make 9499 characters, which is over 8192 and under the
    // 16384 allowed. The check keeps the test from shrinking to a size that proves nothing.
    EXPECT_GT(ids.size(), 8192u);
    EXPECT_EQ(friends.form("/levels/get_max_level_FB", {{"gameID", "sw"}, {"facebookIDs", ids}}),
              (Reply{200, "[]"}));
}

TEST(LeaderboardServer, LetsOnlyTheOriginItIsGivenReadItsRepliesFromAPage) {
    const std::string body = "facebookId=1&name=Ada";
    RunningServer closed("no-origin");
    // headerOf gives "" for an absent header, so this expects no such header in the reply.
    EXPECT_EQ(closed.headerOf("/players/add", body, "Access-Control-Allow-Origin"), "")
        << "by default no page's scripts may read the replies";
    RunningServer open("origin", 16 * 1024, "http://127.0.0.1:8080");
    const auto registered = open.request("/players/add", body);
    EXPECT_EQ(registered.header("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
    // Browsers hide most reply headers from a script of another origin unless the server lists
    // them here.
    EXPECT_EQ(registered.header("Access-Control-Expose-Headers"), "X-Player-Token")
        << "the page's script may read its new secret";
    // The form lacks facebookId, so this reply is a refusal.
    EXPECT_EQ(open.headerOf("/players/add", "name=", "Access-Control-Allow-Origin"),
              "http://127.0.0.1:8080")
        << "a refusal is readable too, so the page can tell why";

    // The preflight a browser sends before a post with an Authorization header.
    httplib::Client client("127.0.0.1", open.port());
    // A browser asks first because Authorization is not among the headers a page may send to
    // another origin freely. The HTTP client used here enforces none of this; it just shows what a
    // browser would be told.
    auto preflight =
        client.Options("/players/add_score", {{"Origin", "http://127.0.0.1:8080"},
                                              {"Access-Control-Request-Method", "POST"},
                                              {"Access-Control-Request-Headers", "authorization"}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Origin"), "http://127.0.0.1:8080");
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Methods"), "POST");
    EXPECT_EQ(preflight->get_header_value("Access-Control-Allow-Headers"),
              "Authorization, Content-Type");
    httplib::Client closedClient("127.0.0.1", closed.port());
    // The server without an origin still answers, but its reply lacks the permission, so a browser
    // would not send the real request.
    auto refused = closedClient.Options("/players/add_score", {{"Origin", "http://evil.test"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->get_header_value("Access-Control-Allow-Origin"), "");
}

TEST(LeaderboardServer, StoresFormValuesFullOfSqlAsPlainTextInItsWalFile) {
    const std::string game = "sw' OR '1'='1";
    // The game must be on the list, or its scores would be refused as an unknown gameID. The
    // function refers to `game` and runs again at the restart below, so `game` has to be declared
    // before the server and outlive it.
    RunningServer server("sql", [&](leaderboard::ServerOptions& o) {
        o.rules.gameIDs = {"sw", game};
    });
    // Holds both kinds of quote, SQL text, the characters '&', '=' and '+' that mean something in
    // a form, and a letter outside ASCII, so that form decoding, storage and JSON output are tried
    // together.
    const std::string hostile = "Robert'); DROP TABLE players; --\" OR 1=1 &=+ Zoë";
    const auto robert = server.join("1' OR '1'='1", hostile);
    EXPECT_EQ(robert.id, 1);
    EXPECT_EQ(server.join("2", "Bo").id, 2);
    EXPECT_EQ(server
                  .form("/players/add_score",
                        {{"playerID", "1"},
                         {"gameID", game},
                         {"level", "1"},
                         {"score", "5"},
                         {"stars", "1"}},
                        robert.token)
                  .first,
              200);
    // After the restart the values can come only from the database file, not from the memory of
    // the first server.
    server.halt();
    server.start();
    auto [status, board] =
        server.form("/levels/get_leaderboard", {{"gameID", game}, {"level", "1"}, {"limit", "9"}});
    EXPECT_EQ(status, 200);
    // The name comes back unchanged except for the backslash that JSON needs before the double
    // quote.
    EXPECT_NE(board.find(R"("n":"Robert'); DROP TABLE players; --\" OR 1=1 &=+ Zoë")"),
              std::string::npos)
        << board;
    // The score must not turn up under "sw", the part of the game's name before its quote.
    EXPECT_EQ(
        server.form("/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "1"}, {"limit", "9"}})
            .second,
        "[]");
    // Stops the server so that the test reads the file by itself; the path stays valid because the
    // directory is removed only in the destructor.
    server.halt();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(server.database().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM players", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 2) << "both players are still there";
    // The statement is finished before its pointer is used again, and sqlite3_close refuses while
    // a statement is still open.
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Opens the file once more after the direct access; start() throws if that fails.
    server.start();
}

TEST(LeaderboardServer, ADatabaseItCannotOpenIsAClearError) {
    leaderboard::ServerOptions options;
    options.port = 0;
    options.database = "/nonexistent-dir/board.sqlite3";
    // Uses the server directly, because RunningServer makes its own directory and turns a failed
    // open into an exception. run() is not called, so no thread is needed.
    leaderboard::Server server(options);
    std::string error;
    EXPECT_FALSE(server.open(error));
    EXPECT_NE(error.find("/nonexistent-dir/board.sqlite3"), std::string::npos) << error;
}

// Reads answered on the event loop say what a handler thread says. A server that may queue
// nothing for its handler threads (every hand-off is a 503) shows which answers never left the
// event loop; one with no time for reads hands every read on.
TEST(LeaderboardServer, ReadsAnsweredOnTheEventLoopSayWhatAHandlerThreadSays) {
    // Must outlive the servers below: they read its database file, which its destructor removes.
    RunningServer seeded("at-once-seed");
    const auto ada = seeded.join("1001", "Ada");
    const auto bo = seeded.join("2002", "Bo");
    // Gives level 3 two players and Ada two levels, so the order of the board, its limit and the
    // highest level each have something to tell apart.
    for (const auto& [who, level, points] :
         {std::tuple{ada, "3", "90"}, std::tuple{bo, "3", "95"}, std::tuple{ada, "7", "40"}}) {
        ASSERT_EQ(seeded.form("/players/add_score",
                              {{"playerID", std::to_string(who.id)},
                               {"gameID", "sw"},
                               {"level", level},
                               {"score", points},
                               {"stars", "2"}},
                              who.token),
                  (Reply{200, "OK"}));
    }
    const std::string database = seeded.database();
    // Makes a Configure function that points a server at the seeded database and sets its queue
    // length and its time for reads. The inner lambda copies all three values, since it is kept by
    // the server object after this call has returned.
    auto on = [database](std::size_t queued, std::chrono::microseconds budget) {
        return [=](leaderboard::ServerOptions& options) {
            options.database = database;
            options.http.maxQueuedRequests = queued;
            options.rules.readAtOnceBudget = budget;
        };
    };
    // Nothing may be queued and a read has five seconds, so an answer other than 503 was given on
    // the event loop.
    RunningServer atOnce("at-once-loop", on(0, std::chrono::seconds(5)));
    // The opposite: no time on the event loop and a long queue, so its answers come from handler
    // threads and serve as the model.
    RunningServer handed("at-once-handed", on(4096, std::chrono::microseconds(0)));

    struct Read {
        const char* path;
        httplib::Params fields;
        std::string token;
    };
    const std::string adaID = std::to_string(ada.id), boID = std::to_string(bo.id);
    // Refusals must match as well as results: beside good reads there are another player's secret,
    // an unknown player, no secret at all, an unknown game, a level out of range and a field that
    // does not belong.
    const std::vector<Read> reads = {
        {"/players/get_scores", {{"playerID", adaID}, {"gameID", "sw"}}, ada.token},
        {"/players/get_scores", {{"playerID", adaID}, {"gameID", "other"}}, ada.token},
        {"/players/get_scores", {{"playerID", adaID}, {"gameID", "sw"}}, bo.token},
        {"/players/get_scores", {{"playerID", "999"}, {"gameID", "sw"}}, ada.token},
        {"/players/get_scores", {{"playerID", boID}, {"gameID", "sw"}}, ""},
        {"/players/get_scores", {{"playerID", boID}, {"gameID", "nope"}}, bo.token},
        {"/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "3"}, {"limit", "10"}}, ""},
        {"/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "3"}, {"limit", "1"}}, ""},
        {"/levels/get_leaderboard", {{"gameID", "sw"}, {"level", "300"}, {"limit", "1"}}, ""},
        {"/levels/get_leaderboard",
         {{"gameID", "sw"}, {"level", "3"}, {"limit", "1"}, {"x", "1"}},
         ""},
        {"/levels/get_max_level_FB", {{"gameID", "sw"}, {"facebookIDs", "2002,9,1001"}}, ""},
        {"/levels/get_max_level_FB", {{"gameID", "sw"}, {"facebookIDs", ""}}, ""},
    };
    for (const Read& read : reads) {
        const Reply there = atOnce.form(read.path, read.fields, read.token);
        const Reply expected = handed.form(read.path, read.fields, read.token);
        // Without this check two 503 replies would count as equal. With it, equality proves that
        // the first server did not hand the read on.
        EXPECT_NE(expected.first, 503) << read.path;
        // Compares status and text together.
        EXPECT_EQ(there, expected)
            << read.path << " " << httplib::detail::params_to_query_str(read.fields);
    }
    // With no queue the hand-off itself fails, and the 503 shows that it was tried.
    EXPECT_EQ(atOnce
                  .form("/players/get_scores_with_ranking", {{"playerID", adaID}, {"gameID", "sw"}},
                        ada.token)
                  .first,
              503)
        << "the ranked read, whose cost grows with the board, is handed on";

    // A read that runs out of time goes on to a handler thread, and is answered there.
    std::string many;
    // Even positions repeat Ada's id and odd ones hold unknown ids such as "x1" and "x3", 250 of
    // each, to make one read long.
    for (int i = 0; i < 500; ++i) {
        many += (i == 0 ? "" : ",") + std::string(i % 2 == 0 ? "1001" : "x" + std::to_string(i));
    }
    const httplib::Params friends = {{"gameID", "sw"}, {"facebookIDs", many}};
    // The test counts on 500 ids taking longer than 50 microseconds. The first server then has
    // nowhere to pass the read and answers 503; the second has a queue and can finish it on a
    // handler thread.
    RunningServer hurried("at-once-hurried", on(0, std::chrono::microseconds(50)));
    RunningServer hurriedQueued("at-once-hurried-queued", on(4096, std::chrono::microseconds(50)));
    EXPECT_EQ(hurried.form("/levels/get_max_level_FB", friends).first, 503);
    const Reply answered = hurriedQueued.form("/levels/get_max_level_FB", friends);
    EXPECT_EQ(answered.first, 200);
    // The answer must be the full one, with nothing lost or repeated from the attempt that was cut
    // short on the event loop.
    EXPECT_EQ(answered, handed.form("/levels/get_max_level_FB", friends));
}

}  // namespace
