// The social network's client against a fake SDK: restored and explicit logins, the leaderboard
// registration, sharing and invitations with their daily marks and analytics, friend lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analytics/analytics_manager.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "online/facebook_manager.h"
#include "online/leaderboard_manager.h"
#include "tests/online/fake_http.h"
#include "tests/online/fake_social_network.h"

namespace {

using online_test::FakeHttpClient;
using online_test::FakeSocialNetwork;

// The tests use this text and the next as keys to count and answer graph queries, so both must
// equal what the client asks for. Changing a field list or the limit in the client means changing
// it here too.
const std::string kFirstName = "/me?fields=first_name";
const std::string kFriends = "/me?fields=invitable_friends.limit(500).fields(id,name,picture)";
const std::string kAda = R"({"first_name":"Ada","id":"4242"})";
// Four entries but three usable ones: t3 has no picture and is dropped, so t1, t2 and t4 end up at
// indexes 0, 1 and 2 of the manager's list.
const std::string kThreeFriends = R"({"invitable_friends":{"data":[
    {"id":"t1","name":"Ana","picture":{"data":{"url":"https://pic.test/1"}}},
    {"id":"t2","name":"Ben","picture":{"data":{"url":"https://pic.test/2"}}},
    {"id":"t3","name":"Cleo"},
    {"id":"t4","name":"Dov","picture":{"data":{"url":"https://pic.test/4"}}}]}})";

// What the analytics front passes on.
class RecordedAnalytics final : public IAnalyticsController {
  public:
    // One line per recorded event, the method's name followed by its arguments, such as
    // "TrackInvite 3 FB". Tests compare whole lines, so a change of format here breaks them.
    std::vector<std::string> calls;
    // The empty overrides only satisfy the interface. Since they record nothing, the size of
    // `calls` counts logins, invitations and shares alone.
    void TrackBase() override {}
    void TrackScreen(const std::string&) override {}
    void TrackLogin(const std::string& s) override { calls.push_back("TrackLogin " + s); }
    void TrackInvite(std::int32_t n, const std::string& s) override {
        calls.push_back("TrackInvite " + std::to_string(n) + " " + s);
    }
    void TrackShare(const std::string& s) override { calls.push_back("TrackShare " + s); }
    void TrackLevelProgression(std::int32_t) override {}
    void TrackMovesAdded() override {}
    void TrackRate(const std::string&) override {}
    void TrackShowRatePopup(const std::string&) override {}
    void TrackInterstitial() override {}
    void TrackRewardedVideo() override {}
};

// The constructor sets up the runtime, its settings and both fakes, and place() then creates the
// components that use them. The fake SDK holds back its callbacks until a test releases them with
// completeInit, finishLogin, answer or a stored share or request callback, so each test decides
// the order in which replies arrive.
class SocialTest : public ::testing::Test {
  protected:
    // The flag becomes part of the settings text, which is merged before place() creates the
    // manager. A derived fixture therefore chooses it through its constructor; setting it later in
    // a test body would be a different situation.
    explicit SocialTest(bool shareReward = true) {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        // The text is joined from three pieces. With the default flag it ends in
        // `"enableShareReward": true}}`, where the last piece closes first the FacebookManager
        // section and then the whole object.
        runtime.settings().mergeText(
            std::string(R"({"AnalyticsManager": {"login": true, "share": true, "invite": true},
                "LeaderboardManager": {"serverURL": "http://board.test", "gameID": "sw"},
                "FacebookManager": {"ShareURL": "https://strokewise.example/play",
                                    "enableShareReward": )") +
                (shareReward ? "true" : "false") + "}}",
            "test settings");
        auto client = std::make_unique<FakeHttpClient>();
        // The plain pointer is taken before the move because the runtime owns the client
        // afterwards. The same is done for `sdk` below; neither pointer may be deleted by a test.
        http = client.get();
        runtime.setHttp(std::move(client));
        auto fake = std::make_unique<FakeSocialNetwork>();
        sdk = fake.get();
        runtime.provideService<sw::SocialNetwork>(std::move(fake));
        // A fixed start time makes the daily marks independent of the day the tests run. From
        // 15:00 on 3 May 2026 the next midnight is 4 May, the day the last test expects to be
        // saved.
        runtime.time().startWallClockAt(*sw::parseLocalTime("2026-05-03T15:00:00"));
    }

    // The objects as the main menu places them.
    FacebookManager& place() {
        // Analytics and the leaderboard are created before the FacebookManager, so both are
        // already there when it reports a login or registers a player.
        sw::GameObject& analytics = runtime.createObject("AnalyticsManager");
        analytics.addComponent<AnalyticsManager>().RegisterAnalyticsController(recorded);
        runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
        FacebookManager& manager =
            runtime.createObject("FacebookManager").addComponent<FacebookManager>();
        // One frame runs before the manager is handed out, so that work the components leave to
        // their first frame is done. The share test, for one, finds the daily mark already written
        // as 0.
        frames(1);
        return manager;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }
    // Compares the whole line, so "TrackInvite 3 FB" does not also count an invitation of 30.
    int calls(const std::string& call) const {
        int count = 0;
        for (const auto& c : recorded.calls) {
            count += c == call ? 1 : 0;
        }
        return count;
    }
    // Finds the text anywhere within a captured line, which suits proving that something was not
    // logged in any surrounding.
    bool anyLogLineHolds(const std::string& text) {
        for (const auto& line : runtime.log().captured()) {
            if (line.text.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    // Logs in explicitly and answers the graph's questions.
    void logIn(FacebookManager& manager) {
        manager.Login(false);
        sdk->finishLogin(true);
        sdk->answer(kFirstName, kAda);
        sdk->answer(kFriends, kThreeFriends);
    }

    sw::Runtime runtime;
    FakeHttpClient* http = nullptr;
    FakeSocialNetwork* sdk = nullptr;
    RecordedAnalytics recorded;
};

TEST_F(SocialTest, ARestoredLoginAtStartStoresTheNameAndFriendsAndReportsNoLogin) {
    // Must be set before the SDK's initialisation completes, because that is when the manager
    // looks for an existing session.
    sdk->loggedIn = true;
    FacebookManager& manager = place();
    ASSERT_EQ(sdk->pendingInit.size(), 1u);
    sdk->completeInit();
    EXPECT_GE(sdk->activations, 1);
    EXPECT_EQ(runtime.prefs().getInt("loginfb", 0), 1);
    EXPECT_EQ(sdk->waiting(kFirstName), 2) << "the name, and the first-name check";
    // One call answers both waiting queries with the same body, and its result is the number it
    // answered.
    EXPECT_EQ(sdk->answer(kFirstName, kAda), 2);
    EXPECT_EQ(sdk->answer(kFriends, kThreeFriends), 1);
    EXPECT_EQ(runtime.prefs().getString("userName"), "Ada");
    ASSERT_EQ(manager.facebookUserFriends.size(), 3u) << "the one without a picture is skipped";
    EXPECT_EQ(manager.facebookUserFriends[1].Name(), "Ben");
    EXPECT_EQ(manager.facebookUserFriends[1].Id(), "t2");
    EXPECT_EQ(manager.facebookUserFriends[2].UrlImage(), "https://pic.test/4");
    EXPECT_TRUE(manager.texture.has_value());
    EXPECT_EQ(manager.texture->name, "userProfileImage");
    EXPECT_TRUE(runtime.log().contains("Facebook URL"));
    // A restored session is not a new login: there is no event, and the "loginfbrw" mark, which an
    // explicit login sets to 1, is not even created.
    EXPECT_EQ(calls("TrackLogin FB"), 0);
    EXPECT_FALSE(runtime.prefs().hasKey("loginfbrw"));
}

// A restored login keeps the leaderboard player: the saved player of this social user on this
// service is used as it is (its progress is asked for at once); with none, or another user's,
// or one of another service, the login registers, and its progress comes after.
TEST_F(SocialTest, ARestoredLoginRegistersUnlessItsPlayerIsSavedForThisService) {
    struct Case {
        const char* name;
        const char* savedUser;  // "": no saved player
        const char* savedOrigin;
        // Chooses the branch below: true expects a registration followed by a request for scores,
        // false expects the request for scores at once.
        bool registers;
    };
    const std::vector<Case> cases = {
        {"this user's player", "4242", "http://board.test:80", false},
        {"no player", "", "", true},
        {"another user's player", "999", "http://board.test:80", true},
        {"a player of another service", "4242", "http://old.test:80", true},
    };
    for (const Case& c : cases) {
        // Each case gets its own runtime, because a player saved or registered in one case would
        // otherwise be found by the next.
        sw::Runtime run;
        run.log().setEchoToStderr(false);
        run.log().setCapture(true);
        run.settings().mergeText(
            R"({"LeaderboardManager": {"serverURL": "http://board.test", "gameID": "sw"}})",
            "test settings");
        auto client = std::make_unique<FakeHttpClient>();
        FakeHttpClient* sent = client.get();
        run.setHttp(std::move(client));
        auto fake = std::make_unique<FakeSocialNetwork>();
        FakeSocialNetwork* network = fake.get();
        network->loggedIn = true;
        network->userId = "4242";
        run.provideService<sw::SocialNetwork>(std::move(fake));
        // The saved player is written before the LeaderboardManager exists, so it is in place
        // whenever the component reads it. The case with an empty user writes none of the three
        // keys.
        if (*c.savedUser != '\0') {
            run.prefs().setInt(LeaderboardManager::kPlayerIDKey, 7);
            run.prefs().setString(LeaderboardManager::kFacebookIdKey, c.savedUser);
            run.prefs().setString(LeaderboardManager::kOriginKey, c.savedOrigin);
        }
        auto& board = run.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
        run.createObject("FacebookManager").addComponent<FacebookManager>();
        run.runFrame(1.0 / 60);
        network->completeInit();
        // The name has to arrive before the check, because the registration form carries it: the
        // expected fields are the id 4242 and the name Ada.
        network->answer(kFirstName, kAda);
        run.runFrame(1.0 / 60);
        ASSERT_EQ(sent->sent().size(), 1u) << c.name;
        if (!c.registers) {
            EXPECT_EQ(sent->last().url, "http://board.test/players/get_scores") << c.name;
            EXPECT_EQ(board.playerID, 7) << c.name;
            continue;
        }
        EXPECT_EQ(sent->last().url, "http://board.test/players/add") << c.name;
        EXPECT_EQ(sent->last().form, (FormFields{{"facebookId", "4242"}, {"name", "Ada"}}))
            << c.name;
        // The body of the reply is the new player's id. It is taken up in the frames that follow,
        // and after two of them the id is stored and the request for scores has gone out as the
        // second request.
        FakeHttpClient::reply(sent->last(), "31");
        run.runFrame(1.0 / 60);
        run.runFrame(1.0 / 60);
        EXPECT_EQ(board.playerID, 31) << c.name;
        EXPECT_TRUE(board.IsPlayerOf("4242")) << c.name;
        ASSERT_EQ(sent->sent().size(), 2u) << c.name;
        EXPECT_EQ(sent->last().url, "http://board.test/players/get_scores") << c.name;
        EXPECT_EQ(sent->last().form, (FormFields{{"playerID", "31"}, {"gameID", "sw"}})) << c.name;
    }
}

TEST_F(SocialTest, AnExplicitLoginStoresTheNameRegistersThePlayerAndReportsOnce) {
    FacebookManager& manager = place();
    // With nobody logged in, the end of the initialisation takes the same path as a cancelled
    // login: it logs the same line and asks the graph nothing.
    sdk->completeInit();
    EXPECT_TRUE(runtime.log().contains("User cancelled login")) << "nobody logged in at start";
    EXPECT_TRUE(sdk->graphs.empty());

    int screen = 0;
    int photo = 0;
    manager.Login(
        false, [&] { ++screen; }, [&] { ++photo; });
    EXPECT_EQ(sdk->askedPermissions,
              (std::vector<std::string>{"public_profile", "email", "user_friends"}));
    sdk->finishLogin(true);
    EXPECT_EQ(calls("TrackLogin FB"), 1);
    EXPECT_EQ(runtime.prefs().getInt("loginfbrw", 0), 1);
    // Both handlers have run although no graph query is answered yet, so the screen does not wait
    // for the name.
    EXPECT_EQ(screen, 1);
    EXPECT_EQ(photo, 1) << "the texture exists at once";
    sdk->answer(kFirstName, kAda);
    EXPECT_EQ(runtime.prefs().getString("userName"), "Ada");
    // No frame runs between the answer and this check, so the request has to be started from
    // within the reply's own callback.
    ASSERT_EQ(http->sent().size(), 1u);
    EXPECT_EQ(http->last().url, "http://board.test/players/add");
    EXPECT_EQ(http->last().form, (FormFields{{"facebookId", "4242"}, {"name", "Ada"}}));
    // The name is set on the board when the registration starts; the server has not replied at
    // this point.
    EXPECT_EQ(LeaderboardManager::Instance()->playerName, "Ada");

    // Logged in a second time: one more report, one more registration.
    manager.Login(false);
    sdk->finishLogin(true);
    sdk->answer(kFirstName, kAda);
    EXPECT_EQ(calls("TrackLogin FB"), 2);
    EXPECT_EQ(http->sent().size(), 2u);
    EXPECT_FALSE(anyLogLineHolds("SECRET-TOKEN")) << "the access token is never logged";
}

TEST_F(SocialTest, ACancelledLoginOrAFailedNameQueryDoesNothingMore) {
    FacebookManager& manager = place();
    sdk->completeInit();
    // The initialisation has already logged "User cancelled login". Without clearing, the check
    // below would pass even if the cancelled login logged nothing.
    runtime.log().clearCaptured();
    manager.Login(false);
    sdk->finishLogin(false);
    EXPECT_TRUE(runtime.log().contains("User cancelled login"));
    EXPECT_EQ(calls("TrackLogin FB"), 0);
    EXPECT_TRUE(sdk->graphs.empty());

    manager.Login(false);
    sdk->finishLogin(true);
    sdk->answer(kFirstName, "", "(#100) Unknown fields");
    EXPECT_FALSE(runtime.prefs().hasKey("userName"));
    EXPECT_EQ(http->sent().size(), 0u) << "not registered without a name";
    ASSERT_FALSE(runtime.log().captured().empty());
    bool errorLine = false;
    for (const auto& line : runtime.log().captured()) {
        // The flag keeps an earlier match while the loop goes on. Level and text are compared on
        // the same line, so the message logged at another level would not do.
        errorLine = errorLine ||
                    (line.level == sw::LogLevel::Error && line.text == "(#100) Unknown fields");
    }
    EXPECT_TRUE(errorLine) << "the first-name check logs the error at error level";
    sdk->answer(kFirstName, "not json at all");
    EXPECT_FALSE(runtime.prefs().hasKey("userName"));
}

TEST_F(SocialTest, TheShareButtonLogsInFirstThenSharesAndHides) {
    place();
    sdk->completeInit();
    sw::GameObject& object = runtime.createObject("btnShare");
    sw::Button& button = object.addComponent<sw::Button>();
    // Added before the ShareButton component, which has to replace it. The size check after the
    // frame shows that exactly one listener is left, and pressing it would fail the test if it
    // were this one.
    button.addListener([](sw::GameObject&) { FAIL() << "the scene's own listener is removed"; });
    object.addComponent<ShareButton>();
    frames(1);
    ASSERT_EQ(button.onClick.size(), 1u);

    button.onClick[0](object);
    EXPECT_EQ(sdk->pendingLogins.size(), 1u);
    EXPECT_TRUE(sdk->shares.empty());
    EXPECT_TRUE(object.activeSelf());
    sdk->finishLogin(true);

    // A second press is needed because the first only started the login. Now that the user is
    // logged in, the same listener opens the share with the link from the settings.
    button.onClick[0](object);
    ASSERT_EQ(sdk->shares.size(), 1u);
    EXPECT_EQ(sdk->shares[0].first.link, "https://strokewise.example/play");
    EXPECT_EQ(sdk->shares[0].first.toId, "");
    EXPECT_FALSE(sdk->shares[0].first.picture.has_value());
    // The share's callback has not been called, so the button hides as soon as the share is opened
    // and does not wait for its result.
    EXPECT_FALSE(object.activeSelf());
}

TEST_F(SocialTest, ShareGameWhileLoggedOutStartsALoginAndSharesNothing) {
    FacebookManager& manager = place();
    manager.ShareGame();
    EXPECT_TRUE(runtime.log().contains("not logged, logging"));
    EXPECT_EQ(sdk->pendingLogins.size(), 1u);
    EXPECT_TRUE(sdk->shares.empty());
    sdk->finishLogin(true);
    EXPECT_TRUE(sdk->shares.empty()) << "the share is not resumed after the login";
}

TEST_F(SocialTest, AShareWithoutAHandlerStillMarksTheDayAndReports) {
    FacebookManager& manager = place();
    sdk->loggedIn = true;
    // The default of -1 tells a missing key from a stored 0, so this shows that the mark was
    // really written.
    EXPECT_EQ(runtime.prefs().getInt("SIsRewardAvaiableToday", -1), 0);
    manager.ShareGame();
    // A default result, with neither the cancelled flag nor an error text, counts as success.
    sw::SocialShareResult ok;
    sdk->shares[0].second(ok);
    EXPECT_EQ(runtime.prefs().getInt("SIsRewardAvaiableToday", -1), 1);
    EXPECT_EQ(calls("TrackShare FB"), 1);

    struct Case {
        bool cancelled;
        std::string error;
    };
    for (const Case& c : {Case{true, ""}, Case{false, "network down"}}) {
        // The successful share above left the mark at 1, so it is put back to 0 to show that a
        // failed share does not set it.
        runtime.prefs().setInt("SIsRewardAvaiableToday", 0);
        manager.ShareGame();
        sw::SocialShareResult failed;
        failed.cancelled = c.cancelled;
        failed.error = c.error;
        sdk->shares.back().second(failed);
        EXPECT_TRUE(runtime.log().contains("ShareLink Error: " + c.error));
        EXPECT_EQ(runtime.prefs().getInt("SIsRewardAvaiableToday", -1), 0);
    }
    // Still the one report from the successful share; neither the cancellation nor the error added
    // another.
    EXPECT_EQ(calls("TrackShare FB"), 1);
}

TEST_F(SocialTest, InvitationsReportTheCountUnlessCancelledAndTheCountReturnsToZero) {
    FacebookManager& manager = place();
    sdk->loggedIn = true;
    int screen = 0;
    manager.uiHandler = [&] { ++screen; };

    manager.SendInvites({"t1", "t2", "t3"});
    ASSERT_EQ(sdk->requests.size(), 1u);
    EXPECT_EQ(sdk->requests[0].first.message, "Come play this great game!");
    EXPECT_EQ(sdk->requests[0].first.to, (std::vector<std::string>{"t1", "t2", "t3"}));
    // The count is kept from sending until the callback, where it becomes the 3 in "TrackInvite 3
    // FB" before it is cleared.
    EXPECT_EQ(manager.friendsInvited, 3);
    sw::SocialAppRequestResult sent;
    sent.rawResult = R"({"request":"r1"})";
    sdk->requests[0].second(sent);
    EXPECT_EQ(calls("TrackInvite 3 FB"), 1);
    EXPECT_EQ(runtime.prefs().getInt("IIsRewardAvaiableToday", -1), 1);
    EXPECT_EQ(screen, 1);
    EXPECT_EQ(manager.friendsInvited, 0);
    EXPECT_TRUE(runtime.log().contains(R"(Invite CallBack{"request":"r1"})"));

    runtime.prefs().setInt("IIsRewardAvaiableToday", 0);
    manager.SendInvites({"t1", "t2"});
    sw::SocialAppRequestResult cancelled;
    cancelled.cancelled = true;
    cancelled.rawResult = R"({"cancelled":true})";
    sdk->requests[1].second(cancelled);
    EXPECT_EQ(recorded.calls.size(), 1u) << "nothing more reported";
    EXPECT_EQ(runtime.prefs().getInt("IIsRewardAvaiableToday", -1), 0);
    EXPECT_EQ(screen, 1);
    // Cleared after a cancellation too, so these two friends cannot turn up in the count of a
    // later invitation.
    EXPECT_EQ(manager.friendsInvited, 0);
}

TEST_F(SocialTest, AFriendReplyWithoutInvitableFriendsStillTellsTheInvitationScreen) {
    FacebookManager& manager = place();
    int screen = 0;
    manager.Login(
        true, [&] { ++screen; }, nullptr);
    sdk->finishLogin(true);
    EXPECT_EQ(screen, 0) << "a login for an invitation waits for the friend list";
    // A valid reply that lacks the list is treated as an empty list, and the handler is still
    // called; otherwise the invitation screen would wait for good.
    sdk->answer(kFriends, R"({"id":"4242"})");
    EXPECT_TRUE(runtime.log().contains("fbApiCallback friends"));
    EXPECT_TRUE(runtime.log().contains("Cant Get Invitable Friends"));
    EXPECT_TRUE(manager.facebookUserFriends.empty());
    EXPECT_EQ(screen, 1);

    // An error reply: logged, no screen call, and the next login asks again.
    manager.Login(
        true, [&] { ++screen; }, nullptr);
    sdk->finishLogin(true);
    sdk->answer(kFriends, "", "rate limited");
    // The prefix "Error" and the SDK's text are joined without a space, hence the run-together
    // word.
    EXPECT_TRUE(runtime.log().contains("Errorrate limited"));
    EXPECT_EQ(screen, 1);
    manager.Login(true);
    sdk->finishLogin(true);
    // A failed load must not be remembered as finished, or this login would find no reason to ask
    // again.
    EXPECT_EQ(sdk->waiting(kFriends), 1);
}

TEST_F(SocialTest, TwoFriendLoadsBeforeTheFirstReplyFillTheListOnce) {
    // Being logged in before the initialisation completes gives the first friend query; the
    // explicit login below adds the second while that one is still open.
    sdk->loggedIn = true;
    FacebookManager& manager = place();
    sdk->completeInit();
    manager.Login(false);
    sdk->finishLogin(true);
    EXPECT_EQ(sdk->waiting(kFriends), 2);
    sdk->answer(kFriends, kThreeFriends);
    // Both queries get the same reply, so appending each time would give 6 entries instead of 3.
    EXPECT_EQ(manager.facebookUserFriends.size(), 3u);
}

TEST_F(SocialTest, ADuplicateManagerRemovesItselfAndTheHideCallbackIsLogged) {
    FacebookManager& first = place();
    sdk->completeInit();
    // Taken as a base because the first manager has already reported activations; only the
    // differences matter below.
    const int activations = sdk->activations;
    runtime.createObject("FacebookManager").addComponent<FacebookManager>();
    EXPECT_EQ(sdk->activations, activations + 1) << "the copy reports the activation first";
    frames(1);
    EXPECT_EQ(FacebookManager::Instance(), &first);
    EXPECT_EQ(runtime.findAll("FacebookManager").size(), 1u);
    sdk->hideGame(false);
    EXPECT_TRUE(runtime.log().contains("FBManager Is game showing? False"));
    runtime.setApplicationPaused(true);
    runtime.setApplicationPaused(false);
    // Pausing and resuming together add just one to the count after the copy's own, so the pause
    // itself reports nothing.
    EXPECT_EQ(sdk->activations, activations + 2) << "a resume reports an activation";
}

class SocialWithoutShareRewardTest : public SocialTest {
  protected:
    SocialWithoutShareRewardTest() : SocialTest(false) {}
};

TEST_F(SocialWithoutShareRewardTest, TheShareMarkIsNeverBroughtUpToDate) {
    // Stands for a reward already taken. With share rewards switched off nothing may reset it, and
    // no share day may be saved.
    runtime.prefs().setInt("SIsRewardAvaiableToday", 1);
    place();
    frames(2);
    EXPECT_FALSE(runtime.prefs().hasKey("SSavedDay"));
    EXPECT_EQ(runtime.prefs().getInt("SIsRewardAvaiableToday", -1), 1) << "a taken mark stays";
    // The invitation's day is still kept up to date, which shows that the switch affects the share
    // mark alone. The text is month first: midnight of 4 May.
    EXPECT_EQ(runtime.prefs().getString("ISavedDay"), "05/04/2026 00:00:00");
}

}  // namespace
