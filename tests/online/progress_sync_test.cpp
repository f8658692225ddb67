// Progress that follows the player: the saved queue of wins for the service, sent once each
// when the service answers, and the player's scores on the service merged into the saved
// progress as a maximum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "online/leaderboard_manager.h"
#include "online/win_rank.h"
#include "tests/online/fake_http.h"

namespace {

using online_test::FakeHttpClient;

// The queue that makes the round trip sits on the edges of what is accepted: level 0 and level
// 259, scores 0 and 120, stars 0 and 3. A range check that is off by one would lose an entry here.
TEST(PendingScores, TheSavedQueueReadsBackAndDropsWhatIsNoWin) {
    const std::vector<LevelResult> queue = {{0, 95, 3}, {259, 0, 0}, {12, 120, 1}};
    EXPECT_EQ(decodePendingScores(encodePendingScores(queue)), queue);
    struct Case {
        const char* text;
        std::vector<LevelResult> read;
    };
    // Text that is no list reads as an empty queue, and a bad entry is skipped. The range row
    // breaks one bound per entry: level 260, level -1, score 121, 4 stars, score -1. Digits in
    // quotes count as numbers, but 1.5, "x" and null do not. Repeats of a level fold as in
    // queueWin: for level 4, 60 with 2 stars beats 50 with 3, then gives way to 60 with 3 stars
    // and keeps its place ahead of level 5.
    const std::vector<Case> cases = {
        {"", {}},
        {"not json", {}},
        {"{\"0\":[1,2,3]}", {}},
        {"[[1,2]]", {}},
        {"[[260,10,1],[-1,10,1],[3,121,1],[3,10,4],[3,-1,0]]", {}},
        {"[[1.5,10,1],[\"x\",10,1],[null,1,1]]", {}},
        {"[[\"4\",\"60\",\"2\"]]", {{4, 60, 2}}},
        {"[[4,60,2],[4,50,3],[5,10,1],[4,60,3]]", {{4, 60, 3}, {5, 10, 1}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodePendingScores(c.text), c.read) << c.text;
    }
}

TEST(PendingScores, OneEntryALevelKeepsTheBetterWin) {
    struct Case {
        LevelResult queued, win, kept;
    };
    const std::vector<Case> cases = {
        {{2, 50, 1}, {2, 80, 0}, {2, 80, 0}},  // a higher score wins, with its own stars
        {{2, 50, 1}, {2, 40, 3}, {2, 50, 1}},  // a lower score does not
        {{2, 50, 1}, {2, 50, 2}, {2, 50, 2}},  // the same score with more stars does
        {{2, 50, 2}, {2, 50, 1}, {2, 50, 2}},
    };
    for (const Case& c : cases) {
        // The entry for level 0 stands in front so that the comparison also shows that a win of
        // level 2 leaves other levels and the order alone.
        std::vector<LevelResult> queue = {{0, 10, 1}, c.queued};
        queueWin(queue, c.win);
        EXPECT_EQ(queue, (std::vector<LevelResult>{{0, 10, 1}, c.kept}));
    }
    // Wins of different levels are appended and not sorted by level, so 7 stays ahead of 3. The
    // sending order follows from this.
    std::vector<LevelResult> queue;
    queueWin(queue, {7, 1, 1});
    queueWin(queue, {3, 1, 1});
    EXPECT_EQ(queue, (std::vector<LevelResult>{{7, 1, 1}, {3, 1, 1}})) << "in the order won";
}

// An empty list and nullopt mean different things: the first is a player with no scores yet, the
// second a reply that is not a list of records and must not be merged.
TEST(OwnScores, TheServiceRecordsAreReadAndOddOnesSkipped) {
    struct Case {
        const char* reply;
        std::optional<std::vector<LevelResult>> read;
    };
    // A record with a missing, unreadable or out-of-range field is skipped and its neighbours are
    // kept, so six records leave just level 3. An element that is no record at all, such as the
    // bare 7, rejects the whole reply, even with a good record before it.
    const std::vector<Case> cases = {
        {"[]", std::vector<LevelResult>{}},
        {R"([{"l":"0","s":"95","x":"3","d":"2026-05-03"},{"l":"4","s":"12","x":"1","d":"x"}])",
         std::vector<LevelResult>{{0, 95, 3}, {4, 12, 1}}},
        {R"([{"l":2,"s":30,"x":2}])", std::vector<LevelResult>{{2, 30, 2}}},
        {R"([{"l":"260","s":"9","x":"1"},{"l":"1","s":"500","x":"1"},{"l":"1","s":"9","x":"7"},
            {"l":"1","s":"9"},{"l":"one","s":"9","x":"1"},{"l":"3","s":"9","x":"1"}])",
         std::vector<LevelResult>{{3, 9, 1}}},
        {"", std::nullopt},
        {"OK", std::nullopt},
        {R"({"l":"1","s":"9","x":"1"})", std::nullopt},
        {R"([{"l":"1","s":"9","x":"1"},7])", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeOwnScores(c.reply), c.read) << c.reply;
    }
}

// The service's progress raises the saved one and never lowers it.
TEST(MergeServiceProgress, RaisesEachSavedValueToTheServicesAsAMaximum) {
    sw::Runtime runtime;
    sw::PrefsStore& prefs = runtime.prefs();
    prefs.setInt("levelPassed", 5);
    prefs.setInt("levelScore_0", 100);
    prefs.setInt("levelStar_0", 2);
    prefs.setInt("levelScore_1", 40);
    prefs.setInt("levelStar_1", 3);
    // Score and stars are raised separately, so level 0 keeps its score of 100 and still gains the
    // third star. Two values rise: the stars of level 0 from 2 to 3 and the score of level 1 from
    // 40 to 70. Level 2 with 0 and 0 raises nothing, and it would open only level 3, below the
    // saved 5.
    const int raised = mergeServiceProgress(prefs, {{0, 90, 3}, {1, 70, 1}, {2, 0, 0}});
    EXPECT_EQ(prefs.getInt("levelScore_0"), 100) << "the better local score stays";
    EXPECT_EQ(prefs.getInt("levelStar_0"), 3);
    EXPECT_EQ(prefs.getInt("levelScore_1"), 70);
    EXPECT_EQ(prefs.getInt("levelStar_1"), 3);
    EXPECT_EQ(prefs.getInt("levelPassed"), 5) << "level 3 open is less than level 6";
    EXPECT_EQ(raised, 2);

    // The three raised values are the score 8, the star of level 40, and levelPassed going from 5
    // to 41.
    EXPECT_EQ(mergeServiceProgress(prefs, {{40, 8, 1}}), 3);
    EXPECT_EQ(prefs.getInt("levelPassed"), 41) << "the level after the highest with a result";
    // One past 259 would be 260, which is no level, so levelPassed is capped.
    mergeServiceProgress(prefs, {{259, 1, 1}});
    EXPECT_EQ(prefs.getInt("levelPassed"), 259) << "the last level stays the highest open";
    EXPECT_EQ(mergeServiceProgress(prefs, {}), 0);
    // A bad level (300) or a bad score (200, above 120) discards the whole entry, so its valid
    // star is not merged either.
    EXPECT_EQ(mergeServiceProgress(prefs, {{300, 8, 1}, {3, 200, 1}}), 0) << "out of the game";
}

// A registered player 7 whose requests the test answers.
class ProgressSync : public ::testing::Test {
  protected:
    // The client, the settings and the saved player are in place before the component is created,
    // so it finds them whenever it first looks. Loading the progress comes last because it depends
    // on the saved data.
    ProgressSync() {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        auto client = std::make_unique<FakeHttpClient>();
        http = client.get();
        runtime.setHttp(std::move(client));
        runtime.settings().mergeText(
            R"({"LeaderboardManager": {"serverURL": "http://board.test", "gameID": "sw1",
                "retrySeconds": 30}})",
            "test settings");
        sw::PrefsStore& prefs = runtime.prefs();
        prefs.setInt(LeaderboardManager::kPlayerIDKey, 7);
        prefs.setString(LeaderboardManager::kFacebookIdKey, "1001");
        // The origin spells out port 80 while serverURL leaves it out. Port 80 is the default for
        // http, so both name the same server.
        prefs.setString(LeaderboardManager::kOriginKey, "http://board.test:80");
        board = &runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
        GameData::getInstance().loadProgress();
    }
    // Each frame advances the game by a sixtieth of a second, so frames(60) is one second of the
    // retry clock.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }
    // The requests not yet answered.
    std::vector<sw::HttpRequest*> open() const {
        // The list is a snapshot of borrowed pointers; the client's sent list owns the requests. A
        // request that goes out later is not in it.
        std::vector<sw::HttpRequest*> waiting;
        for (const auto& request : http->sent()) {
            if (!request->done) {
                waiting.push_back(request.get());
            }
        }
        return waiting;
    }
    // Answers every open score with `status`, and counts the wins the service has taken.
    void answerScores(long status) {
        // Because open() is read once, a score sent in reaction to a reply stays open for the next
        // call. Form fields 2 and 3 are the level and the score, and at() throws if the form is
        // shorter.
        for (sw::HttpRequest* request : open()) {
            if (request->url.ends_with("/players/add_score")) {
                if (status == 200) {
                    taken.push_back(request->form.at(2).second + ":" + request->form.at(3).second);
                }
                FakeHttpClient::reply(*request, "OK", status);
            }
        }
        // Two frames let the reply be handled and the next request go out; the tests below look
        // for that next request straight after this call.
        frames(2);
    }

    sw::Runtime runtime;
    // This pointer and the next are borrowed: the client was moved into runtime, and the component
    // sits on an object that runtime created.
    FakeHttpClient* http = nullptr;
    LeaderboardManager* board = nullptr;
    std::vector<std::string> taken;  // "level:score" of each win the service took
};

TEST_F(ProgressSync, WinsMadeOfflineAreSentOnceEachWhenTheServiceAnswersAgain) {
    int done = 0;
    board->SendWin(3, 80, 2, [&] { ++done; });
    board->SendWin(4, 60, 1, [&] { ++done; });
    frames(1);
    ASSERT_EQ(open().size(), 1u) << "one request at a time";
    // One refusal ends the round for both wins: the win of level 4 is not tried against a service
    // that has just failed, yet its callback still runs.
    FakeHttpClient::refuse(*open()[0]);
    frames(3);
    EXPECT_EQ(done, 2) << "both rounds have ended";
    EXPECT_EQ(board->PendingScoreCount(), 2u);
    EXPECT_TRUE(runtime.log().contains(
        "Leaderboard: 2 win(s) kept to send when the service answers again"));
    EXPECT_EQ(decodePendingScores(runtime.prefs().getString(LeaderboardManager::kPendingScoresKey)),
              (std::vector<LevelResult>{{3, 80, 2}, {4, 60, 1}}))
        << "kept in the saved data";

    // A better win of level 4 meanwhile replaces the queued one; the service is still away.
    board->SendWin(4, 70, 3);
    frames(1);
    ASSERT_EQ(open().size(), 1u);
    // A 503 leaves both wins queued for a later try, unlike the 400 in the next test, which drops
    // one.
    answerScores(503);
    EXPECT_EQ(board->PendingScoreCount(), 2u);

    // The retry: each win goes once, and the queue is empty.
    for (int second = 0; second < 70 && board->PendingScoreCount() > 0; ++second) {
        // With retrySeconds at 30, the 70 one-second steps leave room for two retry periods, and
        // the loop ends as soon as the queue is empty.
        frames(60);
        answerScores(200);
    }
    // Level 4 goes out once, with 70 and not the earlier 60, and still after level 3: the better
    // win took over the queued one's place.
    EXPECT_EQ(taken, (std::vector<std::string>{"3:80", "4:70"}));
    EXPECT_EQ(board->PendingScoreCount(), 0u);
    // An emptied queue removes its key instead of saving an empty list.
    EXPECT_FALSE(runtime.prefs().hasKey(LeaderboardManager::kPendingScoresKey));
    // Two minutes is four retry periods, long enough for a leftover retry to show itself.
    frames(60 * 120);
    EXPECT_TRUE(open().empty()) << "nothing more to send";
    EXPECT_EQ(taken.size(), 2u);
}

TEST_F(ProgressSync, AWinTheServiceRefusesAsDataIsDroppedAndTheNextOneGoes) {
    board->SendWin(1, 50, 1);
    board->SendWin(2, 40, 1);
    frames(1);
    // Only the win of level 1 is open at this point. Its refusal removes it and lets the second
    // win go out within the two frames that follow.
    answerScores(400);
    // The log counts levels from 1, so the win sent as level 1 is reported as level 2.
    EXPECT_TRUE(runtime.log().contains(
        "Leaderboard: the service refused the win of level 2; it is not sent again"));
    answerScores(200);
    EXPECT_EQ(taken, (std::vector<std::string>{"2:40"}));
    EXPECT_EQ(board->PendingScoreCount(), 0u);
}

TEST_F(ProgressSync, TheServicesScoresReachTheSavedProgressAndTheGameData) {
    runtime.prefs().setInt("levelScore_0", 110);
    runtime.prefs().setInt("levelStar_0", 3);
    GameData::getInstance().loadProgress();
    int done = 0;
    board->SyncProgress([&] { ++done; });
    frames(1);
    ASSERT_EQ(open().size(), 1u);
    EXPECT_EQ(open()[0]->url, "http://board.test/players/get_scores");
    FakeHttpClient::reply(*open()[0], R"([{"l":"0","s":"90","x":"2","d":"d"},
        {"l":"1","s":"70","x":"3","d":"d"},{"l":"2","s":"30","x":"1","d":"d"}])");
    frames(2);
    EXPECT_EQ(done, 1);
    const GameData& data = GameData::getInstance();
    // The highest level with a result is 2, so the level after it, 3, is the highest open.
    EXPECT_EQ(data.levelPassed, 3);
    ASSERT_EQ(data.lvStar.size(), 260u);
    EXPECT_EQ(data.lvStar[0], 3);
    EXPECT_EQ(data.lvStar[1], 3);
    EXPECT_EQ(data.lvStar[2], 1);
    // Level 0 counts with the local 110, not the 90 from the service, so the sum is 210.
    EXPECT_EQ(data.bestScore, 110 + 70 + 30);
    EXPECT_EQ(runtime.prefs().getInt("levelPassed"), 3);
    // The five raised values are score and stars for levels 1 and 2, plus levelPassed. Level 0
    // adds none, as 110 and 3 are already better than 90 and 2.
    EXPECT_TRUE(runtime.log().contains(
        "Leaderboard: progress from the service merged (3 level(s), 5 saved value(s) raised)"));

    // A reply that is not the records, or no reply, changes nothing.
    for (const char* reply : {"OK", "<html>"}) {
        // Called without a callback this time. The single open request each time round also shows
        // that an unreadable reply does not block the next sync.
        board->SyncProgress();
        frames(1);
        ASSERT_EQ(open().size(), 1u);
        FakeHttpClient::reply(*open()[0], reply);
        frames(2);
        EXPECT_EQ(GameData::getInstance().levelPassed, 3) << reply;
    }
}

TEST_F(ProgressSync, QueuedWinsGoBeforeTheScoresAreAsked) {
    board->SendWin(5, 66, 2);
    board->SyncProgress();
    frames(1);
    ASSERT_EQ(open().size(), 1u);
    EXPECT_EQ(open()[0]->url, "http://board.test/players/add_score");
    // Taking the win empties the queue, and only then is get_scores sent. Asked earlier, the
    // service would answer without the win of level 5.
    answerScores(200);
    ASSERT_EQ(open().size(), 1u);
    EXPECT_EQ(open()[0]->url, "http://board.test/players/get_scores");
    FakeHttpClient::reply(*open()[0], R"([{"l":"5","s":"66","x":"2","d":"d"}])");
    frames(2);
    EXPECT_EQ(GameData::getInstance().levelPassed, 6);
}

// Signed in, the win path queues the win and sends it; signed out, a win is the device's alone
// and nothing is queued for a service.
TEST_F(ProgressSync, TheWinPathQueuesAndSendsTheWinOfASignedInPlayer) {
    WinRank::levelWon(runtime, 2, 50, 2);
    // The win is in the queue before any frame has run, so it is already kept when the request
    // goes out.
    EXPECT_EQ(board->PendingScoreCount(), 1u);
    frames(1);
    answerScores(200);
    EXPECT_EQ(taken, (std::vector<std::string>{"2:50"}));
    EXPECT_EQ(board->PendingScoreCount(), 0u);
}

TEST(ProgressSyncSignedOut, TheWinPathQueuesNothing) {
    // The fixture is not used because its constructor saves a player ID; here the saved data holds
    // none, which is what signed out means to the win path.
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    auto client = std::make_unique<FakeHttpClient>();
    FakeHttpClient* http = client.get();
    runtime.setHttp(std::move(client));
    runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
    WinRank::levelWon(runtime, 2, 50, 2);
    runtime.runFrame(1.0 / 60);
    EXPECT_FALSE(runtime.prefs().hasKey(LeaderboardManager::kPendingScoresKey));
    EXPECT_TRUE(http->sent().empty());
}

}  // namespace
