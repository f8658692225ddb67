// The stand-ins of the social network's login half and of the game services, driven as
// a player would: their sheets tapped through hit testing, answers a frame or more later.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_services.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "engine/url_opener.h"
#include "platform/stand_ins/event_log_social_network.h"
#include "platform/stand_ins/local_game_services.h"
#include "platform/stand_ins/social_login.h"

namespace {

// Hears the keys that reach the scene.
class KeyWitness : public sw::ComponentOf<KeyWitness> {
  public:
    std::vector<std::string> keys;
    void onKey(std::string_view key) override { keys.emplace_back(key); }
};

class StandInOnlineTest : public ::testing::Test {
  protected:
    StandInOnlineTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("strokewise-desktop-online-" + std::to_string(::getpid()))) {
        runtime.log().setEchoToStderr(false);
        runtime.log().setCapture(true);
        runtime.settings().mergeText(
            R"({"DesktopSocialNetwork": {"userId": "777", "firstName": "Zoë",
                "friends": ["Ana", "Ben", "Cleo"]},
                "DesktopGameServices": {"playerName": "Sam"}})",
            "test settings");
        auto opener = std::make_unique<sw::RecordingUrlOpener>();
        urls = opener.get();
        runtime.provideService<sw::UrlOpener>(std::move(opener));
        sdk = sw::platform::createEventLogSocialNetwork(runtime, dir_.string(), "test-app");
    }
    ~StandInOnlineTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }
    bool tap(const std::string& name) {
        sw::GameObject* object = runtime.find(name);
        if (object == nullptr) {
            return false;
        }
        const sw::Vec3 at = object->position();
        runtime.pushPointer({sw::PointerEvent::Type::Down, {at.x, at.y}});
        runtime.pushPointer({sw::PointerEvent::Type::Up, {at.x, at.y}});
        frames(1);
        return true;
    }
    std::optional<sw::SocialGraphResult> ask(const std::string& query) {
        std::optional<sw::SocialGraphResult> answer;
        sdk->graphRequest(query, [&](const sw::SocialGraphResult& r) { answer = r; });
        EXPECT_FALSE(answer.has_value()) << "never inside the call";
        frames(2);
        return answer;
    }

    std::filesystem::path dir_;
    sw::Runtime runtime;
    sw::RecordingUrlOpener* urls = nullptr;
    std::unique_ptr<sw::SocialNetwork> sdk;
};

TEST_F(StandInOnlineTest, TheSignInSheetLogsTheProfileInOrCancels) {
    EXPECT_FALSE(sdk->isLoggedIn());
    EXPECT_EQ(ask("/me?fields=first_name")->error, "not logged in");

    int answers = 0;
    sw::SocialLoginResult last;
    auto login = [&] {
        sdk->logInWithReadPermissions({"public_profile", "email", "user_friends"},
                                      [&](const sw::SocialLoginResult& r) {
                                          ++answers;
                                          last = r;
                                      });
    };
    login();
    frames(1);
    ASSERT_NE(runtime.find("SocialSignInSheet"), nullptr);
    EXPECT_EQ(answers, 0);
    tap("dim");  // a tap beside the buttons answers nothing
    EXPECT_EQ(answers, 0);
    ASSERT_TRUE(tap("btnSocialCancel"));
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(last.cancelled);
    EXPECT_EQ(last.error, "cancelled");
    EXPECT_FALSE(sdk->isLoggedIn());
    frames(1);
    EXPECT_EQ(runtime.find("SocialSignInSheet"), nullptr);

    // Escape cancels the sheet and nothing else: the screen beneath (whose Escape may quit the
    // game) does not hear it.
    KeyWitness& beneath = runtime.createObject("screen").addComponent<KeyWitness>();
    login();
    frames(1);
    runtime.pushKey("escape");
    frames(1);
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(last.cancelled);
    EXPECT_TRUE(beneath.keys.empty());
    frames(1);
    runtime.pushKey("escape");
    frames(1);
    EXPECT_EQ(beneath.keys, std::vector<std::string>{"escape"}) << "once the sheet has gone";

    login();
    frames(1);
    ASSERT_TRUE(tap("btnSocialSignIn"));
    frames(3);
    EXPECT_EQ(answers, 3) << "once";
    EXPECT_FALSE(last.cancelled);
    EXPECT_TRUE(sdk->isLoggedIn());
    const sw::GameObject* note = runtime.find("SocialSignInNote");
    ASSERT_NE(note, nullptr) << "the player sees that the sign-in went through";
    const sw::Text* said = note->findDescendant("Text")->getComponent<sw::Text>();
    EXPECT_EQ(said->text, "Signed in as Zoë");
    auto token = sdk->currentAccessToken();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->userId, "777");
    EXPECT_FALSE(token->tokenString.empty());
    for (const auto& line : runtime.log().captured()) {
        EXPECT_EQ(line.text.find(token->tokenString), std::string::npos) << line.text;
    }

    // The next run of this profile starts logged in, with a token of its own.
    auto again = sw::platform::createEventLogSocialNetwork(runtime, dir_.string(), "test-app");
    EXPECT_TRUE(again->isLoggedIn());
    EXPECT_NE(again->currentAccessToken()->tokenString, token->tokenString);
}

TEST_F(StandInOnlineTest, GraphAnswersComeFromTheProfile) {
    runtime.prefs().setString(sw::platform::SheetSocialLogin::kSessionKey, "777");
    sdk = sw::platform::createEventLogSocialNetwork(runtime, dir_.string(), "test-app");
    auto name = ask("/me?fields=first_name");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->error, "");
    auto parsed = sw::readSocialJson(name->rawResult);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->find("first_name")->text, "Zoë");

    auto friends = ask("/me?fields=invitable_friends.limit(2).fields(id,name,picture)");
    ASSERT_TRUE(friends.has_value() && friends->resultDictionary.has_value());
    const sw::SocialValue* data =
        friends->resultDictionary->find("invitable_friends")->find("data");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->items.size(), 2u) << "the query's limit holds";
    EXPECT_EQ(data->items[1].find("name")->text, "Ben");
    EXPECT_FALSE(data->items[1].find("picture")->find("data")->find("url")->text.empty());

    EXPECT_FALSE(ask("/me/friends")->error.empty());
    EXPECT_FALSE(
        ask("/me?fields=invitable_friends.limit(x).fields(id,name,picture)")->error.empty());
}

TEST_F(StandInOnlineTest, SharesOpenTheLinkAndInvitationsSucceedUnlessCancelled) {
    runtime.prefs().setString(sw::platform::SheetSocialLogin::kSessionKey, "777");
    sdk = sw::platform::createEventLogSocialNetwork(runtime, dir_.string(), "test-app");
    std::optional<sw::SocialShareResult> shared;
    sw::SocialFeedShare share;
    share.link = "https://strokewise.example/play";
    sdk->feedShare(share, [&](const sw::SocialShareResult& r) { shared = r; });
    EXPECT_FALSE(shared.has_value());
    frames(2);
    ASSERT_TRUE(shared.has_value());
    EXPECT_FALSE(shared->cancelled);
    EXPECT_EQ(shared->error, "");
    EXPECT_EQ(urls->opened, (std::vector<std::string>{"https://strokewise.example/play"}));

    std::vector<sw::SocialAppRequestResult> invited;
    sw::SocialAppRequest request;
    request.message = "Come play this great game!";
    request.to = {"a", "b", "c"};
    sdk->appRequest(request, [&](const sw::SocialAppRequestResult& r) { invited.push_back(r); });
    frames(1);
    ASSERT_TRUE(tap("btnSocialSend"));
    sdk->appRequest(request, [&](const sw::SocialAppRequestResult& r) { invited.push_back(r); });
    frames(1);
    ASSERT_TRUE(tap("btnSocialCancel"));
    frames(2);
    ASSERT_EQ(invited.size(), 2u);
    EXPECT_FALSE(invited[0].cancelled);
    EXPECT_NE(invited[0].rawResult.find("\"a\""), std::string::npos);
    EXPECT_TRUE(invited[1].cancelled);
}

TEST_F(StandInOnlineTest, TheGameServicesSignTheLocalPlayerInAndKeepTheBestTotal) {
    auto services = sw::platform::createLocalGameServices(runtime);
    std::optional<bool> signedIn;
    services->authenticate([&](bool ok) { signedIn = ok; });
    EXPECT_FALSE(signedIn.has_value());
    frames(2);
    EXPECT_EQ(signedIn, true);
    EXPECT_TRUE(services->isAuthenticated());
    EXPECT_EQ(services->playerName(), "Sam");
    EXPECT_NE(runtime.find("GameServicesNote"), nullptr) << "the player sees it";
    EXPECT_TRUE(runtime.log().contains("Game services: signed in as Sam"));

    const std::string key = "DesktopGameServices::best_com.strokewise.game";
    for (std::int64_t total : {50, 30, 80}) {
        services->reportScore("com.strokewise.game", total, nullptr);
    }
    frames(2);
    EXPECT_EQ(runtime.prefs().getString(key), "80");
    services->reportScore("com.strokewise.game", 60, nullptr);
    frames(2);
    EXPECT_EQ(runtime.prefs().getString(key), "80");
    frames(60 * 4);
    EXPECT_EQ(runtime.find("GameServicesNote"), nullptr) << "the note goes after a while";
}

}  // namespace

namespace {

// The note sits at the foot, unless a control of the scene is there: then it goes to the top.
TEST(StandInNote, TheSignInNoteKeepsClearOfTheControlsAtTheFoot) {
    struct Case {
        const char* what;
        std::optional<float> controlHeight;  // canvas units from the centre
        bool noteAtTop;
    } const cases[] = {
        {"no control", std::nullopt, false},
        {"a button at the foot", -564.0f, true},
        {"a button in the middle", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sw::Runtime scene;
        scene.log().setEchoToStderr(false);
        sw::GameObject& canvas = scene.createObject("Canvas");
        canvas.addComponent<sw::Canvas>();
        canvas.setLocalPosition(
            {sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
        canvas.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
        if (c.controlHeight) {
            sw::GameObject& button = scene.createObject("btn", &canvas);
            button.setLocalPosition({87, *c.controlHeight, 0});
            button.setSize({150, 76});
            button.addComponent<sw::Button>();
        }
        auto services = sw::platform::createLocalGameServices(scene);
        services->authenticate(nullptr);
        for (int i = 0; i < 3; ++i) {
            scene.runFrame(1.0 / 60);
        }
        const sw::GameObject* root = scene.find("GameServicesNote");
        ASSERT_NE(root, nullptr);
        const sw::GameObject* note = root->child("note");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->position().y > sw::Canvas::referenceHeight / 2, c.noteAtTop)
            << "note at " << note->position().y;
    }
}

}  // namespace
