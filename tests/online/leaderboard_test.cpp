// The leaderboard client against a fake HTTP client: the forms it sends, the waits for a
// registration, the replies it decodes and the failures it survives.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "online/leaderboard_manager.h"
#include "tests/online/fake_http.h"

namespace {

using online_test::FakeHttpClient;

// Each test gets a fresh runtime whose HTTP client is a fake: it records what the board sends, the
// test supplies the reply, and a frame is run so that the waiting routine can take it up. Waits of
// many seconds pass as simulated frames, not as real time.
class LeaderboardTest : public ::testing::Test {
  protected:
    LeaderboardTest() {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        auto client = std::make_unique<FakeHttpClient>();
        http = client.get();
        runtime.setHttp(std::move(client));
        // The manager takes values such as requestTimeout from the settings when it is added, so
        // they have to be merged before the component is created.
        runtime.settings().mergeText(
            R"({"LeaderboardManager": {"serverURL": "http://board.test", "gameID": "sw1"}})",
            "test settings");
        board = &runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }
    // The added half rounds to the nearest frame, since a product such as 19.9 * 60 may land just
    // under the whole number and the cast would lose a frame: 19.9 s gives 1194 frames, 0.3 s
    // gives 18. Meant for times of zero or more.
    void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    std::size_t requests() const { return http->sent().size(); }
    // Indexes count from the first request of the test, a registration included. at() throws for a
    // request that was not sent, so the test fails instead of reading past the end.
    const FormFields& formOf(std::size_t index) const { return http->sent().at(index)->form; }
    bool logged(const std::string& line) {
        for (const auto& entry : runtime.log().captured()) {
            if (entry.text == line) {
                return true;
            }
        }
        return false;
    }
    // Takes a registration to its end, good or bad, depending on the reply. The reply goes to the
    // last request, so AddPlayer has to send at once and nothing else may be sent in between.
    void registerAs(const std::string& reply) {
        board->AddPlayer("1001", "Ada");
        FakeHttpClient::reply(http->last(), reply);
        frames(1);
    }

    sw::Runtime runtime;
    FakeHttpClient* http = nullptr;
    LeaderboardManager* board = nullptr;
};

// Request 0 is the registration and the other six follow in call order, so sent()[i] lines up with
// expected[i]. The form compares as a list of pairs, which makes the order of the fields part of
// the check.
TEST_F(LeaderboardTest, EveryOperationPostsItsFieldsInOrderToItsPath) {
    registerAs("7");
    ASSERT_EQ(board->playerID, 7);
    board->SendScore(3, 95, 2);
    board->SendScoreDebug(4, 80, 1);
    board->GetScores([](auto) {});
    board->GetScoresWithRanking([](auto) {});
    board->GetLeaderboard(
        12, [](auto) {}, 10);
    board->GetMaxLevelForFacebookUsers({"1", "2", "3"}, [](auto) {});

    struct Expected {
        std::string url;
        FormFields form;
    };
    const std::vector<Expected> expected = {
        {"http://board.test/players/add", {{"facebookId", "1001"}, {"name", "Ada"}}},
        {"http://board.test/players/add_score",
         {{"playerID", "7"}, {"gameID", "sw1"}, {"level", "3"}, {"score", "95"}, {"stars", "2"}}},
        {"http://board.test/players/set_score",
         {{"playerID", "7"}, {"gameID", "sw1"}, {"level", "4"}, {"score", "80"}, {"stars", "1"}}},
        {"http://board.test/players/get_scores", {{"playerID", "7"}, {"gameID", "sw1"}}},
        {"http://board.test/players/get_scores_with_ranking",
         {{"playerID", "7"}, {"gameID", "sw1"}}},
        {"http://board.test/levels/get_leaderboard",
         {{"gameID", "sw1"}, {"level", "12"}, {"limit", "10"}}},
        {"http://board.test/levels/get_max_level_FB",
         {{"gameID", "sw1"}, {"facebookIDs", "1,2,3"}}},
    };
    ASSERT_EQ(requests(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const sw::HttpRequest& request = *http->sent()[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url, expected[i].url);
        EXPECT_EQ(request.form, expected[i].form) << expected[i].url;
        EXPECT_EQ(request.timeoutSeconds, 30.0) << "every request carries the time-out";
    }
    EXPECT_TRUE(logged("Sending Score for playerID=7"));
    EXPECT_TRUE(logged("Getting Scores for playerID = 7"));
    EXPECT_TRUE(logged("Getting max level for facebook users"));
}

TEST_F(LeaderboardTest, ADevelopmentBuildAddsTheTestFieldLastAndTheOldHelperNever) {
    // The board exists already, so the flag has to be looked at when a request is built, not just
    // when the manager is created.
    runtime.setDevelopmentBuild(true);
    board->GetLeaderboard(
        1, [](auto) {}, 5);
    board->GetMaxLevelForFacebookUsers({}, [](auto) {});
    // Giving b before a shows that the fields go out in the given order, unsorted. The test field
    // stays out although the development build is on.
    TarnelGames::DBConnector::POST("http://elsewhere.test/x", {{"b", "2"}, {"a", "1"}});
    ASSERT_EQ(requests(), 3u);
    EXPECT_EQ(formOf(0),
              (FormFields{{"gameID", "sw1"}, {"level", "1"}, {"limit", "5"}, {"test", "TRUE"}}));
    EXPECT_EQ(formOf(1), (FormFields{{"gameID", "sw1"}, {"facebookIDs", ""}, {"test", "TRUE"}}));
    EXPECT_EQ(http->sent()[2]->url, "http://elsewhere.test/x");
    EXPECT_EQ(formOf(2), (FormFields{{"b", "2"}, {"a", "1"}}));
}

// The score is asked for before the id is known, so SendScore must read playerID after its wait:
// the 42 of the reply has to appear in the form, not the value from the time of the call.
TEST_F(LeaderboardTest, AScoreWaitsForTheRegistrationInFlightAndCarriesTheNewId) {
    board->AddPlayer("1001", "Ada");
    EXPECT_TRUE(board->isAddingPlayerToDB);
    EXPECT_EQ(board->playerName, "Ada");
    int continued = 0;
    board->SendScore(5, 60, 3, [&] { ++continued; });
    frames(30);
    ASSERT_EQ(requests(), 1u) << "nothing goes out while the registration is pending";
    FakeHttpClient::reply(*http->sent()[0], "\"42\"");
    frames(2);
    ASSERT_EQ(requests(), 2u);
    EXPECT_EQ(formOf(1).at(0), (std::pair<std::string, std::string>{"playerID", "42"}));
    FakeHttpClient::reply(http->last(), "ok");
    frames(1);
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(logged("WWW Ok Add Score!:ok"));
    // One real-time line a frame while it waited.
    int timeLines = 0;
    // A time line consists of digits and dots alone. Empty text is ruled out first because
    // find_first_not_of returns npos for it as well, and it would be counted.
    for (const auto& entry : runtime.log().captured()) {
        if (!entry.text.empty() &&
            entry.text.find_first_not_of("0123456789.") == std::string::npos) {
            ++timeLines;
        }
    }
    EXPECT_GE(timeLines, 30);
    EXPECT_LE(timeLines, 32);
}

// Four routines wait on one registration that gets no answer, and they end differently: SendScore
// runs its continue action, SendScoreDebug drops its own, and the two queries call back with no
// value. rankedHadValue starts as true so that false must come from the callback.
TEST_F(LeaderboardTest, WaitersGiveUpAfterTwentySecondsAndTakeTheMissingPlayerPaths) {
    board->AddPlayer("1001", "Ada");
    int scoreContinued = 0;
    int debugContinued = 0;
    std::vector<std::optional<std::string>> texts;
    int rankedCalls = 0;
    bool rankedHadValue = true;
    board->SendScore(1, 2, 3, [&] { ++scoreContinued; });
    board->SendScoreDebug(1, 2, 3, [&] { ++debugContinued; });
    board->GetScores([&](std::optional<std::string> text) { texts.push_back(text); });
    board->GetScoresWithRanking([&](auto response) {
        ++rankedCalls;
        rankedHadValue = response.has_value();
    });
    // These 1194 frames stop just short of the 20 s limit, and the 18 further down bring the total
    // to 20.2 s. That is still under the registration's own time-out of 30 s, which is why it
    // stays pending after the waiters have left.
    seconds(19.9);
    EXPECT_EQ(scoreContinued, 0);
    EXPECT_TRUE(texts.empty());
    seconds(0.3);
    EXPECT_TRUE(board->isAddingPlayerToDB) << "the registration itself is still pending";
    EXPECT_EQ(requests(), 1u) << "no id, so nothing was sent";
    EXPECT_EQ(scoreContinued, 1);
    EXPECT_EQ(debugContinued, 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0].has_value());
    EXPECT_EQ(rankedCalls, 1);
    EXPECT_FALSE(rankedHadValue);
    EXPECT_EQ(
        runtime.log().count("ZX->LeaderboardManager: call AddPlayer before using this function."),
        2)
        << "the debug score and the text query say so; the ranked query does not";
}

TEST_F(LeaderboardTest, WithNoPlayerTheRoutinesEndAtOnceAndGetLeaderboardNeedsNone) {
    int continued = 0;
    board->SendScore(1, 2, 3, [&] { ++continued; });
    EXPECT_EQ(continued, 1) << "at once, in the same call";
    board->SendScoreDebug(1, 2, 3, [&] { ++continued; });
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(requests(), 0u);

    bool boardValue = false;
    board->GetLeaderboard(
        2, [&](auto response) { boardValue = response.has_value(); }, 3);
    ASSERT_EQ(requests(), 1u) << "no registration needed, none awaited";
    // An empty array is a valid reply: the callback gets a response without rows, not a missing
    // one.
    FakeHttpClient::reply(http->last(), "[]");
    frames(1);
    EXPECT_TRUE(boardValue);
}

// Each reply is decoded on its own and then sent through a full registration. One board serves all
// the cases, so a refused reply must also clear the id left by the case before: after 2147483647
// comes -7, and playerID has to be -1 again.
TEST_F(LeaderboardTest, ARegistrationReplyIsAPositive32BitNumberWithSpaceAndSignAllowed) {
    struct Case {
        std::string reply;
        std::int32_t id;  // -1: the failure path
    };
    // White space around the number and its quotes is dropped, one plus sign may lead, and the
    // rest must be digits: a tab, a quoted 9 and a space give 9, while "+-8" and "4 2" fail. A
    // lone opening quote passes, as in the last case. 2147483647 is the largest 32-bit value, so
    // the next number is refused instead of wrapping round.
    const std::vector<Case> cases = {
        {"42", 42},
        {"\"42\"", 42},
        {"1", 1},
        {"2147483647", 2147483647},
        {"-7", -1},
        {"0", -1},
        {"2147483648", -1},
        {"12abc", -1},
        {" 42", 42},
        {"5\n", 5},
        {"\t\"9\" ", 9},
        {"+42", 42},
        {"\"+8\"", 8},
        {"+-8", -1},
        {"+", -1},
        {"  ", -1},
        {"- 3", -1},
        {"-1", -1},
        {"", -1},
        {"\"\"", -1},
        {"forty", -1},
        {"4 2", -1},
        {"99999999999", -1},
        {"{\"id\":3}", -1},
        {"\"7", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodePlayerID(c.reply).value_or(-1), c.id) << c.reply;
        registerAs(c.reply);
        EXPECT_EQ(board->playerID, c.id) << c.reply;
        EXPECT_EQ(board->playerName, c.id > 0 ? "Ada" : "YOU") << c.reply;
        EXPECT_FALSE(board->isAddingPlayerToDB) << c.reply;
        EXPECT_EQ(board->IsValidPlayer(), c.id > 0) << c.reply;
    }
}

// A registration that did not take is tried again before the next score; while it still does not
// take, no score goes out and the continue action runs.
TEST_F(LeaderboardTest, AFailedRegistrationIsTriedAgainBeforeTheNextScore) {
    registerAs("-5");
    EXPECT_TRUE(logged("WWW Error: the registration reply is not a player id"));
    EXPECT_TRUE(board->SignedIn()) << "still a player to register";
    int continued = 0;
    // SendScore sends the registration again by itself, with the id and name once given to
    // AddPlayer. The name cannot come from playerName, which went back to YOU when the
    // registration failed.
    board->SendScore(1, 10, 1, [&] { ++continued; });
    ASSERT_EQ(requests(), 2u);
    EXPECT_EQ(http->last().url, "http://board.test/players/add");
    EXPECT_EQ(http->last().form, (FormFields{{"facebookId", "1001"}, {"name", "Ada"}}));
    EXPECT_EQ(continued, 0) << "the score waits for the registration";
    // The second attempt fails too, so the score is given up, but its continue action still runs
    // and the caller is not left waiting.
    FakeHttpClient::refuse(http->last());
    frames(2);
    EXPECT_EQ(requests(), 2u) << "no player: no score";
    EXPECT_EQ(continued, 1);

    board->SendScore(2, 20, 2, [&] { ++continued; });
    ASSERT_EQ(requests(), 3u);
    FakeHttpClient::reply(http->last(), "12");
    frames(2);
    // The score, and the progress of the player now registered.
    std::vector<std::string> paths;
    // Requests 0 to 2 are the first registration and the two retries, so 3 is the first one sent
    // with the new id. The two that follow may go out in either order, hence the sort below.
    for (std::size_t i = 3; i < requests(); ++i) {
        const sw::HttpRequest& request = *http->sent()[i];
        paths.push_back(request.url);
        EXPECT_EQ(request.form.at(0), (std::pair<std::string, std::string>{"playerID", "12"}));
        FakeHttpClient::reply(*http->sent()[i], request.url.ends_with("get_scores") ? "[]" : "OK");
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"http://board.test/players/add_score",
                                               "http://board.test/players/get_scores"}));
    frames(1);
    EXPECT_EQ(continued, 2);
    const std::size_t before = requests();
    board->SendScore(3, 30, 3);
    EXPECT_EQ(requests(), before + 1) << "registered: no registration before this score";
}

TEST_F(LeaderboardTest, AFailedRegistrationResetsTheNameButKeepsThePictureAddress) {
    board->AddPlayer("555", "Bo");
    int continued = 0;
    // This registration starts while the first is still open, and both fail in the same frame, one
    // without a connection and one on status 500. The picture address keeps the id of the later
    // call, 556, and the continue action runs in spite of the failure.
    board->AddPlayer("556", "Cy", [&] { ++continued; });
    FakeHttpClient::refuse(*http->sent()[0]);
    FakeHttpClient::reply(*http->sent()[1], "boom", 500);
    frames(1);
    EXPECT_EQ(board->playerID, -1);
    EXPECT_EQ(board->playerName, "YOU");
    EXPECT_EQ(board->playerPictureURL,
              "https://graph.facebook.com/556/picture?height=256&width=256");
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(logged("WWW Error: Couldn't connect to server"));
    EXPECT_TRUE(logged("WWW Error: HTTP status 500"));
}

TEST_F(LeaderboardTest, ARequestWithNoReplyEndsAsANetworkErrorAfterTheTimeOut) {
    runtime.settings().mergeText(R"({"LeaderboardManager": {"requestTimeout": 5}})", "more");
    auto& second = runtime.createObject("other").addComponent<LeaderboardManager>();
    frames(1);
    EXPECT_EQ(LeaderboardManager::Instance(), board) << "the first instance stays";
    EXPECT_EQ(runtime.find("other"), nullptr) << "the duplicate removed itself";
    (void)second;

    // The board was created with the default of 30 s. The field is read when a request is sent, so
    // the change counts from the next one on.
    board->requestTimeout = 5;
    int continued = 0;
    board->AddPlayer("1", "Ada", [&] { ++continued; });
    EXPECT_EQ(http->last().timeoutSeconds, 5.0);
    seconds(4.9);
    EXPECT_TRUE(board->isAddingPlayerToDB);
    seconds(0.2);
    EXPECT_FALSE(board->isAddingPlayerToDB);
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(board->playerName, "YOU");
    EXPECT_TRUE(logged("WWW Error: no reply within 5.0000 s"));

    // It holds a text at first, so an empty optional at the end proves that the callback ran with
    // no value.
    std::optional<std::string> text = "untouched";
    board->GetMaxLevelForFacebookUsers({"9"}, [&](auto reply) { text = reply; });
    seconds(5.1);
    EXPECT_FALSE(text.has_value());
}

TEST_F(LeaderboardTest, TheTimeOutIsReadFromTheSettings) {
    sw::Runtime other;
    other.log().setEchoToStderr(false);
    other.settings().mergeText(R"({"LeaderboardManager": {"requestTimeout": 2.5}})", "s");
    auto& manager = other.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
    EXPECT_EQ(manager.requestTimeout, 2.5);
    EXPECT_EQ(board->requestTimeout, 30.0);
}

TEST_F(LeaderboardTest, RankedAndBoardRepliesAreDecodedAndBadOnesFail) {
    registerAs("3");
    std::optional<GetScoresWithRanking_Response> ranked;
    std::optional<GetLeaderboard_Response> levels;
    std::optional<std::string> scores;
    board->GetScoresWithRanking([&](auto response) { ranked = response; });
    board->GetLeaderboard(
        4, [&](auto response) { levels = response; }, 2);
    board->GetScores([&](auto text) { scores = text; });
    // The registration was request 0, so the three queries are 1, 2 and 3 in call order. The third
    // reply is not valid JSON as a whole, yet GetScores must pass it on.
    FakeHttpClient::reply(
        *http->sent()[1],
        R"([{"p":"3","g":"sw1","l":"4","s":"99","x":"2","d":"2026-05-03","r":"1"}])");
    FakeHttpClient::reply(
        *http->sent()[2],
        R"([{"p":"3","f":"1001","n":"Ada","s":"99"},{"p":"8","f":"2","n":"Bo","s":"50"}])");
    FakeHttpClient::reply(*http->sent()[3], "[{\"l\":\"4\"}] as it came");
    frames(1);
    ASSERT_TRUE(ranked.has_value());
    ASSERT_EQ(ranked->scores.size(), 1u);
    const auto& row = ranked->scores[0];
    EXPECT_EQ(row.p + row.g + row.l + row.s + row.x + row.d + row.r,
              "3sw14992"
              "2026-05-031");
    ASSERT_TRUE(levels.has_value());
    ASSERT_EQ(levels->leaderboard.size(), 2u);
    EXPECT_EQ(levels->leaderboard[1].n, "Bo");
    EXPECT_EQ(levels->leaderboard[1].f, "2");
    EXPECT_EQ(scores, "[{\"l\":\"4\"}] as it came") << "the text reply is handed on unread";
    EXPECT_TRUE(logged("3sw1"));
    EXPECT_TRUE(logged("WWW Ok get Scores!:"));

    ranked = GetScoresWithRanking_Response{};
    levels = GetLeaderboard_Response{};
    board->GetScoresWithRanking([&](auto response) { ranked = response; });
    board->GetLeaderboard(
        4, [&](auto response) { levels = response; }, 2);
    FakeHttpClient::reply(*http->sent()[4], "<html>oops</html>");
    // Pasted unchecked between the brackets of {"a":[]}, this text would give valid JSON with two
    // empty arrays, a and x. It is refused only if the reply is judged on its own.
    FakeHttpClient::reply(*http->sent()[5], "], \"x\": [");
    frames(1);
    EXPECT_FALSE(ranked.has_value());
    EXPECT_FALSE(levels.has_value());
}

// Both decoders want a complete array whose elements are objects: "[1,2]" and "[[]]" fail on their
// elements, "[{}" on the missing bracket and "{}" because it is no array.
TEST(LeaderboardDecoding, RepliesThatAreNotArraysOfRecordsAreRefused) {
    for (const std::string bad : {"", "null", "{}", "[1,2]", "[{}", "\"text\"", "[[]]", "}{"}) {
        EXPECT_FALSE(decodeLeaderboard(bad).has_value()) << bad;
        EXPECT_FALSE(decodeScoresWithRanking(bad).has_value()) << bad;
    }
    auto mixed = decodeLeaderboard(R"([{"p":5,"n":null,"s":{"deep":1},"f":"x"}])");
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(mixed->leaderboard[0].p, "5") << "a number reads as its text";
    EXPECT_EQ(mixed->leaderboard[0].n, "");
    EXPECT_EQ(mixed->leaderboard[0].s, "");
    EXPECT_EQ(mixed->leaderboard[0].f, "x");
    EXPECT_EQ(describeScores(*decodeScoresWithRanking(R"([{"p":"1"}])")),
              R"({"scores":[{"d":"","g":"","l":"","p":"1","r":"","s":"","x":""}]})");
}

// The last two digits decide first: 111 ends in 11 and gets th, while 1001 ends in 01 and gets st.
// Zero and negative numbers get no ending.
TEST(IntExtension, OrdinalTextOfRanks) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"},     {-3, "-3"},     {1, "1st"},     {2, "2nd"},       {3, "3rd"},
        {4, "4th"},   {11, "11th"},   {12, "12th"},   {13, "13th"},     {21, "21st"},
        {22, "22nd"}, {111, "111th"}, {113, "113th"}, {1001, "1001st"}, {102, "102nd"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(IntExtension::ToOrdinalString(n), text) << n;
    }
}

}  // namespace
