// Ranks a player can see, against a fake HTTP client: the rank line under the win panel and the
// level menu's Ranks view, signed in, signed out, offline, and with replies that come after the
// screen (or the level) they were asked for has gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_manager.h"
#include "engine/ui.h"
#include "online/leaderboard_manager.h"
#include "online/ranks_panel.h"
#include "online/win_rank.h"
#include "scenes/scenes.h"
#include "tests/online/fake_http.h"
#include "tests/online/fake_social_network.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using online_test::FakeHttpClient;

// The same value is saved under kTokenKey and expected after "Bearer " in the request headers,
// which shows that the saved token is the one sent.
const std::string kSecret = "0f1ea523e31d01c0254141b42fe3715125d047544f0ceb58c39d1500dff5a33a";

// --- the pure parts

TEST(RankDecoding, TheWinLineIsTheRankOfThatLevelOfThisGame) {
    GetScoresWithRanking_Response response;
    // The fields run player, game, level, score, stars, date, rank, count. The third record stops
    // after the rank, so it has no count.
    response.scores = {{"7", "sw1", "4", "90", "2", "d", "12", "40"},
                       {"7", "other", "3", "90", "2", "d", "1", "9"},
                       {"7", "sw1", "3", "80", "1", "d", "3"},
                       {"7", "sw1", "5", "80", "1", "d", "x", "9"},
                       {"7", "sw1", "7", "80", "1", "d", "5", "2"},
                       {"7", "sw1", "8", "80", "1", "d", "1", "many"}};
    // Level 3 shows #3 because the #1 before it belongs to another game. Level 5 has a rank that
    // is no number and level 6 has no record, so both give no line. Level 7 has a count of 2 below
    // its rank of 5, so only the rank is shown.
    struct Case {
        int level;
        std::optional<std::string> line;
    };
    // A count that is missing, not a number or below the rank is left out rather than shown wrong.
    for (const Case& c : std::vector<Case>{{3, "Best on this board: #3"},
                                           {4, "Best on this board: #12 of 40"},
                                           {5, std::nullopt},
                                           {6, std::nullopt},
                                           {7, "Best on this board: #5"},
                                           {8, "Best on this board: #1"}}) {
        EXPECT_EQ(bestRankLine(response, c.level, "sw1"), c.line) << c.level;
    }
}

TEST(RankDecoding, BestRanksComeBestFirstAndOnlyForThisGame) {
    GetScoresWithRanking_Response response;
    // Four records survive: levels 0, 9, 2 and 6. The others fall out for the game "zz", level
    // 300, rank 0 and an empty rank. Empty scores and dates do no harm, since only game, level and
    // rank matter here.
    response.scores = {{"7", "sw1", "0", "", "", "", "4"},   {"7", "sw1", "9", "", "", "", "1"},
                       {"7", "sw1", "2", "", "", "", "4"},   {"7", "zz", "1", "", "", "", "1"},
                       {"7", "sw1", "300", "", "", "", "1"}, {"7", "sw1", "5", "", "", "", "0"},
                       {"7", "sw1", "6", "", "", "", "2"},   {"7", "sw1", "7", "", "", "", ""}};
    // Sorted by rank and then level, the order is 9, 6, 0, 2, and the limit of 3 cuts off level 2.
    // The limit applies after sorting; otherwise level 2 could push out the better level 6.
    const std::vector<BestRank> ranks = bestRanks(response, "sw1", 3);
    ASSERT_EQ(ranks.size(), 3u);
    EXPECT_EQ(ranks[0].level, 9);
    EXPECT_EQ(ranks[1].level, 6);
    EXPECT_EQ(ranks[2].level, 0) << "equal ranks by level";
    EXPECT_EQ(ranks[2].rank, 4);
    EXPECT_EQ(bestRanks(response, "sw1", 10).size(), 4u) << "bad levels and ranks are skipped";
}

TEST(RankDecoding, BoardRowsShareAPlaceOnEqualScoresAndMarkThePlayer) {
    GetLeaderboard_Response response;
    response.leaderboard = {{"3", "a", "Ana", "110"},
                            {"7", "b", "Me", "100"},
                            {"9", "c", "Cy", "100"},
                            {"2", "d", "Di", "90"}};
    const std::vector<BoardRow> rows = boardRows(response, 7);
    ASSERT_EQ(rows.size(), 4u);
    const std::vector<int> places = {rows[0].place, rows[1].place, rows[2].place, rows[3].place};
    // Two rows with 100 share place 2, and the next row is 4 because three rows stand above it,
    // not 3.
    EXPECT_EQ(places, (std::vector<int>{1, 2, 2, 4}));
    EXPECT_FALSE(rows[0].own);
    // The row is found by player ID, so the other row with the same score and place stays
    // unmarked.
    EXPECT_TRUE(rows[1].own);
    EXPECT_FALSE(rows[2].own);
    for (const BoardRow& row : boardRows(response, -1)) {
        EXPECT_FALSE(row.own) << "signed out, no row is the player's";
    }
}

TEST(RankDecoding, NamesAreCutToARowAndKeptPrintable) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // The limit counts characters, not bytes: "É" takes two bytes, yet ten of them fit before the
    // ellipsis. Tabs and line breaks become spaces before the cut, so the fifth name is "tab here
    // new", 12 characters, and is cut after the n. Bytes that are not valid UTF-8 are dropped,
    // including a lead byte at the end, and a name with nothing visible left becomes "Player".
    const std::vector<Case> cases = {
        {"Ada", "Ada"},
        {"Zoë & Max", "Zoë & Max"},
        {"Bartholomew Longname", "Bartholome…"},
        {"ÉÉÉÉÉÉÉÉÉÉÉÉ", "ÉÉÉÉÉÉÉÉÉÉ…"},
        {"tab\there\nnew", "tab here n…"},
        {"bad\xff\xfe byte", "bad byte"},
        {"cut\xc3", "cut"},
        {"", "Player"},
        {"   ", "Player"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowName(c.name, 10), c.shown) << c.name;
    }
}

// --- play

// The game with a leaderboard that answers only when the test says, and optionally a player
// signed in from an earlier run.
class RanksPlay : public ::testing::Test {
  protected:
    // The client is moved into the runtime and only a borrowed pointer is kept, so http is valid
    // for as long as the runtime holds that client.
    explicit RanksPlay(bool signedIn) {
        game.runtime().log().setCapture(true);
        auto client = std::make_unique<FakeHttpClient>();
        http = client.get();
        runtime().setHttp(std::move(client));
        runtime().settings().mergeText(
            R"({"LeaderboardManager": {"serverURL": "http://board.test", "gameID": "sw1"}})",
            "test settings");
        // Signing in is done through saved data alone: no login or registration request is made,
        // so the request counts in the tests start at zero.
        if (signedIn) {
            prefs().setInt(LeaderboardManager::kPlayerIDKey, 7);
            prefs().setString(LeaderboardManager::kFacebookIdKey, "fb-7");
            prefs().setString(LeaderboardManager::kTokenKey, kSecret);
            prefs().setString(LeaderboardManager::kOriginKey, "http://board.test:80");
        }
    }

    // The newest request to that path that has no reply yet; null when there is none.
    sw::HttpRequest* pending(const std::string& path) {
        // The search runs from the newest request back, so an older open request to the same path
        // is hidden by a later one. A test that wants to answer the older one must keep its
        // pointer before the next is sent.
        const auto& sent = http->sent();
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if ((*it)->url == "http://board.test" + path && !(*it)->done) {
                return it->get();
            }
        }
        return nullptr;
    }
    // Counts answered requests as well as open ones, so a result of 0 means that none has been
    // sent so far.
    int sentTo(const std::string& path) {
        int count = 0;
        for (const auto& request : http->sent()) {
            count += request->url == "http://board.test" + path ? 1 : 0;
        }
        return count;
    }
    // A missing field and an empty one both give "", so a test should compare with a value that is
    // not empty.
    static std::string field(const sw::HttpRequest& request, const std::string& name) {
        for (const auto& [key, value] : request.form) {
            if (key == name) {
                return value;
            }
        }
        return "";
    }
    void answer(sw::HttpRequest* request, const std::string& body) {
        // A missing request fails the test here instead of being dereferenced. ASSERT only leaves
        // this helper, so the calling test goes on to its next line.
        ASSERT_NE(request, nullptr);
        FakeHttpClient::reply(*request, body);
        // Two frames give the reply time to reach its callback and the screen time to change, so a
        // test can check the text straight away.
        frames(2);
    }
    void refuse(sw::HttpRequest* request) {
        ASSERT_NE(request, nullptr);
        FakeHttpClient::refuse(*request);
        frames(2);
    }
    std::string text(const std::string& object) {
        sw::GameObject* found = find(object);
        // "(none)" keeps a missing object apart from one whose text is empty, which matters for
        // the tests that expect "".
        return found != nullptr ? found->getComponent<sw::Text>()->text : "(none)";
    }
    std::string textIn(const std::string& row, const std::string& cell) {
        sw::GameObject* found = find(row);
        // The cell is looked up inside its row, because rows such as bestRow0 and bestRow1 use the
        // same cell names.
        sw::GameObject* label = found != nullptr ? found->child(cell) : nullptr;
        return label != nullptr ? label->getComponent<sw::Text>()->text : "(none)";
    }

    // The game, as a player drives it.
    sw::Runtime& runtime() { return game.runtime(); }
    sw::PrefsStore& prefs() { return game.prefs(); }
    void frames(int count) { game.frames(count); }
    void seconds(double s) { game.seconds(s); }
    sw::GameObject* find(const std::string& name) { return game.find(name); }
    bool tap(const std::string& name) { return game.tap(name); }
    void tapPath(std::initializer_list<int> path) { game.tapPath(path); }
    MainScript& main() { return game.main(); }
    GameData& data() { return game.data(); }

    puzzle_testing::PuzzleFixture game;
    FakeHttpClient* http = nullptr;
};

class WinRankPlay : public RanksPlay {
  protected:
    explicit WinRankPlay(bool signedIn = true) : RanksPlay(signedIn) {}
    // Wins level index 4 and stops with the score request still unanswered, so each test decides
    // whether the service accepts it, refuses it or replies too late.
    void win() {
        game.play(4);
        seconds(5.2);
        tapPath({1, 2, 3, 1});
        ASSERT_TRUE(data().isWin);
    }
    // Looked up again at each call because loading a scene replaces the object; a reference kept
    // across a scene change would dangle.
    WinRank& rank() { return *find("lb_rank")->getComponent<WinRank>(); }
    // The pill counts as shown by whether its image is enabled. The object itself exists in both
    // states, so finding it proves nothing.
    bool pillShown() { return find("lb_rank")->getComponent<sw::Image>()->enabled(); }
};

class SignedOutWinRankPlay : public WinRankPlay {
  protected:
    // TEST_F creates its fixture without arguments, so the signed-out case needs a class of its
    // own to pass false.
    SignedOutWinRankPlay() : WinRankPlay(false) {}
};

TEST_F(WinRankPlay, TheWinIsSentAndItsRankShowsUnderThePanel) {
    win();
    EXPECT_FALSE(pillShown());
    sw::HttpRequest* score = pending("/players/add_score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(field(*score, "playerID"), "7");
    // The level goes out as the index counted from 0, the same number that the saved key
    // levelStar_4 uses, and the score is the time left on the clock.
    EXPECT_EQ(field(*score, "level"), "4");
    EXPECT_EQ(field(*score, "score"), std::to_string(main().timeCount));
    EXPECT_EQ(field(*score, "stars"), std::to_string(prefs().getInt("levelStar_4")));
    ASSERT_EQ(score->headers.size(), 1u);
    EXPECT_EQ(score->headers[0].second, "Bearer " + kSecret);
    EXPECT_EQ(sentTo("/players/get_scores_with_ranking"), 0) << "the rank waits for the score";
    answer(score, "OK");
    // The reply lists two levels, and level 1 has the better rank. Showing #6 proves that the line
    // is picked by the level just won. The records carry no count, so there is no "of" part.
    answer(pending("/players/get_scores_with_ranking"),
           R"([{"p":"7","g":"sw1","l":"1","s":"100","x":"3","d":"d","r":"1"},
               {"p":"7","g":"sw1","l":"4","s":"114","x":"3","d":"d","r":"6"}])");
    EXPECT_EQ(rank().shown(), "Best on this board: #6");
    EXPECT_EQ(textIn("lb_rank", "text"), "Best on this board: #6");
    EXPECT_TRUE(pillShown());
}

TEST_F(SignedOutWinRankPlay, SignedOutNothingIsSentAndNothingShows) {
    win();
    // The wait gives a late request or a delayed panel time to appear before the checks that
    // nothing did.
    seconds(1.5);
    EXPECT_EQ(sentTo("/players/add_score"), 0);
    EXPECT_EQ(sentTo("/players/get_scores_with_ranking"), 0);
    EXPECT_FALSE(pillShown());
    EXPECT_EQ(textIn("lb_rank", "text"), "");
}

TEST_F(WinRankPlay, OfflineNothingShows) {
    win();
    refuse(pending("/players/add_score"));
    // The rank is asked for even when the score was refused; refuse() fails the test if that
    // request is missing. Nothing may show until this one has failed as well.
    refuse(pending("/players/get_scores_with_ranking"));
    seconds(1.5);
    EXPECT_FALSE(pillShown());
    EXPECT_EQ(rank().shown(), "");
}

TEST_F(WinRankPlay, RepliesForAPanelThatHasGoneAreDropped) {
    win();
    // Kept now because the next win sends a second request to the same path, and because this one
    // has to be answered after its screen has gone.
    sw::HttpRequest* firstScore = pending("/players/add_score");
    seconds(1.1);  // the panel has arrived
    ASSERT_TRUE(tap("btnContinue"));
    seconds(2.2);  // slid away, and the next level's screen is up
    ASSERT_EQ(main().timeCount, 120) << "a fresh screen";
    // The score itself is still delivered. Only the step after it, asking for the rank, depends on
    // the panel being there.
    answer(firstScore, "OK");
    EXPECT_EQ(sentTo("/players/get_scores_with_ranking"), 0) << "nobody to show a rank to";

    // The next level is won too; its ranked reply comes after that screen has gone as well.
    seconds(5);
    tapPath({1, 2, 3, 1});
    answer(pending("/players/add_score"), "OK");
    sw::HttpRequest* ranked = pending("/players/get_scores_with_ranking");
    ASSERT_NE(ranked, nullptr);
    // The ranked request is already out when the Game scene is loaded afresh, so this covers the
    // second moment at which a screen can go: after the rank was asked for, not before.
    runtime().loadSceneNow("Game");
    frames(1);
    // The reply holds a valid rank for level 5, the one just won, so the old screen would have
    // shown it. The empty line is therefore due to the change of screen and not to a record that
    // does not match.
    answer(ranked, R"([{"p":"7","g":"sw1","l":"5","s":"100","x":"3","d":"d","r":"2"}])");
    EXPECT_EQ(rank().shown(), "") << "the new screen does not take the old screen's rank";
    EXPECT_FALSE(pillShown());
}

// The level menu, reached from the main menu as a player does.
class RanksViewPlay : public RanksPlay {
  protected:
    explicit RanksViewPlay(bool signedIn = true) : RanksPlay(signedIn) {
        // The saved progress is written before GameManager starts and before the menu is built,
        // because both come up with what is saved at that time. With 4 as the highest open level,
        // the newest won one is index 3.
        prefs().setInt("levelPassed", 4);
        game.writeLevels(puzzle_testing::levelFile({}));
        makeMusicObject(runtime());
        ensureLevelLoader(runtime());
        placeServiceObjects(runtime());
        GameManager::getInstance().init();
        runtime().loadSceneNow("LevelMenu");
        frames(2);
    }
    void openRanks() {
        ASSERT_TRUE(tap("btnRanks"));
        frames(1);
    }
    RanksPanel& panel() { return *find("RanksPanel")->getComponent<RanksPanel>(); }
    // Rows exist only while there is something to show, so a row is checked by its presence and
    // not by a flag.
    bool rowShown(const std::string& row) { return find(row) != nullptr; }

    // The ranks are 4, 1 and 9 in level order, so the view has to sort them: level index 2 must
    // come first.
    const std::string kRanked = R"([
        {"p":"7","g":"sw1","l":"0","s":"110","x":"3","d":"d","r":"4"},
        {"p":"7","g":"sw1","l":"2","s":"90","x":"2","d":"d","r":"1"},
        {"p":"7","g":"sw1","l":"3","s":"80","x":"1","d":"d","r":"9"}])";
    // Player 7, the one signed in, is second, so a marker placed on the first row by default would
    // be noticed.
    const std::string kBoard = R"([{"p":"3","f":"a","n":"Ana","s":"118"},
        {"p":"7","f":"fb-7","n":"Me","s":"101"},{"p":"5","f":"c","n":"Cy","s":"99"}])";
};

class SignedOutRanksViewPlay : public RanksViewPlay {
  protected:
    SignedOutRanksViewPlay() : RanksViewPlay(false) {}
};

TEST_F(RanksViewPlay, SignedInItShowsTheBestRanksAndALevelsTopTenWithTheOwnRowMarked) {
    EXPECT_EQ(find("RanksPanel"), nullptr) << "closed until asked";
    openRanks();
    EXPECT_EQ(text("lb_bestStatus"), "Loading…");
    EXPECT_EQ(text("lb_topTitle"), "Level 4 · top 10") << "the newest won level";
    sw::HttpRequest* board = pending("/levels/get_leaderboard");
    ASSERT_NE(board, nullptr);
    // Titles count levels from 1 and requests from 0, so "Level 4" on the screen asks for level 3.
    EXPECT_EQ(field(*board, "level"), "3");
    EXPECT_EQ(field(*board, "limit"), "10");
    EXPECT_EQ(board->timeoutSeconds, 30.0);
    // Both requests are open at once, since the ranks and the board load independently. The checks
    // on the ranks below run while the board is still unanswered.
    sw::HttpRequest* ranked = pending("/players/get_scores_with_ranking");
    ASSERT_NE(ranked, nullptr);
    EXPECT_EQ(ranked->headers.at(0).second, "Bearer " + kSecret);

    answer(ranked, kRanked);
    EXPECT_EQ(text("lb_bestStatus"), "");
    // Rank 1 belongs to index 2, which is shown as "Level 3"; index 0 with rank 4 follows as
    // "Level 1".
    EXPECT_EQ(textIn("bestRow0", "level"), "Level 3");
    EXPECT_EQ(textIn("bestRow0", "rank"), "#1");
    EXPECT_EQ(textIn("bestRow1", "level"), "Level 1");
    EXPECT_EQ(textIn("bestRow2", "rank"), "#9");
    EXPECT_FALSE(rowShown("bestRow3"));
    answer(board, kBoard);
    EXPECT_EQ(text("lb_topStatus"), "");
    EXPECT_EQ(textIn("topRow0", "name"), "Ana");
    EXPECT_EQ(textIn("topRow1", "place"), "#2");
    // The name sent is just "Me"; the view adds "(you)" to the row whose player ID matches.
    EXPECT_EQ(textIn("topRow1", "name"), "Me (you)");
    EXPECT_EQ(textIn("topRow1", "score"), "101");
    EXPECT_TRUE(puzzle_testing::sameColour(find("topRow1")->getComponent<sw::Image>()->color,
                                           panel().ownRowColor));
    EXPECT_FALSE(puzzle_testing::sameColour(find("topRow0")->getComponent<sw::Image>()->color,
                                            panel().ownRowColor));
    EXPECT_FALSE(rowShown("topRow3"));

    // A best rank shows its level's board; the arrows step from there.
    ASSERT_TRUE(tap("bestRow0"));
    // The top row is level index 2, so the board changes from "Level 4" to "Level 3" and asks for
    // level 2.
    EXPECT_EQ(text("lb_topTitle"), "Level 3 · top 10");
    EXPECT_EQ(field(*pending("/levels/get_leaderboard"), "level"), "2");
    EXPECT_FALSE(rowShown("topRow0")) << "the old level's rows go at once";
    ASSERT_TRUE(tap("btnRanksNext"));
    // From index 2 the steps go to 3, then 2, then 1. They are taken while board requests are
    // still open, so the arrows do not wait for a reply.
    EXPECT_EQ(panel().level(), 3);
    ASSERT_TRUE(tap("btnRanksPrev"));
    ASSERT_TRUE(tap("btnRanksPrev"));
    EXPECT_EQ(panel().level(), 1);
}

TEST_F(SignedOutRanksViewPlay, SignedOutItSaysSoAndStillShowsTheBoard) {
    openRanks();
    EXPECT_EQ(text("lb_bestStatus"), "You are not signed in. Sign in to see your ranks.");
    EXPECT_NE(find("btnRanksSignIn"), nullptr) << "the view's own sign-in";
    // The ranks belong to a player, so they are not asked for without one. The board needs no
    // player and is requested as usual.
    EXPECT_EQ(sentTo("/players/get_scores_with_ranking"), 0);
    answer(pending("/levels/get_leaderboard"), kBoard);
    // The same board reply gives "Me (you)" when signed in, so the difference comes from the
    // missing player ID alone.
    EXPECT_EQ(textIn("topRow1", "name"), "Me") << "no row is the player's";
    EXPECT_FALSE(rowShown("bestRow0"));
}

// The view's Sign in: the social login, the registration, then the ranks, without leaving it;
// a cancelled login leaves it signed out with its button.
TEST_F(SignedOutRanksViewPlay, ItsSignInButtonSignsInAndShowsTheRanks) {
    auto social = std::make_unique<online_test::FakeSocialNetwork>();
    online_test::FakeSocialNetwork* sdk = social.get();
    // The type is named in the call so that the service is registered as sw::SocialNetwork. The
    // raw pointer is taken before the move and stays usable while the runtime owns the object.
    runtime().provideService<sw::SocialNetwork>(std::move(social));
    openRanks();
    ASSERT_TRUE(tap("btnRanksSignIn"));
    ASSERT_EQ(sdk->pendingLogins.size(), 1u);
    // The cancelled login comes first, so the second tap also shows that the button still works
    // after a failed try.
    sdk->finishLogin(false);
    frames(3);
    EXPECT_NE(find("btnRanksSignIn"), nullptr);
    EXPECT_EQ(text("lb_bestStatus"), "You are not signed in. Sign in to see your ranks.");

    ASSERT_TRUE(tap("btnRanksSignIn"));
    sdk->finishLogin(true);
    // A successful login is not enough by itself: the profile answer supplies the ID and the name,
    // and the registration request follows from it.
    sdk->answer("/me?fields=first_name", R"({"first_name":"Ada","id":"4242"})");
    frames(2);
    EXPECT_EQ(find("btnRanksSignIn"), nullptr) << "signing in: the button goes";
    EXPECT_EQ(text("lb_bestStatus"), "Loading…");
    // The body of the registration reply is the player ID. The ranks can be asked for only once it
    // is known, so that request is looked up after this answer.
    answer(pending("/players/add"), "7");
    answer(pending("/players/get_scores_with_ranking"), kRanked);
    EXPECT_TRUE(rowShown("bestRow0"));
    EXPECT_EQ(text("lb_bestStatus"), "");

    // The player's progress on the service came with the sign-in: closing the view builds the
    // level menu again with it.
    answer(pending("/players/get_scores"), R"([{"l":"9","s":"80","x":"2","d":"d"}])");
    // A result on level index 9 opens level 10, well above the 4 that was saved when the menu was
    // built.
    EXPECT_EQ(data().levelPassed, 10);
    // The menu behind the view still shows the old progress at this point; the rebuild waits for
    // the view to close, so the view is not torn down while in use.
    ASSERT_TRUE(tap("btnRanksClose"));
    frames(2);
    EXPECT_TRUE(runtime().log().contains(
        "Ranks: progress changed while open; the level menu is built again"));
    EXPECT_EQ(runtime().sceneName(), "LevelMenu");
}

// Signed in while the service was away: the view says the service is missing (not that the player
// is signed out), and opening it again registers again and shows the ranks.
TEST_F(SignedOutRanksViewPlay, ARegistrationThatDidNotTakeIsTriedAgainWhenTheViewOpens) {
    auto social = std::make_unique<online_test::FakeSocialNetwork>();
    online_test::FakeSocialNetwork* sdk = social.get();
    runtime().provideService<sw::SocialNetwork>(std::move(social));
    openRanks();
    ASSERT_TRUE(tap("btnRanksSignIn"));
    sdk->finishLogin(true);
    sdk->answer("/me?fields=first_name", R"({"first_name":"Ada","id":"4242"})");
    frames(2);
    // The social login has succeeded and only the registration fails. That leaves a state between
    // signed out and registered, which needs its own message.
    refuse(pending("/players/add"));
    frames(2);
    EXPECT_EQ(text("lb_bestStatus"),
              "The leaderboard cannot be reached right now. Try again later.");
    // The button stays away because the social login still holds; pressing it would not help while
    // the service is out of reach.
    EXPECT_EQ(find("btnRanksSignIn"), nullptr);

    ASSERT_TRUE(tap("btnRanksClose"));
    frames(1);
    openRanks();
    EXPECT_EQ(text("lb_bestStatus"), "Loading…");
    // No second login takes place: opening the view is enough to send the registration again.
    answer(pending("/players/add"), "7");
    answer(pending("/players/get_scores_with_ranking"), kRanked);
    EXPECT_TRUE(rowShown("bestRow0"));
}

TEST_F(RanksViewPlay, OfflineBothPartsSaySoAndAnEmptyBoardSaysSoToo) {
    openRanks();
    // Each part is refused through its own request and must report it in its own status line; one
    // failure does not speak for both.
    refuse(pending("/players/get_scores_with_ranking"));
    refuse(pending("/levels/get_leaderboard"));
    const std::string offline = "The leaderboard cannot be reached right now. Try again later.";
    EXPECT_EQ(text("lb_bestStatus"), offline);
    EXPECT_EQ(text("lb_topStatus"), offline);
    EXPECT_FALSE(rowShown("bestRow0"));
    EXPECT_FALSE(rowShown("topRow0"));
    // Moving to another level asks again even though the last board failed, so the view recovers
    // without being closed.
    ASSERT_TRUE(tap("btnRanksNext"));
    // An empty list is a good answer with no rows, so it gets a different text from the one for a
    // service that cannot be reached.
    answer(pending("/levels/get_leaderboard"), "[]");
    EXPECT_EQ(text("lb_topStatus"), "No scores on this level yet. Be the first!");
}

TEST_F(RanksViewPlay, LateRepliesForALevelLeftOrAViewClosedAreDropped) {
    openRanks();
    // Both pointers are kept before the arrow is tapped, because afterwards pending() would find
    // the newer board request.
    sw::HttpRequest* firstRanked = pending("/players/get_scores_with_ranking");
    sw::HttpRequest* levelFour = pending("/levels/get_leaderboard");
    ASSERT_TRUE(tap("btnRanksNext"));
    sw::HttpRequest* levelFive = pending("/levels/get_leaderboard");
    // A new request must have been sent for the new level, or the two answers below would go to
    // the same one.
    ASSERT_NE(levelFive, levelFour);
    answer(levelFive, R"([{"p":"5","f":"c","n":"Five","s":"99"}])");
    // The replies arrive in the reverse order of the requests. Without a check of the level asked
    // for, the last to arrive would win and level 4's row would replace "Five".
    answer(levelFour, R"([{"p":"4","f":"c","n":"Four","s":"99"}])");
    EXPECT_EQ(textIn("topRow0", "name"), "Five") << "the level left is not shown";

    // Closed: Escape closes the view and leaves the level menu where it is.
    runtime().pushKey("escape");
    frames(1);
    EXPECT_EQ(find("RanksPanel"), nullptr);
    EXPECT_NE(find("LevelMenu"), nullptr);
    // The wait gives time for a scene change to show: Escape must be used up by the view and not
    // also make the menu go back.
    seconds(1.5);
    EXPECT_EQ(runtime().sceneName(), "LevelMenu");
    // The view is closed when this arrives. Opened again, it must start with its own request and
    // not fill up from the old reply.
    answer(firstRanked, kRanked);
    openRanks();
    EXPECT_EQ(text("lb_bestStatus"), "Loading…") << "the closed view's reply was dropped";
    EXPECT_FALSE(rowShown("bestRow0"));

    // The screen goes while requests are out: their replies reach nobody.
    sw::HttpRequest* ranked = pending("/players/get_scores_with_ranking");
    sw::HttpRequest* board = pending("/levels/get_leaderboard");
    runtime().loadSceneNow("MainMenu");
    frames(1);
    // The panel that asked is gone with its scene. A callback that still used it would touch a
    // destroyed object, so reaching the end without a crash is part of what is tested.
    answer(ranked, kRanked);
    answer(board, kBoard);
    EXPECT_EQ(find("RanksPanel"), nullptr);
}

}  // namespace
