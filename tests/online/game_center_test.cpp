// The game-services hooks through real wins on the puzzle screen, against a fake platform API
// whose answers wait for the test.
#include <gtest/gtest.h>

#include "core/const.h"
#include "core/game_manager.h"
#include "engine/game_services.h"
#include "online/game_center.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

// Records what the game asks of the platform. Only the sign-in callback is kept for a later
// answer; those for friends, achievements, progress and scores are dropped, so no test here sees
// them complete.
class FakeGameServices final : public sw::GameServices {
  public:
    void authenticate(std::function<void(bool)> done) override {
        ++authenticateCalls;
        pendingAuth = std::move(done);
    }
    bool isAuthenticated() const override { return authenticated; }
    std::string playerName() const override { return "Tester"; }
    void loadFriends(std::function<void(bool)>) override { loads.push_back("friends"); }
    std::vector<std::string> friends() const override { return {}; }
    void loadAchievements(std::function<void(std::vector<sw::Achievement>)>) override {
        loads.push_back("achievements");
    }
    void loadAchievementDescriptions(
        std::function<void(std::vector<sw::AchievementDescription>)>) override {
        loads.push_back("descriptions");
    }
    void reportProgress(const std::string& id, double, std::function<void(bool)>) override {
        progress.push_back(id);
    }
    void showAchievements() override { ++achievementScreens; }
    void reportScore(const std::string& board, std::int64_t score,
                     std::function<void(bool)>) override {
        scores.emplace_back(board, score);
    }

    void completeAuth(bool success) {
        authenticated = success;
        // The callback is taken out and the slot cleared before the call, so a new sign-in started
        // from inside it would be kept. There must be a sign-in waiting, as calling an empty
        // std::function throws.
        auto done = std::move(pendingAuth);
        pendingAuth = nullptr;
        done(success);
    }

    int authenticateCalls = 0;
    bool authenticated = false;
    std::function<void(bool)> pendingAuth;
    std::vector<std::string> loads;
    std::vector<std::string> progress;
    int achievementScreens = 0;
    std::vector<std::pair<std::string, std::int64_t>> scores;
};

class GameCenterTest : public ::testing::Test, public puzzle_testing::PuzzleFixture {
  protected:
    GameCenterTest() {
        auto fake = std::make_unique<FakeGameServices>();
        // The runtime takes ownership of the fake on the next line; this plain pointer is how the
        // tests still reach it. It is provided here, before play(), because the sign-in happens at
        // the start of play.
        api = fake.get();
        runtime().provideService<sw::GameServices>(std::move(fake));
    }
    // Level 0, the triangle, drawn at once.
    void winLevel0() {
        // The path returns to point 1 to close the triangle.
        tapPath({1, 2, 3, 1});
        settle();
    }
    // Counts hand-over attempts by their log line, so the tests can tell that nothing was tried
    // from a score that merely did not arrive.
    int submits() { return runtime().log().count("submitting score..."); }

    FakeGameServices* api = nullptr;
};

TEST_F(GameCenterTest, AWinBeforeAuthenticationIsHandedOverOnceAuthenticated) {
    play(0);
    EXPECT_EQ(api->authenticateCalls, 1) << "signed in once at start";
    winLevel0();
    const std::int32_t total = data().bestScore;
    ASSERT_GT(total, 0);
    EXPECT_EQ(submits(), 0) << "not authenticated yet: silent";
    EXPECT_TRUE(api->scores.empty());

    api->completeAuth(true);
    EXPECT_EQ(api->loads, (std::vector<std::string>{"friends", "achievements", "descriptions"}));
    EXPECT_TRUE(GameManager::getInstance().isAuthored);
    // The win made no attempt of its own; signing in hands over the total as it stands now, once.
    EXPECT_EQ(submits(), 1);
    ASSERT_EQ(api->scores.size(), 1u);
    EXPECT_EQ(api->scores[0],
              (std::pair<std::string, std::int64_t>{Const::LEADER_BOARD_ID, total}));
}

TEST_F(GameCenterTest, AWinAfterAuthenticationReportsTheNewTotalAndOneWithoutANewBestDoesNot) {
    play(0);
    api->completeAuth(true);
    // Signing in already reported a total of 0, so the win below is the second attempt and not the
    // first.
    ASSERT_EQ(api->scores.size(), 1u);
    EXPECT_EQ(api->scores[0].second, 0) << "the total known at start";
    winLevel0();
    EXPECT_EQ(submits(), 2);
    ASSERT_EQ(api->scores.size(), 2u);
    EXPECT_EQ(api->scores[1].second, data().bestScore);
    EXPECT_GT(api->scores[1].second, 0);

    // The same level again, slower: no new best, so nothing is handed over.
    runtime().prefs().setInt("levelScore_0", 200);
    // The level's stored best was just raised to 200, which this win does not beat; the level
    // still counts as won.
    open(0);
    winLevel0();
    EXPECT_TRUE(data().isWin);
    EXPECT_EQ(submits(), 2);
    EXPECT_EQ(api->scores.size(), 2u);
}

TEST_F(GameCenterTest, AFailedSignInIsFinalAndGuardsProgressAndTheAchievementsScreen) {
    play(0);
    // These two calls come while the sign-in is unanswered and the pair further down after it
    // failed. Both pairs must be dropped, not kept for later.
    GameCenter::ReportProgress("first_figure", 100);
    GameCenter::ShowAchievements();
    api->completeAuth(false);
    EXPECT_TRUE(api->loads.empty());
    EXPECT_FALSE(GameManager::getInstance().isAuthored);
    winLevel0();
    EXPECT_EQ(submits(), 0);
    EXPECT_TRUE(api->scores.empty());
    GameCenter::ReportProgress("first_figure", 100);
    GameCenter::ShowAchievements();
    EXPECT_TRUE(api->progress.empty());
    EXPECT_EQ(api->achievementScreens, 0);
    EXPECT_EQ(api->authenticateCalls, 1) << "no retry";
}

TEST_F(GameCenterTest, ProgressAndTheAchievementsScreenGoThroughOnceSignedIn) {
    play(0);
    api->completeAuth(true);
    GameCenter::ReportProgress("first_figure", 50);
    GameCenter::ShowAchievements();
    GameCenter::ShowLeaderboard();
    // The fake notes the id and not the percentage, so this proves that the call went through, not
    // its value.
    EXPECT_EQ(api->progress, (std::vector<std::string>{"first_figure"}));
    EXPECT_EQ(api->achievementScreens, 1);
}

}  // namespace
