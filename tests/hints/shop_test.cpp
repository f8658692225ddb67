// Hints for rewarded videos: the shop popup, the video panel, and the settings behind them.
#include <string>

#include "ads/advertisement_manager.h"
#include "hints/shop_popup.h"
#include "hints/tarnel_game_settings.h"
#include "hints/tip_video_pannel.h"
#include "scenes/settings_members.h"
#include "tests/ads/fake_ad_network.h"
#include "tests/hints/hints_fixture.h"

namespace {

using ads_test::FakeAdapter;
using hints_testing::HintsFixture;
using puzzle_testing::chain;

// The puzzle screen out of hints, with an ad front whose one adapter the test answers.
class VideoHints : public HintsFixture {
  protected:
    // The ad manager and the saved hint state go in before play() because the screen reads saved
    // hints as it opens. The countdown start lies ten seconds back, so each test begins at zero
    // hints with a countdown already under way.
    void SetUp() override {
        sw::GameObject& ads = runtime().createObject("AdvertisementManager");
        manager = &ads.addComponent<AdvertisementManager>();
        manager->enableRewardedVideo = true;
        manager->RegisterAdManager(&adapter);
        saveHints(0, startedAgo(10));
        play(0, {{0, chain(12)}});
    }
    // The adapter is a member of this class and so is destroyed before the base fixtures. The
    // manager's list is emptied first so that it holds no pointer to a dead adapter.
    void TearDown() override { manager->_adManagers.clear(); }

    sw::GameObject* popup() { return find("ShopPopup(Clone)"); }
    void openShop() {
        ASSERT_TRUE(tap("btnTip"));
        ASSERT_NE(popup(), nullptr);
    }
    // Answers the most recent video request. The callback is copied and popped before it runs, so
    // a callback that asks for another video finds the list consistent. A failed ASSERT leaves
    // only this helper, not the calling test.
    void finishVideo(AdResult result = AdResult::Finished) {
        ASSERT_FALSE(adapter.rewarded.empty());
        RewardedAdCallback callback = adapter.rewarded.back();
        adapter.rewarded.pop_back();
        callback(result);
    }

    FakeAdapter adapter;
    AdvertisementManager* manager = nullptr;
};

TEST_F(VideoHints, TheHintButtonAtZeroOpensOnePopupOnTheCanvas) {
    openShop();
    EXPECT_EQ(popup()->parent(), find("Canvas"));
    EXPECT_EQ(data().tipRemain, 0);
    // A second request made straight to the panel, without the button, must find the open popup
    // and add no other.
    tipPanel().showTipPanel();
    frames(1);
    EXPECT_EQ(runtime().findAll("ShopPopup(Clone)").size(), 1u);
    // The popup covers the board and says when the free hint comes.
    ASSERT_TRUE(tap("node_1"));
    EXPECT_EQ(PyloNode::currentNode().get(), nullptr) << "a tap reached the board under the popup";
    ticks(1);
    sw::GameObject* freeTip = popup()->findDescendant("lb_freeTip");
    ASSERT_TRUE(freeTip->activeInHierarchy());
    EXPECT_EQ(freeTip->getComponent<sw::Text>()->text, *countdown());
}

// The first time the hints run out the popup also says what a hint does; later popups do not.
TEST_F(VideoHints, TheFirstPopupSaysWhatAHintDoesOnce) {
    openShop();
    sw::GameObject* lesson = popup()->findDescendant("lb_lesson");
    ASSERT_NE(lesson, nullptr);
    EXPECT_TRUE(lesson->activeInHierarchy());
    EXPECT_EQ(lesson->getComponent<sw::Text>()->text, "A hint shows your next steps on the board");
    // The flag is already saved while the first popup is still open, so the lesson does not depend
    // on how that popup is closed.
    EXPECT_EQ(prefs().getInt(ShopPopup::lessonKey, 0), 1);
    const float offerWithLesson = popup()->findDescendant("lb_offer")->localPosition().y;
    ASSERT_TRUE(tap("btnClose"));
    // Longer than the one game second that the popup stays after its close button is pressed.
    seconds(1.2);
    ASSERT_EQ(popup(), nullptr);
    openShop();
    EXPECT_FALSE(popup()->findDescendant("lb_lesson")->activeInHierarchy());
    EXPECT_GT(popup()->findDescendant("lb_offer")->localPosition().y, offerWithLesson)
        << "the offer has its own place back";
}

TEST_F(VideoHints, AFinishedVideoGivesTheRewardAndSavesItAndThePopupStaysOpen) {
    openShop();
    ASSERT_TRUE(tap("btnVideo"));
    EXPECT_FLOAT_EQ(runtime().time().timeScale(), 0) << "game time runs under the video";
    finishVideo();
    EXPECT_EQ(data().tipRemain, 3);
    EXPECT_EQ(prefs().getInt("tipRemain", -1), 3);
    EXPECT_NE(popup(), nullptr);
    // The popup serves a second video without being reopened, and the rewards add up: 0 + 3 + 3 =
    // 6.
    ASSERT_TRUE(tap("btnVideo"));
    finishVideo();
    EXPECT_EQ(data().tipRemain, 6);
    EXPECT_EQ(prefs().getInt("tipRemain", -1), 6);
    EXPECT_NE(popup(), nullptr);
    EXPECT_FALSE(logged("Add reward")) << "the popup's reward writes no line";
}

TEST_F(VideoHints, AVideoThatDoesNotFinishGivesNothing) {
    for (AdResult result : {AdResult::Skipped, AdResult::Failed, AdResult::NotReady}) {
        openShop();
        ASSERT_TRUE(tap("btnVideo"));
        finishVideo(result);
        EXPECT_EQ(data().tipRemain, 0);
        // The default of -1 keeps an absent key from passing for a saved 0.
        EXPECT_EQ(prefs().getInt("tipRemain", -1), 0);
    }
}

TEST_F(VideoHints, ARewardArrivingAfterThePopupIsGoneStillCounts) {
    openShop();
    ASSERT_TRUE(tap("btnVideo"));
    // Both the popup and the puzzle screen are gone before the callback runs, so the reward must
    // reach the hint count and the saved value without either of them.
    runtime().destroyNow(*popup());
    runtime().loadSceneNow("LevelMenu");
    finishVideo();
    EXPECT_EQ(data().tipRemain, 3);
    EXPECT_EQ(prefs().getInt("tipRemain", -1), 3);
}

TEST_F(VideoHints, CloseFiresTheTriggerAtOnceAndRemovesThePopupOneGameSecondLater) {
    openShop();
    // This reference is good only while the popup exists, so its last use comes before the
    // removal.
    const sw::Animator& animator = *popup()->getComponent<sw::Animator>();
    ASSERT_TRUE(tap("btnClose"));
    EXPECT_EQ(animator.firedTriggers(), std::vector<std::string>{"Close"});
    seconds(0.5);
    ASSERT_NE(popup(), nullptr);
    // A second press fires the trigger again; the popup still goes once, on time.
    popup()->getComponent<ShopPopup>()->OnCloseButtonClick();
    EXPECT_EQ(animator.firedTriggers().size(), 2u);
    seconds(0.45);
    ASSERT_NE(popup(), nullptr);
    seconds(0.1);
    EXPECT_EQ(popup(), nullptr);
    // The controls behind it answer again.
    ASSERT_TRUE(tap("node_1"));
    EXPECT_NE(PyloNode::currentNode().get(), nullptr);
}

TEST_F(VideoHints, EscapeClosesThePopupAndNotTheScreen) {
    seconds(1.2);  // the screen's own fade from black is over, so it would take a key to leave
    openShop();
    frames(1);
    runtime().pushKey("escape");
    frames(1);
    // Escape fires a single trigger, as one press of the close button does.
    EXPECT_EQ(popup()->getComponent<sw::Animator>()->firedTriggers().size(), 1u);
    seconds(1.1);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(runtime().sceneName(), "Game");
    EXPECT_EQ(find("mask"), nullptr) << "the screen began to leave";
}

// Closing while the video runs starts a delay counted in game time, which stands at zero scale.
// Five real seconds therefore use up none of it. After the video ends the popup is still there at
// 0.9 and gone at 1.1, and the reward counts although the popup was closing.
TEST_F(VideoHints, ThePopupWaitsWhileAnAdHoldsGameTime) {
    openShop();
    ASSERT_TRUE(tap("btnVideo"));
    popup()->getComponent<ShopPopup>()->OnCloseButtonClick();
    seconds(5);
    ASSERT_NE(popup(), nullptr) << "removed while game time stood still";
    finishVideo();
    seconds(0.9);
    ASSERT_NE(popup(), nullptr);
    seconds(0.2);
    EXPECT_EQ(popup(), nullptr);
    EXPECT_EQ(data().tipRemain, 3);
}

// Readiness is changed on the adapter alone, and the button follows within one frame without any
// event from the test. Unlike the popup's reward, the one given here writes a log line.
TEST_F(VideoHints, ThePanelsButtonFollowsReadinessAndItsRewardIsLogged) {
    sw::GameObject* row = find("TipVideoPannel");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findDescendant("videoRewardAmountText")->getComponent<sw::Text>()->text, "3");
    sw::Button& button = *row->findDescendant("btnWatchVideo")->getComponent<sw::Button>();
    EXPECT_TRUE(button.interactable);
    adapter.rewardedReady = false;
    frames(1);
    EXPECT_FALSE(button.interactable);
    adapter.rewardedReady = true;
    frames(1);
    EXPECT_TRUE(button.interactable);
    row->getComponent<TipVideoPannel>()->OnWatchVideoButtonClick();
    finishVideo();
    EXPECT_TRUE(logged("Add reward"));
    EXPECT_EQ(data().tipRemain, 3);
    EXPECT_EQ(prefs().getInt("tipRemain", -1), 3);
}

// With the feature off the button still looks usable, but a click sends the adapter no request.
// The time scale must stay at 1, since no callback would come to start game time again.
TEST_F(VideoHints, WithRewardedVideosSwitchedOffThePanelsButtonGivesNothing) {
    manager->enableRewardedVideo = false;
    frames(1);
    sw::GameObject* row = find("TipVideoPannel");
    EXPECT_TRUE(row->findDescendant("btnWatchVideo")->getComponent<sw::Button>()->interactable);
    row->getComponent<TipVideoPannel>()->OnWatchVideoButtonClick();
    EXPECT_TRUE(adapter.rewarded.empty());
    EXPECT_EQ(data().tipRemain, 0);
    EXPECT_FLOAT_EQ(runtime().time().timeScale(), 1);
}

// The first object becomes the instance and is kept across scenes. Adding the component to a
// second object marks that object for destruction and leaves the instance pointing at the first.
TEST(HintSettings, TheFirstSettingsObjectStaysForTheRunAndALaterCopyGoes) {
    sw::Runtime runtime;
    sw::GameObject& first = runtime.createObject("TarnelGameSettings");
    TarnelGameSettings& settings = first.addComponent<TarnelGameSettings>();
    EXPECT_EQ(TarnelGameSettings::Instance(), &settings);
    EXPECT_TRUE(first.persistent());
    sw::GameObject& second = runtime.createObject("TarnelGameSettings");
    second.addComponent<TarnelGameSettings>();
    EXPECT_TRUE(second.pendingDestroy());
    EXPECT_EQ(TarnelGameSettings::Instance(), &settings);
}

// Built on HintsFixture because VideoHints opens the screen in SetUp, which would be too early
// here: the settings have to be merged before play().
TEST_F(HintsFixture, TheRewardAmountComesFromTheSettings) {
    ASSERT_FALSE(runtime()
                     .settings()
                     .mergeText(R"({"TarnelGameSettings": {"videoRewardAmount": 5}})", "test.json")
                     .has_value());
    play(0, {{0, chain(6)}});
    ASSERT_NE(TarnelGameSettings::Instance(), nullptr);
    EXPECT_EQ(TarnelGameSettings::Instance()->VideoRewardAmount(), 5);
    frames(1);
    EXPECT_EQ(find("videoRewardAmountText")->getComponent<sw::Text>()->text, "5");
}

// The merge accepts the text because it is valid JSON. The wrong type shows only when the values
// are checked against the declared members, and the fault names the setting by its dotted path.
TEST(HintSettingsFile, AnAmountThatIsNoIntegerIsAStartUpError) {
    sw::Settings settings;
    ASSERT_FALSE(
        settings.mergeText(R"({"TarnelGameSettings": {"videoRewardAmount": "three"}})", "s.json"));
    const std::vector<std::string> faults = settings.checkMembers(gameSettingMembers());
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("TarnelGameSettings.videoRewardAmount"), std::string::npos);
}

}  // namespace
