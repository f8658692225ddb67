// The player's secret on the client: kept from the registration's reply header in the saved
// data, sent as a bearer token on the requests that name the player and nowhere else, proven
// again by the social network's token when the service asks, and never logged or dumped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/script.h"
#include "online/leaderboard_manager.h"
#include "tests/online/fake_http.h"

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function, local to this file, and the call below would find no definition.
void placeOnlineObjects(sw::Runtime&);  // scenes/online_objects.cpp

namespace {

using online_test::FakeHttpClient;

// Two different values, so that a test can tell a secret that was kept from one that was replaced.
const std::string kSecret = "5f0d11689776e87e0e89141d65a4f0fb34778b3af7150d0f7a07b7bb85c17945";
const std::string kNewSecret = "a1bffb08c0beebc8e35418727932fc267e3d62d26239496ddbe7a2b8670d8ac0";

// Unlike the runtime and its fake client, the manager is not created by the constructor. It reads
// the saved player when it is added, so a test that needs one calls savePlayer first and makeBoard
// after it.
class PlayerTokenTest : public ::testing::Test {
  protected:
    PlayerTokenTest() {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        auto client = std::make_unique<FakeHttpClient>();
        http = client.get();
        runtime.setHttp(std::move(client));
        runtime.settings().mergeText(
            R"({"LeaderboardManager": {"serverURL": "http://board.test", "gameID": "sw1"}})",
            "test settings");
    }
    LeaderboardManager& makeBoard() {
        return runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }
    // Answers the last request and lets the routine go on.
    void answer(const std::string& body, long status = 200, sw::HttpHeaders headers = {}) {
        FakeHttpClient::reply(http->last(), body, status, std::move(headers));
        frames(1);
    }
    // Gives the value of the first header with exactly this name, or an empty text if there is
    // none, so a comparison with "" checks that no proof was sent.
    static std::string authorizationOf(const sw::HttpRequest& request) {
        for (const auto& [name, value] : request.headers) {
            if (name == "Authorization") {
                return value;
            }
        }
        return "";
    }
    // Player 7 of social id "1001" with its secret, as an earlier run registered it with the
    // service at `origin`.
    void savePlayer(const std::string& origin) {
        runtime.prefs().setInt(LeaderboardManager::kPlayerIDKey, 7);
        runtime.prefs().setString(LeaderboardManager::kFacebookIdKey, "1001");
        runtime.prefs().setString(LeaderboardManager::kTokenKey, kSecret);
        runtime.prefs().setString(LeaderboardManager::kOriginKey, origin);
    }
    bool logMentions(const std::string& text) {
        for (const auto& line : runtime.log().captured()) {
            if (line.text.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    sw::Runtime runtime;
    FakeHttpClient* http = nullptr;
};

TEST_F(PlayerTokenTest, TheSecretIsKeptAndGoesOnlyWithRequestsThatNameThePlayer) {
    LeaderboardManager& board = makeBoard();
    board.AddPlayer("1001", "Ada");
    EXPECT_EQ(authorizationOf(http->last()), "") << "nothing to prove yet";
    answer("7", 200, {{"x-player-token", kSecret}});
    ASSERT_EQ(board.playerID, 7);
    EXPECT_EQ(runtime.prefs().getString(LeaderboardManager::kTokenKey), kSecret);
    EXPECT_EQ(runtime.prefs().getInt(LeaderboardManager::kPlayerIDKey), 7);
    EXPECT_EQ(runtime.prefs().getString(LeaderboardManager::kFacebookIdKey), "1001");

    board.SendScore(3, 95, 2);
    board.SendScoreDebug(4, 80, 1);
    board.GetScores([](auto) {});
    board.GetScoresWithRanking([](auto) {});
    board.GetLeaderboard(
        12, [](auto) {}, 10);
    board.GetMaxLevelForFacebookUsers({"1"}, [](auto) {});
    ASSERT_EQ(http->sent().size(), 7u);
    struct Expected {
        std::string path;
        bool proof;
    };
    const std::vector<Expected> expected = {
        {"/players/add_score", true},       {"/players/set_score", true},
        {"/players/get_scores", true},      {"/players/get_scores_with_ranking", true},
        {"/levels/get_leaderboard", false}, {"/levels/get_max_level_FB", false},
    };
    // The registration is request 0, so the six calls start at i + 1. The first four send a
    // playerID and must prove it; the last two ask about a level or a list of social ids and carry
    // no proof.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const sw::HttpRequest& request = *http->sent()[i + 1];
        EXPECT_EQ(request.url, "http://board.test" + expected[i].path);
        EXPECT_EQ(authorizationOf(request), expected[i].proof ? "Bearer " + kSecret : "")
            << expected[i].path;
        for (const auto& [name, value] : request.form) {
            EXPECT_EQ(value.find(kSecret), std::string::npos) << "not in the form: " << name;
        }
    }
}

TEST_F(PlayerTokenTest, TheNextRunIsTheSamePlayerAndProvesItselfOnALaterLogin) {
    savePlayer("http://board.test:80");
    LeaderboardManager& board = makeBoard();
    EXPECT_EQ(board.playerID, 7) << "registered in an earlier run";
    EXPECT_TRUE(board.IsValidPlayer());
    board.SendScore(1, 50, 1);
    EXPECT_EQ(authorizationOf(http->last()), "Bearer " + kSecret);
    answer("OK");

    // The same social id logs in again: the secret is its proof, and no new one comes back.
    board.AddPlayer("1001", "Ada", nullptr, "social-token-of-this-login");
    EXPECT_EQ(authorizationOf(http->last()), "Bearer " + kSecret);
    EXPECT_EQ(http->last().form, (FormFields{{"facebookId", "1001"}, {"name", "Ada"}}))
        << "the social token is not needed";
    answer("7");
    EXPECT_EQ(board.playerID, 7);
    EXPECT_EQ(runtime.prefs().getString(LeaderboardManager::kTokenKey), kSecret);

    // Another social id on this machine: the secret is not its to show, and not kept for it.
    board.AddPlayer("2002", "Bo");
    EXPECT_EQ(authorizationOf(http->last()), "");
    // This reply brings no secret, yet the saved one has to go: it belongs to player 7 and would
    // otherwise be sent with the scores of player 8.
    answer("8");
    EXPECT_EQ(board.playerID, 8);
    EXPECT_FALSE(runtime.prefs().hasKey(LeaderboardManager::kTokenKey));
    board.SendScore(1, 50, 1);
    EXPECT_EQ(authorizationOf(http->last()), "");
}

// The saved player belongs to the service it was registered with: under another origin (or none
// saved, from an older run) it is not used, its secret goes nowhere, and the next registration
// starts without it and keeps the new origin.
TEST_F(PlayerTokenTest, ASavedPlayerOfAnotherServiceRegistersAgainWithoutItsSecret) {
    struct Case {
        const char* saved;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"http://board.test:80", true},
        {"http://board.test:8080", false},
        {"https://board.test:443", false},
        {"http://other.test:80", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // A runtime for each case, because the manager looks at the saved player when it is
        // created and the registration below overwrites the saved data.
        sw::Runtime run;
        run.log().setEchoToStderr(false);
        run.log().setCapture(true);
        auto client = std::make_unique<FakeHttpClient>();
        FakeHttpClient* sent = client.get();
        run.setHttp(std::move(client));
        run.settings().mergeText(
            R"({"LeaderboardManager": {"serverURL": "http://Board.test/", "gameID": "sw1"}})",
            "test settings");
        run.prefs().setInt(LeaderboardManager::kPlayerIDKey, 7);
        run.prefs().setString(LeaderboardManager::kFacebookIdKey, "1001");
        run.prefs().setString(LeaderboardManager::kTokenKey, kSecret);
        if (*c.saved != '\0') {
            run.prefs().setString(LeaderboardManager::kOriginKey, c.saved);
        }
        auto& board = run.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
        EXPECT_EQ(board.IsValidPlayer(), c.kept) << c.saved;
        EXPECT_EQ(board.IsPlayerOf("1001"), c.kept) << c.saved;
        EXPECT_FALSE(board.IsPlayerOf("2002")) << c.saved;
        board.AddPlayer("1001", "Ada");
        EXPECT_EQ(authorizationOf(sent->last()), c.kept ? "Bearer " + kSecret : "") << c.saved;
        // Both kinds of case get the same answer, so a player that was kept must also take over
        // the new id 9 and the new secret in place of the saved ones.
        FakeHttpClient::reply(sent->last(), "9", 200, {{"X-Player-Token", kNewSecret}});
        run.runFrame(1.0 / 60);
        EXPECT_EQ(board.playerID, 9);
        EXPECT_EQ(run.prefs().getString(LeaderboardManager::kOriginKey), "http://board.test:80");
        EXPECT_EQ(run.prefs().getString(LeaderboardManager::kTokenKey), kNewSecret);
    }
}

TEST(ServiceOrigin, IsSchemeHostAndPortInLowerCase) {
    // A missing or empty port becomes 80 for http and 443 for https, and leading zeros go, so 0443
    // is 443. User and password, path, query and fragment are dropped, while the brackets of an
    // IPv6 host stay. An empty result means no origin: a port out of range or not a number,
    // another scheme, no scheme or no host.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://127.0.0.1:8765", "http://127.0.0.1:8765"},
        {"HTTP://Board.Test/base/", "http://board.test:80"},
        {"https://board.test", "https://board.test:443"},
        {"https://board.test:0443/x?y#z", "https://board.test:443"},
        {"http://user:pw@board.test:81", "http://board.test:81"},
        {"http://[::1]:9000/p", "http://[::1]:9000"},
        {"http://board.test:", "http://board.test:80"},
        {"http://board.test:99999999", ""},
        {"http://board.test:8x", ""},
        {"ftp://board.test", ""},
        {"board.test", ""},
        {"http://", ""},
    };
    for (const auto& [url, origin] : cases) {
        EXPECT_EQ(serviceOrigin(url), origin) << url;
    }
}

TEST_F(PlayerTokenTest, AReinstalledGameProvesItselfWithTheSocialToken) {
    LeaderboardManager& board = makeBoard();
    int continued = 0;
    board.AddPlayer(
        "1001", "Ada", [&] { ++continued; }, "social-token-of-this-login");
    ASSERT_EQ(http->sent().size(), 1u);
    EXPECT_EQ(http->last().form, (FormFields{{"facebookId", "1001"}, {"name", "Ada"}}));
    // The first attempt leaves the social token out. The 401 makes the routine send the form again
    // with accessToken as its last field, within the frame that answer() runs. The registration is
    // still open at that point, so the continue action must wait and no error is logged.
    answer("this social id is registered", 401);
    ASSERT_EQ(http->sent().size(), 2u) << "asked for a proof, it registers once more";
    EXPECT_EQ(http->last().form, (FormFields{{"facebookId", "1001"},
                                             {"name", "Ada"},
                                             {"accessToken", "social-token-of-this-login"}}));
    EXPECT_EQ(authorizationOf(http->last()), "");
    EXPECT_EQ(continued, 0);
    answer("7", 200, {{"X-Player-Token", kNewSecret}});
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(board.playerID, 7);
    EXPECT_EQ(runtime.prefs().getString(LeaderboardManager::kTokenKey), kNewSecret);
    EXPECT_FALSE(logMentions("WWW Error"));
    EXPECT_FALSE(logMentions("social-token-of-this-login"));
}

TEST_F(PlayerTokenTest, ARefusalTakesTheFailurePathWithOneLineThatHoldsNoSecret) {
    LeaderboardManager& board = makeBoard();
    board.AddPlayer("1001", "Ada");
    answer("7", 200, {{"x-player-token", kSecret}});
    ASSERT_EQ(board.playerID, 7);
    runtime.log().clearCaptured();

    // A refused score: its continue action still runs, the player stays.
    int continued = 0;
    board.SendScore(2, 40, 1, [&] { ++continued; });
    answer("the secret is not this player's", 401);
    EXPECT_EQ(continued, 1);
    // A refused registration, the social token refused as well: one line, and no player.
    board.AddPlayer("1001", "Ada", nullptr, "social-token-of-this-login");
    // The order matters: this answers the attempt made with the saved secret, which leads to a
    // second one with the social token, and the next answer goes to that one.
    answer("no", 401);
    answer("the access token is not this social id's", 401);
    EXPECT_EQ(board.playerID, -1);
    EXPECT_EQ(board.playerName, "YOU");
    // Three replies had status 401 but two lines are expected: one for the score and one for the
    // registration as a whole, whose first refusal leads to another attempt and is not logged.
    EXPECT_EQ(
        runtime.log().count("WWW Error: HTTP status 401: the service did not accept this player's "
                            "proof"),
        2);
    // The log line itself contains "this player's", so the search includes the word before it,
    // which occurs in the service's reason alone.
    EXPECT_FALSE(logMentions("not this player's")) << "the service's reason is not repeated";
    EXPECT_FALSE(logMentions(kSecret));
    EXPECT_EQ(runtime.prefs().getString(LeaderboardManager::kTokenKey), kSecret)
        << "a refusal loses no saved data";
}

TEST_F(PlayerTokenTest, ATokenThatIsNoTokenIsNotKept) {
    // An accepted token is sent later inside a header, where a line break would end the header and
    // start another. Space, too little text and too much, here 600 characters, are refused as
    // well.
    const std::vector<std::string> bad = {"", "short", "has space in the middle of it......",
                                          std::string(600, 'a'), "line\r\nbreak0123456789abcdef"};
    for (const std::string& token : bad) {
        EXPECT_FALSE(acceptablePlayerToken(token)) << token;
    }
    EXPECT_TRUE(acceptablePlayerToken(kSecret));
    LeaderboardManager& board = makeBoard();
    board.AddPlayer("1001", "Ada");
    // The registration itself still succeeds with id 7; just the unusable secret is left out, so
    // the next score goes without proof.
    answer("7", 200, {{"x-player-token", "has space in the middle of it......"}});
    EXPECT_EQ(board.playerID, 7);
    EXPECT_FALSE(runtime.prefs().hasKey(LeaderboardManager::kTokenKey));
    board.SendScore(1, 1, 1);
    EXPECT_EQ(authorizationOf(http->last()), "");
}

TEST_F(PlayerTokenTest, NeitherTheDumpNorTheLogHoldsTheSecret) {
    placeOnlineObjects(runtime);
    LeaderboardManager* board = LeaderboardManager::Instance();
    ASSERT_NE(board, nullptr);
    board->AddPlayer("1001", "Ada");
    answer("7", 200, {{"x-player-token", kSecret}});
    board->SendScore(1, 60, 3);
    answer("OK");
    // The score and this query are run before the checks so that the log also holds what these
    // routines write on a good reply.
    board->GetScoresWithRanking([](auto) {});
    answer(R"([{"p":"7","g":"sw1","l":"1","s":"60","x":"3","d":"2026-12-24","r":"1"}])");
    const std::string dump = sw::dumpState(runtime);
    // Shows that the dump does include the manager's state; without this, the missing secret below
    // would prove nothing.
    EXPECT_NE(dump.find("\"playerID\":7"), std::string::npos) << dump;
    EXPECT_EQ(dump.find(kSecret), std::string::npos);
    // The first 16 characters are looked for as well, so that a shortened secret is found too.
    EXPECT_EQ(dump.find(kSecret.substr(0, 16)), std::string::npos);
    EXPECT_FALSE(logMentions(kSecret.substr(0, 16)));
}

}  // namespace
