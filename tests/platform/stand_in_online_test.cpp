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
    // Key names in the order they arrived; an empty list means no key got past whatever was above
    // this object.
    std::vector<std::string> keys;
    void onKey(std::string_view key) override { keys.emplace_back(key); }
};

// The network and the services here answer during later frames, not inside the call, so tests make
// a request, run frames and then look at the answer. Members are destroyed in reverse order, so
// the network goes before the runtime it was created with.
class StandInOnlineTest : public ::testing::Test {
  protected:
    // The folder name carries the process id, which keeps test programs running side by side
    // apart. Tests within one process share the name, so the folder has to be removed between
    // them. The settings and the link opener are in place before the network is created.
    StandInOnlineTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("strokewise-desktop-online-" + std::to_string(::getpid()))) {
        runtime.log().setEchoToStderr(false);
        // The sign-in test searches the captured lines to check that the access token is never
        // logged.
        runtime.log().setCapture(true);
        runtime.settings().mergeText(
            R"({"DesktopSocialNetwork": {"userId": "777", "firstName": "Zoë",
                "friends": ["Ana", "Ben", "Cleo"]},
                "DesktopGameServices": {"playerName": "Sam"}})",
            "test settings");
        auto opener = std::make_unique<sw::RecordingUrlOpener>();
        // Taken before the move, because opener is empty afterwards. This pointer does not own the
        // opener; it lets a test read which links were opened.
        urls = opener.get();
        runtime.provideService<sw::UrlOpener>(std::move(opener));
        sdk = sw::platform::createEventLogSocialNetwork(runtime, dir_.string(), "test-app");
    }
    ~StandInOnlineTest() override {
        // With an error code passed in, a failed removal is reported there instead of being thrown
        // out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Steps of a sixtieth of a second: 60 calls make one second of game time.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(1.0 / 60);
        }
    }
    // Sends a press and a release at the object's position, then runs one frame to deliver them.
    // True means the object was found, not that it took the tap: hit testing decides what receives
    // it. A missing object gives false and no frame runs.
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
    // Makes a graph request and allows two frames for the answer. The callback writes to a local
    // variable, so the answer has to come before this returns; with no answer in that time the
    // result is empty.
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

    // The callback writes to these two for all three sign-ins below, so the count runs on: 1 after
    // the cancel button, 2 after Escape, 3 after signing in.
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
    // In plain words, an opaque card over a dim of the whole window.
    const sw::GameObject* sheet = runtime.find("SocialSignInSheet");
    const std::string body = sheet->findDescendant("body")->getComponent<sw::Text>()->text;
    EXPECT_EQ(body,
              "Continue as Zoë?\nStrokewise may see your name and profile picture, your "
              "email address and which of your friends play.");
    EXPECT_FLOAT_EQ(sheet->child("card")->getComponent<sw::Image>()->color.a, 1);
    const sw::GameObject* dim = sheet->child("dim");
    // Full canvas size and centred on the canvas: together these four checks show that the dim
    // reaches all four edges exactly.
    EXPECT_FLOAT_EQ(dim->size().x, sw::Canvas::referenceWidth);
    EXPECT_FLOAT_EQ(dim->size().y, sw::Canvas::referenceHeight);
    EXPECT_FLOAT_EQ(dim->position().x, sw::Canvas::referenceWidth / 2);
    EXPECT_FLOAT_EQ(dim->position().y, sw::Canvas::referenceHeight / 2);
    EXPECT_TRUE(dim->getComponent<sw::Image>()->dimsWindow);
    tap("dim");  // a tap beside the buttons answers nothing
    EXPECT_EQ(answers, 0);
    // The frame inside tap is enough for the answer to arrive. The sheet itself is looked for one
    // frame later.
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
    // The witness was added before the sheet opens and stands for the screen underneath it.
    login();
    frames(1);
    runtime.pushKey("escape");
    frames(1);
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(last.cancelled);
    EXPECT_TRUE(beneath.keys.empty());
    // This frame lets the cancelled sheet go away. The second Escape then has no sheet to stop it
    // and reaches the witness, whose list holds exactly that one key.
    frames(1);
    runtime.pushKey("escape");
    frames(1);
    EXPECT_EQ(beneath.keys, std::vector<std::string>{"escape"}) << "once the sheet has gone";

    login();
    frames(1);
    ASSERT_TRUE(tap("btnSocialSignIn"));
    // More frames than one answer needs, so that a second answer to the same sign-in would show up
    // in the count.
    frames(3);
    EXPECT_EQ(answers, 3) << "once";
    EXPECT_FALSE(last.cancelled);
    EXPECT_TRUE(sdk->isLoggedIn());
    const sw::GameObject* note = runtime.find("SocialSignInNote");
    ASSERT_NE(note, nullptr) << "the player sees that the sign-in went through";
    const sw::Text* said = note->findDescendant("Text")->getComponent<sw::Text>();
    EXPECT_EQ(said->text, "Signed in as Zoë");
    // The token is checked to be present and not empty before the log search, since an empty
    // string would be found at the start of any line.
    auto token = sdk->currentAccessToken();
    ASSERT_TRUE(token.has_value());
    EXPECT_EQ(token->userId, "777");
    EXPECT_FALSE(token->tokenString.empty());
    for (const auto& line : runtime.log().captured()) {
        EXPECT_EQ(line.text.find(token->tokenString), std::string::npos) << line.text;
    }

    // The next run of this profile starts logged in, with a token of its own.
    auto again = sw::platform::createEventLogSocialNetwork(runtime, dir_.string(), "test-app");
    // No sheet is shown for this one: the session is carried over by what the runtime and the
    // folder keep, not by the first network object. The token is not carried over, so the two
    // differ.
    EXPECT_TRUE(again->isLoggedIn());
    EXPECT_NE(again->currentAccessToken()->tokenString, token->tokenString);
}

TEST_F(StandInOnlineTest, GraphAnswersComeFromTheProfile) {
    // The stored session is the user id from the fixture's settings. It is written before the
    // network is created again, so the new one starts logged in and the test needs no sheet.
    runtime.prefs().setString(sw::platform::SheetSocialLogin::kSessionKey, "777");
    sdk = sw::platform::createEventLogSocialNetwork(runtime, dir_.string(), "test-app");
    auto name = ask("/me?fields=first_name");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->error, "");
    // Here the raw text is parsed by the test itself; the friends query below reads the dictionary
    // that comes ready in the result.
    auto parsed = sw::readSocialJson(name->rawResult);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->find("first_name")->text, "Zoë");

    // The profile has three friends, so a limit of 2 must leave Ana and Ben and drop Cleo. That
    // makes item 1 Ben, the last one.
    auto friends = ask("/me?fields=invitable_friends.limit(2).fields(id,name,picture)");
    ASSERT_TRUE(friends.has_value() && friends->resultDictionary.has_value());
    const sw::SocialValue* data =
        friends->resultDictionary->find("invitable_friends")->find("data");
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->items.size(), 2u) << "the query's limit holds";
    EXPECT_EQ(data->items[1].find("name")->text, "Ben");
    EXPECT_FALSE(data->items[1].find("picture")->find("data")->find("url")->text.empty());

    // A query that is not supported, or a limit that is not a number, must still be answered, with
    // an error text, so a caller is not left waiting.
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
    // A share answers without any tap, unlike the invitations below, which wait for a button on
    // their sheet.
    frames(2);
    ASSERT_TRUE(shared.has_value());
    EXPECT_FALSE(shared->cancelled);
    EXPECT_EQ(shared->error, "");
    EXPECT_EQ(urls->opened, (std::vector<std::string>{"https://strokewise.example/play"}));

    // A list rather than a single result, so that both the order and the number of answers are
    // checked: the sent request first, then the cancelled one.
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
    // The quotes are part of the search, so it matches the recipient as a whole JSON string and
    // not just a letter a somewhere in the text.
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
    // All three are reported before a frame runs. The 30 must not replace the 50, and the 80 must
    // win; the later 60 leaves it at 80. The null callback means that nobody waits for the answer.
    for (std::int64_t total : {50, 30, 80}) {
        services->reportScore("com.strokewise.game", total, nullptr);
    }
    frames(2);
    EXPECT_EQ(runtime.prefs().getString(key), "80");
    services->reportScore("com.strokewise.game", 60, nullptr);
    frames(2);
    EXPECT_EQ(runtime.prefs().getString(key), "80");
    // 240 frames, four seconds of game time.
    frames(60 * 4);
    EXPECT_EQ(runtime.find("GameServicesNote"), nullptr) << "the note goes after a while";
}

}  // namespace

namespace {

// An unknown permission becomes "other details of your account" and goes last: user_photos is
// asked for second below, yet the email address is named before it. An empty list gets a sentence
// of its own.
TEST(SignInWords, PermissionsAreSaidInPlainWordsNeverAsIds) {
    const struct {
        std::vector<std::string> permissions;
        const char* words;
    } cases[] = {
        {{"public_profile"}, "Strokewise may see your name and profile picture."},
        {{"email", "user_friends"},
         "Strokewise may see your email address and which of your friends play."},
        {{"public_profile", "user_photos", "email"},
         "Strokewise may see your name and profile picture, your email address and other details "
         "of your account."},
        {{}, "Strokewise reads nothing from your account."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sw::platform::readPermissionsInWords(c.permissions), c.words);
    }
}

// Edges in canvas coordinates with y up, so bottom is the smaller value.
struct Rect {
    float left, bottom, right, top;
};
// Takes position as the centre. An object at (100, 50) of size 150 by 76 gives left 25, bottom 12,
// right 175 and top 88.
Rect rectOf(const sw::GameObject& object) {
    const sw::Vec3 at = object.position();
    const sw::Vec2 size = object.size();
    return {at.x - size.x / 2, at.y - size.y / 2, at.x + size.x / 2, at.y + size.y / 2};
}
// Strict comparisons, so rectangles that merely touch do not overlap: one ending at 88 and another
// starting at 88 are apart.
bool overlap(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// The note sits at the foot, unless something it must keep clear of is there: a control, a
// title, a clock. Then it goes to the nearest band where it covers none of them.
TEST(StandInNote, TheSignInNoteCoversNoControlNoTitleAndNoClock) {
    // y is the item's centre measured from the middle of the canvas, so negative values are in the
    // lower half.
    struct Item {
        float y, height;
        bool control;  // else a title (marked KeepClear)
    };
    struct Case {
        const char* what;
        std::vector<Item> items;
        // Whether the note is expected in the lower half of the canvas; if not, it has to be in
        // the upper half.
        bool noteAtFoot;
    } const cases[] = {
        {"nothing", {}, true},
        {"a button at the foot", {{-564, 76, true}}, false},
        {"a button in the middle", {{0, 76, true}}, true},
        {"buttons at the foot, a title and a clock at the top",
         {{-564, 76, true}, {575, 64, false}, {575, 64, true}},
         false},
        {"the puzzle screen: the row, the title row and dots down the board",
         {{-564, 76, true}, {575, 64, false}, {440, 60, true}, {0, 60, true}, {-440, 60, true}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new runtime for each case. The note shows once a day and the day is kept in the
        // runtime's prefs, so a shared runtime would show no note after the first case.
        sw::Runtime scene;
        scene.log().setEchoToStderr(false);
        sw::GameObject& canvas = scene.createObject("Canvas");
        canvas.addComponent<sw::Canvas>();
        // Centred at half its size, the canvas has its bottom left corner at zero. The bounds
        // checks on the note below rely on this.
        canvas.setLocalPosition(
            {sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
        canvas.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
        std::vector<sw::GameObject*> kept;
        for (const Item& item : c.items) {
            sw::GameObject& object = scene.createObject("item", &canvas);
            // Relative to the canvas centre: with width 150, x 87 makes the item span 12 to 162,
            // wholly to the right of the middle.
            object.setLocalPosition({87, item.y, 0});
            object.setSize({150, item.height});
            if (item.control) {
                object.addComponent<sw::Button>();
            } else {
                object.addComponent<sw::KeepClear>();
            }
            kept.push_back(&object);
        }
        // The items are already in the scene when the sign-in brings up the note, so it has them
        // to keep clear of.
        auto services = sw::platform::createLocalGameServices(scene);
        services->authenticate(nullptr);
        for (int i = 0; i < 3; ++i) {
            scene.runFrame(1.0 / 60);
        }
        const sw::GameObject* root = scene.find("GameServicesNote");
        ASSERT_NE(root, nullptr);
        const sw::GameObject* note = root->child("note");
        ASSERT_NE(note, nullptr);
        const Rect noteRect = rectOf(*note);
        EXPECT_GE(noteRect.bottom, 0);
        EXPECT_LE(noteRect.top, sw::Canvas::referenceHeight);
        for (const sw::GameObject* object : kept) {
            EXPECT_FALSE(overlap(noteRect, rectOf(*object)))
                << "note at " << note->position().y << " covers the item at "
                << object->position().y;
        }
        // Compares the note's centre with the middle of the canvas, so a case fails both when the
        // note moves up without need and when it stays down.
        EXPECT_EQ(note->position().y < sw::Canvas::referenceHeight / 2, c.noteAtFoot)
            << "note at " << note->position().y;
    }
}

TEST(StandInNote, TheGameServicesNoteShowsOnceADay) {
    sw::Runtime scene;
    scene.log().setEchoToStderr(false);
    // A fixed morning start makes the hours added below land on known sides of midnight.
    scene.time().startWallClockAt(*sw::parseLocalTime("2026-05-03T09:00:00"));
    // Makes new services for each sign-in, as a new start of the game would, while the scene and
    // its prefs stay. The day of the last note therefore has to be remembered outside the services
    // object.
    auto signIn = [&scene] {
        auto services = sw::platform::createLocalGameServices(scene);
        services->authenticate(nullptr);
        for (int i = 0; i < 3; ++i) {
            scene.runFrame(1.0 / 60);
        }
        // Read before the long wait. The 240 frames that follow let the note disappear, or the
        // next sign-in would find the old one and report it as new.
        const bool shown = scene.find("GameServicesNote") != nullptr;
        for (int i = 0; i < 60 * 4; ++i) {
            scene.runFrame(1.0 / 60);
        }
        // Signing in has to succeed on the quiet starts too; only the note is held back.
        EXPECT_TRUE(services->isAuthenticated());
        return shown;
    };
    EXPECT_TRUE(signIn()) << "the day's first sign-in";
    EXPECT_FALSE(signIn()) << "a second start the same day";
    scene.time().moveWallClock(14 * 3600);  // 23:00 and a bit
    EXPECT_FALSE(signIn());
    scene.time().moveWallClock(3600);  // past midnight
    EXPECT_TRUE(signIn()) << "a new day";
    // The stored day has moved on with the clock, so it is the day of the latest note and not of
    // the first.
    EXPECT_EQ(scene.prefs().getString("DesktopGameServices::noteDay", ""), "2026-05-04");
}

}  // namespace
