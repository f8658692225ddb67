// The hint button's count, its plus label, and its dimmed labels.
#include "hints/btn_tip_controller.h"
#include "scenes/style.h"
#include "tests/hints/hints_fixture.h"

namespace {

using hints_testing::HintsFixture;
using puzzle_testing::chain;
using puzzle_testing::sameColour;

class HintButton : public HintsFixture {
  protected:
    // Both lookups are dereferenced unchecked, so the name must be that of a text label below
    // btnTip.
    sw::Text& label(const std::string& name) {
        return *find("btnTip")->findDescendant(name)->getComponent<sw::Text>();
    }
    // Asks about the whole hierarchy, so a label under a hidden parent counts as hidden too.
    bool shown(const std::string& name) {
        return find("btnTip")->findDescendant(name)->activeInHierarchy();
    }
};

TEST_F(HintButton, ShowsTheCountThePlusAtZeroAndTheCountAgainAfterAReward) {
    saveHints(3);
    play(0, {{0, chain(20)}});
    EXPECT_EQ(label("hintsText").text, "3");
    EXPECT_TRUE(shown("hintsText"));
    EXPECT_FALSE(shown("plusText"));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(tap("btnTip"));
    }
    EXPECT_FALSE(shown("hintsText"));
    EXPECT_TRUE(shown("plusText"));
    // The count is written straight into the shared data without telling the button, which has to
    // pick it up by itself in the next frame.
    data().tipRemain = 2;  // a rewarded video
    frames(1);
    EXPECT_EQ(label("hintsText").text, "2");
    EXPECT_TRUE(shown("hintsText"));
    EXPECT_FALSE(shown("plusText"));
}

TEST_F(HintButton, BothLabelsDropToAlphaPointFourWhenTheWinPanelOpens) {
    saveHints(3);
    play(0, {{0, chain(2)}});
    // Colours are kept from before the win, so the checks can show that only the alpha changes.
    const sw::Color count = label("hintsText").color;
    const sw::Color plus = label("plusText").color;
    tapPath({1, 2, 3});
    ASSERT_TRUE(data().isWin);
    EXPECT_FALSE(interactable("btnTip"));
    EXPECT_TRUE(sameColour(label("hintsText").color, {count.r, count.g, count.b, 0.4f}));
    EXPECT_TRUE(sameColour(label("plusText").color, {plus.r, plus.g, plus.b, 0.4f}));
}

TEST(HintButtonAlone, TheDimmedAlphaIsPointFourWhateverTheLabelsHad) {
    sw::Runtime runtime;
    // GameData is one shared instance that may carry a count from an earlier test, so it is set
    // before the controller's first frame.
    GameData::getInstance().tipRemain = 0;
    sw::GameObject& canvas = style::makeCanvas(runtime);
    sw::Button& button = style::makeButton(runtime, "btnTip", canvas, {0, 0}, {150, 84}, "Hint");
    BtnTipController& controller = button.gameObject().addComponent<BtnTipController>();
    // The alphas 0.7 and 0.25 lie on either side of 0.4. Scaling would give 0.28 and 0.1, and a
    // mere upper limit would leave 0.25 alone, so only setting the alpha outright passes.
    controller.hintsText = &style::makeLabel(runtime, "hints", canvas, {0, 0}, {40, 40}, "", 24,
                                             sw::Text::Weight::Bold, {0.2f, 0.4f, 0.6f, 0.7f});
    controller.plusText = &style::makeLabel(runtime, "plus", canvas, {0, 0}, {40, 40}, "+", 24,
                                            sw::Text::Weight::Bold, {0.9f, 0.8f, 0.1f, 0.25f});
    runtime.runFrame(1.0 / 60);
    EXPECT_TRUE(sameColour(controller.hintsText->color, {0.2f, 0.4f, 0.6f, 0.7f}));
    EXPECT_EQ(controller.hintsText->text, "0");
    // At zero the text is still kept up to date as "0", but its object is switched off.
    EXPECT_FALSE(controller.hintsText->gameObject().activeSelf());
    button.interactable = false;
    runtime.runFrame(1.0 / 60);
    EXPECT_TRUE(sameColour(controller.hintsText->color, {0.2f, 0.4f, 0.6f, 0.4f}));
    EXPECT_TRUE(sameColour(controller.plusText->color, {0.9f, 0.8f, 0.1f, 0.4f}));
    // Enabling the button brings back 0.25, so the controller has to remember each label's own
    // alpha from before it was dimmed.
    button.interactable = true;
    runtime.runFrame(1.0 / 60);
    EXPECT_TRUE(sameColour(controller.plusText->color, {0.9f, 0.8f, 0.1f, 0.25f}));
}

}  // namespace
