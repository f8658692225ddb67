/*
 * Builds the hint pieces of the puzzle screen: the step badge on the dot template, the hint
 * button's count badge, the countdown line and the sliding panel. buildTipPanelPieces runs the
 * four builders and then fills in PuzzleHooks, through which the puzzle reaches the panel. Button
 * listeners go the other way, climbing from the pressed button to the component that handles it.
 * Both kinds of call look up their target when they run, so object names and parent links must
 * stay as they are built here.
 */
#include "engine/render.h"
#include "engine/runtime.h"
#include "hints/btn_tip_controller.h"
#include "hints/tip_badge.h"
#include "hints/tip_panel.h"
#include "hints/tip_video_pannel.h"
#include "puzzle/puzzle_hooks.h"
#include "scenes/hints_objects.h"
#include "scenes/style.h"

namespace {

constexpr sw::Color kBadgeInk{0.07f, 0.09f, 0.20f, 1};
constexpr sw::Color kBadgeEdge{0.07f, 0.09f, 0.20f, 0.55f};
constexpr sw::Color kCountdownInk{1.0f, 0.86f, 0.45f, 1};

// Null when the object is absent or carries no TipPanel, so each hook tests the result before
// using it.
TipPanel* tipPanelOf(sw::Runtime& runtime) {
    sw::GameObject* panel = runtime.find("TipPanel");
    return panel != nullptr ? panel->getComponent<TipPanel>() : nullptr;
}

// The dot template's "lb_tip" becomes a small yellow badge that sets itself beside its dot.
void styleStepBadges(sw::Runtime& runtime) {
    // Every lookup passes a null on, so one test at the end covers a missing template, child or
    // label and leaves the template as it was.
    sw::GameObject* node = runtime.find("nodeOri");
    sw::GameObject* tip = node != nullptr ? node->child("lb_tip") : nullptr;
    sw::Text* label = tip != nullptr ? tip->getComponent<sw::Text>() : nullptr;
    if (label == nullptr) {
        return;
    }
    label->fontSize = 24;
    label->weight = sw::Text::Weight::Bold;
    label->color = kBadgeInk;
    sw::Image& badge = tip->addComponent<sw::Image>();
    badge.shape = sw::Shape::RoundedRect;
    badge.cornerRadius = 17;
    badge.color = style::kStar;
    badge.outlineWidth = 2;
    badge.outlineColor = kBadgeEdge;
    badge.raycastTarget = false;
    tip->addComponent<TipBadge>();
    // The size is worked out from the font size, so this has to follow the change to 24 above; "1"
    // stands in as the sample text.
    tip->setSize(TipBadge::sizeFor("1", label->fontSize));
}

// The hint button: the count of hints in a badge on its corner, "+" there when none is left.
void decorateHintButton(sw::Runtime& runtime, sw::GameObject& canvas) {
    sw::GameObject* button = canvas.child("btnTip");
    if (button == nullptr) {
        return;
    }
    // Positions count from the button's centre. On a 100 x 100 button the badge's centre lands at
    // (36, 42), so the 40-wide circle reaches 6 past the right edge and 12 past the top.
    const sw::Vec2 size = button->size();
    sw::Image& badge =
        style::makeShape(runtime, "hintsBadge", *button, {size.x / 2 - 14, size.y / 2 - 8},
                         {40, 40}, sw::Shape::Circle, style::kStar);
    badge.outlineWidth = 2;
    badge.outlineColor = kBadgeEdge;
    BtnTipController& controller = button->addComponent<BtnTipController>();
    // Both labels lie on the same badge and are handed to the controller. The count starts empty,
    // while the "+" has its text from the start.
    controller.hintsText = &style::makeLabel(runtime, "hintsText", badge.gameObject(), {0, 0},
                                             {40, 40}, "", 24, sw::Text::Weight::Bold, kBadgeInk);
    controller.plusText = &style::makeLabel(runtime, "plusText", badge.gameObject(), {0, 1},
                                            {40, 40}, "+", 30, sw::Text::Weight::Bold, kBadgeInk);
}

// The free-hint countdown, on the message line under the title row, where a player looks and
// no thumb covers it (the broken-stroke line and the first level's instruction take the line
// first); in the badges' yellow, the colour of the hint button's count.
void makeCountdownLabel(sw::Runtime& runtime, sw::GameObject& canvas) {
    sw::Text& countdown = style::makeLabel(runtime, "lb_notip", canvas, {0, 500}, {640, 48}, "", 32,
                                           sw::Text::Weight::SemiBold, kCountdownInk);
    countdown.gameObject().addComponent<sw::Anchor>(sw::Anchor::Edge::Top);
}

// Hints for a video: the button is pressable while a video is ready; the badge says how many.
void makeVideoHints(sw::Runtime& runtime, sw::GameObject& panel, sw::Vec2 at) {
    sw::GameObject& row = style::makeObject(runtime, "TipVideoPannel", panel, at, {400, 80});
    TipVideoPannel& video = row.addComponent<TipVideoPannel>();
    sw::Button& button = style::makeButton(runtime, "btnWatchVideo", row, {0, 0}, {400, 80},
                                           "Watch a video", style::kButton, 30);
    // The handler is found by climbing from the button, so the button has to stay under the row
    // that holds TipVideoPannel.
    button.addListener([](sw::GameObject& self) {
        if (TipVideoPannel* pannel = self.getComponentInParent<TipVideoPannel>()) {
            pannel->OnWatchVideoButtonClick();
        }
    });
    video.videoButton = &button;
    // The button reaches 200 to the right and 40 up from its centre, so this badge ends level with
    // the right edge and stands 12 above the top.
    sw::Image& badge = style::makeShape(runtime, "rewardBadge", button.gameObject(), {178, 30},
                                        {44, 44}, sw::Shape::Circle, style::kStar);
    badge.outlineWidth = 2;
    badge.outlineColor = kBadgeEdge;
    video.videoRewardAmountText =
        &style::makeLabel(runtime, "videoRewardAmountText", badge.gameObject(), {0, 0}, {44, 44},
                          "", 24, sw::Text::Weight::Bold, kBadgeInk);
}

// The panel that slides in from above: use a hint, earn some with a video, or not now.
void makeSlidingPanel(sw::Runtime& runtime, sw::GameObject& canvas) {
    const sw::Vec2 size{600, 540};
    sw::GameObject& panel = style::makeObject(runtime, "TipPanel", canvas, {0, 0}, size);
    // This replaces the {0, 0} given above: centred across the screen and at the hidden height, so
    // the panel starts out of view.
    panel.setPosition({sw::Canvas::referenceWidth / 2, TipPanel::hiddenHeight, 0});
    panel.addComponent<TipPanel>();
    panel.addComponent<sw::MovingLayer>();  // slides as one picture
    sw::Image& card = style::makeShape(runtime, "card", panel, {0, 0}, size, sw::Shape::RoundedRect,
                                       style::kPanel);
    card.cornerRadius = 36;
    card.outlineWidth = 2;
    card.outlineColor = {1, 1, 1, 0.10f};
    // makeShape gives an image that ignores taps. The card has to catch them, or a tap between the
    // buttons would go to whatever lies behind the panel.
    card.raycastTarget = true;
    style::makeLabel(runtime, "lb_title", panel, {0, 200}, {520, 60}, "Use a hint?", 44,
                     sw::Text::Weight::Bold);
    style::makeLabel(runtime, "lb_text", panel, {0, 140}, {520, 40},
                     "The next 3 steps get their numbers", 26, sw::Text::Weight::Regular,
                     style::kInkSoft);
    style::makeButton(runtime, "btnYes", panel, {0, 50}, {400, 88}, "Show the steps",
                      style::kButtonStrong, 34)
        .addListener([](sw::GameObject& self) {
            if (TipPanel* tips = self.getComponentInParent<TipPanel>()) {
                tips->yesHandler();
            }
        });
    // The three buttons are stacked by centre: 6 to 94 for "Show the steps", -100 to -20 for the
    // video and -215 to -135 for "Not now", inside a card that ends at -270.
    makeVideoHints(runtime, panel, {0, -60});
    style::makeButton(runtime, "btnNo", panel, {0, -175}, {400, 80}, "Not now", style::kButton, 30)
        .addListener([](sw::GameObject& self) {
            if (TipPanel* tips = self.getComponentInParent<TipPanel>()) {
                tips->noHandler();
            }
        });
}

}  // namespace

void buildTipPanelPieces(sw::Runtime& runtime, sw::GameObject& canvas) {
    styleStepBadges(runtime);
    decorateHintButton(runtime, canvas);
    makeCountdownLabel(runtime, canvas);
    makeSlidingPanel(runtime, canvas);

    // The hooks sit in a singleton of the runtime and hold no pointer to the panel. Two of them
    // find it by name at each call and do nothing when it isn't there; the reset is a static call
    // and needs no panel. Building the screen again simply overwrites all three.
    PuzzleHooks& hooks = runtime.singleton<PuzzleHooks>();
    hooks.resetTipPanel = [] { TipPanel::Reset(); };
    hooks.boardBuilt = [&runtime] {
        if (TipPanel* tips = tipPanelOf(runtime)) {
            tips->restoreReveal();
        }
    };
    hooks.tipButtonPressed = [&runtime] {
        if (TipPanel* tips = tipPanelOf(runtime)) {
            tips->showTipPanel();
        }
    };
}
