#include <cstdint>

#include "engine/render.h"
#include "engine/runtime.h"
#include "puzzle/failure_cue.h"
#include "puzzle/main_script.h"
#include "puzzle/puzzle_hooks.h"
#include "puzzle/pylo_link.h"
#include "puzzle/pylo_node.h"
#include "puzzle/win_panel.h"
#include "scenes/hints_objects.h"
#include "scenes/lessons_objects.h"
#include "scenes/ranks_objects.h"
#include "scenes/scenes.h"
#include "scenes/style.h"

// The puzzle screen: the board templates under "gamePanel", the level label and clock at the top,
// the four controls at the bottom, and the win panel waiting above the screen.
namespace {

constexpr sw::Color kShadow{0.02f, 0.03f, 0.10f, 0.45f};
constexpr sw::Color kDotEdge{0.05f, 0.07f, 0.18f, 0.22f};
constexpr sw::Color kTipInk{0.07f, 0.09f, 0.20f, 1};
constexpr sw::Color kBackdrop{0.02f, 0.03f, 0.09f, 0.62f};
constexpr sw::Color kCard{0.12f, 0.15f, 0.30f, 1};
// An unlit star on the card: plainly there (over 3:1 against the card), plainly not gold.
constexpr sw::Color kStarUnlit{0.42f, 0.47f, 0.66f, 1};
constexpr float kDotSize = 60;
// The board's area on the 1280-unit canvas, as `MainScript` reads it (its rectangle less 80 across
// and 360 up): dot centres keep 60 units from the screen's sides, so a dot's edge stays 27 units
// (15 CSS px on a 390-px phone) clear of them; 170 units over the foot, so a dot's touch area ends
// above the row of controls; 215 under the top, so no dot reaches the title row or the message
// line under it. On a taller canvas the area takes the extra height.
constexpr sw::Vec2 kBoardArea{600 + 80, 1280 - 215 - 170 + 360};
constexpr float kBoardMiddle = (170.0f - 215.0f) / 2;  // from the canvas's middle
// The message line under the title row: the broken stroke, the first level's instruction and the
// free-hint countdown take turns there, where the eyes are and the thumb is not.
constexpr float kMessageLine = 500;

sw::GameObject& anchored(sw::GameObject& object, sw::Anchor::Edge edge) {
    object.addComponent<sw::Anchor>(edge);
    return object;
}

MainScript* mainScriptOf(sw::GameObject& control) {
    sw::GameObject* panel = control.runtime().find("gamePanel");
    return panel != nullptr ? panel->getComponent<MainScript>() : nullptr;
}

// The node template: a soft shadow, the dot (the tap target, with PyloNode), and the hint label.
void makeNodeTemplate(sw::Runtime& runtime, sw::GameObject& board) {
    sw::GameObject& node =
        style::makeObject(runtime, "nodeOri", board, {0, 0}, {kDotSize, kDotSize});
    style::makeShape(runtime, "shadow", node, {0, -3}, {kDotSize + 6, kDotSize + 6},
                     sw::Shape::Circle, kShadow);
    sw::GameObject& dot = style::makeObject(runtime, "dot", node, {0, 0}, {kDotSize, kDotSize});
    sw::Image& image = dot.addComponent<sw::Image>();
    image.shape = sw::Shape::Circle;
    image.color = {1, 1, 1, 1};
    image.outlineWidth = 3;
    image.outlineColor = kDotEdge;
    image.hitPadding = 18;  // small dots, big fingers
    dot.addComponent<PyloNode>();
    dot.addComponent<sw::Button>().addListener([](sw::GameObject& self) {
        if (PyloNode* pyloNode = self.getComponent<PyloNode>()) {
            pyloNode->OnClick();
        }
    });
    sw::Text& tip = style::makeLabel(runtime, "lb_tip", node, {0, 0}, {kDotSize, kDotSize}, "", 30,
                                     sw::Text::Weight::Bold, kTipInk);
    tip.gameObject().setActive(false);
}

// The link template: the bar "mc", stretched and turned per link; it never takes a tap.
void makeLinkTemplate(sw::Runtime& runtime, sw::GameObject& board) {
    sw::GameObject& link = style::makeObject(runtime, "linkLine", board, {0, 0}, {100, 12});
    sw::GameObject& bar = style::makeObject(runtime, "mc", link, {0, 0}, {100, 12});
    sw::Image& image = bar.addComponent<sw::Image>();
    image.shape = sw::Shape::Bar;
    image.color = {1, 1, 1, 1};
    image.raycastTarget = false;
    bar.addComponent<PyloLink>();
}

// The picture "star<count>": three stars, `count` of them lit. Hidden until its image is enabled.
void makeStarPicture(sw::Runtime& runtime, sw::GameObject& panel, int count) {
    sw::Image& picture = style::makeShape(runtime, "star" + std::to_string(count), panel, {0, 150},
                                          {460, 170}, sw::Shape::Rect, {1, 1, 1, 0});
    picture.setEnabled(false);
    picture.gameObject().addComponent<StarPicture>();
    const sw::Vec2 places[] = {{-140, -12}, {0, 12}, {140, -12}};
    const float sizes[] = {104, 132, 104};
    const char* const names[] = {"s1", "s2", "s3"};
    for (int i = 0; i < 3; ++i) {
        style::makeStarIcon(runtime, names[i], picture.gameObject(), places[i], sizes[i],
                            i < count ? style::kStar : kStarUnlit);
    }
}

// A few small sparks around the stars, for the moment of the win.
void makeParticle(sw::Runtime& runtime, sw::GameObject& panel) {
    sw::GameObject& particle = style::makeObject(runtime, "particle", panel, {0, 150}, {600, 300});
    const struct {
        sw::Vec2 at;
        float size;
        sw::Color color;
    } sparks[] = {
        {{-250, 90}, 14, style::kStar},   {{-205, -80}, 10, style::kAccent},
        {{-75, 120}, 9, {1, 1, 1, 0.8f}}, {{80, 128}, 12, style::kAccent},
        {{215, 95}, 10, {1, 1, 1, 0.8f}}, {{255, -60}, 14, style::kStar},
    };
    int i = 0;
    for (const auto& spark : sparks) {
        style::makeShape(runtime, "spark" + std::to_string(i++), particle, spark.at,
                         {spark.size, spark.size}, sw::Shape::Circle, spark.color);
    }
}

void makeWinPanel(sw::Runtime& runtime, sw::GameObject& canvas) {
    // The dim stays put over the whole window and fades in and out as the card slides; it
    // catches taps so the board behind the panel cannot be played.
    sw::Image& dim = style::makeShape(runtime, "PanelWinDim", canvas, {0, 0},
                                      {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight},
                                      sw::Shape::Rect, kBackdrop);
    anchored(dim.gameObject(), sw::Anchor::Edge::Fill);
    dim.raycastTarget = true;
    dim.dimsWindow = true;
    dim.gameObject().setActive(false);
    // Waits above the screen: world y 2560, twice the screen height (the panel slides from
    // wherever it is, so a taller canvas needs no other place).
    sw::GameObject& panel =
        style::makeObject(runtime, "PanelWin", canvas,
                          {0, 2 * sw::Canvas::referenceHeight - sw::Canvas::referenceHeight / 2},
                          {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    panel.addComponent<WinPanel>().dim = &dim.gameObject();
    // The card slides as one picture, which a browser or a GPU moves by itself.
    panel.addComponent<sw::MovingLayer>();
    sw::Image& card =
        style::makeShape(runtime, "card", panel, {0, 0}, {600, 780}, sw::Shape::RoundedRect, kCard);
    card.cornerRadius = 40;
    card.outlineWidth = 2;
    card.outlineColor = {1, 1, 1, 0.10f};
    card.raycastTarget = true;
    makeParticle(runtime, panel);
    style::makeLabel(runtime, "lb_title", panel, {0, 310}, {540, 70}, WinPanel::headlineFor(3), 54,
                     sw::Text::Weight::Bold);
    for (int count = 0; count <= 3; ++count) {
        makeStarPicture(runtime, panel, count);
    }
    // This win's score and the level's best; the row under them is kept for one more line.
    style::makeLabel(runtime, "lb_score", panel, {0, -14}, {520, 50}, "", 36,
                     sw::Text::Weight::SemiBold);
    style::makeLabel(runtime, "lb_best", panel, {0, -60}, {520, 40}, "", 28,
                     sw::Text::Weight::Regular, style::kInkSoft);
    // The panel's own share is not offered (the main menu has one); the object stays, as the
    // panel's rules expect it.
    sw::Button& shareButton = style::makeButton(runtime, "Share_Button", panel, {210, 340},
                                                {120, 52}, "Share", style::kButton, 24);
    shareButton.addListener([](sw::GameObject& self) {
        if (auto& share = self.runtime().singleton<PuzzleHooks>().sharePressed) {
            share();
        }
    });
    shareButton.gameObject().setActive(false);
    style::makeButton(runtime, "btnContinue", panel, {0, -200}, {400, 96}, "Next level",
                      style::kButtonStrong, 36)
        .addListener([](sw::GameObject& self) {
            if (WinPanel* win = self.getComponentInParent<WinPanel>()) {
                win->OnContinueEventHandler();
            }
        });
    style::makeButton(runtime, "btnRetry", panel, {0, -308}, {400, 84}, "Play again",
                      style::kButton, 32)
        .addListener([](sw::GameObject& self) {
            if (WinPanel* win = self.getComponentInParent<WinPanel>()) {
                win->OnRetryEventHandler();
            }
        });
}

// The clock's warning, after each second: the seconds turn red for the last ten, and the pill
// too once time is up (the board stays, and a win then scores nothing), so running out never
// goes unnoticed.
void cueClock(sw::Runtime& runtime, std::int32_t left) {
    constexpr sw::Color kClockWarning{1.0f, 0.42f, 0.40f, 1};
    constexpr sw::Color kClockOut{0.62f, 0.18f, 0.20f, 1};
    sw::GameObject* clock = runtime.find("clock");
    sw::Image* pill = clock != nullptr ? clock->getComponent<sw::Image>() : nullptr;
    sw::GameObject* label = clock != nullptr ? clock->child("timeTxt") : nullptr;
    sw::Text* time = label != nullptr ? label->getComponent<sw::Text>() : nullptr;
    if (pill == nullptr || time == nullptr) {
        return;
    }
    time->color = left <= 10 && left > 0 ? kClockWarning : style::kInk;
    pill->color = left <= 0 ? kClockOut : style::kButton;
}

// The clock: a small dial beside the seconds left.
void makeClock(sw::Runtime& runtime, sw::GameObject& canvas) {
    sw::Image& pill = style::makeShape(runtime, "clock", canvas, {262, 575}, {156, 64},
                                       sw::Shape::RoundedRect, style::kButton);
    anchored(pill.gameObject(), sw::Anchor::Edge::Top);
    pill.cornerRadius = 30;
    pill.gameObject().addComponent<sw::KeepClear>();
    sw::Image& dial = style::makeShape(runtime, "dial", pill.gameObject(), {-46, 0}, {30, 30},
                                       sw::Shape::Circle, {1, 1, 1, 0});
    dial.outlineWidth = 3;
    dial.outlineColor = style::kInkSoft;
    style::makeShape(runtime, "hand", dial.gameObject(), {0, 4}, {3, 11}, sw::Shape::Bar,
                     style::kInkSoft);
    sw::Image& minute = style::makeShape(runtime, "hand2", dial.gameObject(), {3, 0}, {9, 3},
                                         sw::Shape::Bar, style::kInkSoft);
    minute.gameObject().setLocalRotation(0);
    sw::Text& time = style::makeLabel(runtime, "timeTxt", pill.gameObject(), {16, 0}, {90, 56},
                                      "120", 34, sw::Text::Weight::SemiBold);
    time.align = sw::TextAlign::Center;
}

// The line that tells a broken stroke, on the message line under the title row (where the first
// level's instruction stands), and the pulse of Retry.
void makeFailureCue(sw::Runtime& runtime, sw::GameObject& canvas, MainScript& main,
                    sw::GameObject& halo) {
    constexpr sw::Color kBrokenEdge{1.0f, 0.42f, 0.40f, 0.85f};
    sw::Image& pill = style::makeShape(runtime, "strokeBroken", canvas, {0, kMessageLine},
                                       {540, 58}, sw::Shape::RoundedRect, kCard);
    anchored(pill.gameObject(), sw::Anchor::Edge::Top);
    pill.cornerRadius = 29;
    pill.outlineWidth = 2;
    pill.outlineColor = kBrokenEdge;
    style::makeLabel(runtime, "Text", pill.gameObject(), {0, 0}, {520, 58},
                     "Stroke broken: tap Retry", 32, sw::Text::Weight::SemiBold);
    pill.gameObject().addComponent<sw::KeepClear>();
    pill.gameObject().setActive(false);
    FailureCue& cue = main.gameObject().addComponent<FailureCue>();
    cue.message = &pill.gameObject();
    cue.retry = canvas.child("btnRetryB");
    cue.halo = &halo;
    cue.instruction = canvas.child("lb_ins");
    cue.countdown = canvas.child("lb_notip");
}

}  // namespace

void buildGameScene(sw::Runtime& runtime) {
    sw::GameObject& canvas = style::makeCanvas(runtime);

    // The board in its own area between the title row and the controls: the panel is the canvas
    // whose rectangle the board is fitted to, and it grows with a taller screen.
    sw::GameObject& board =
        style::makeObject(runtime, "gamePanel", canvas, {0, kBoardMiddle}, kBoardArea);
    board.addComponent<sw::Canvas>();
    anchored(board, sw::Anchor::Edge::Fill);
    MainScript& main = board.addComponent<MainScript>();
    board.addComponent<PyloBoard>();  // which dot a finger means
    makeNodeTemplate(runtime, board);
    makeLinkTemplate(runtime, board);

    sw::Text& level = style::makeLabel(runtime, "lb_level", canvas, {-110, 575}, {420, 64}, "LEVEL",
                                       46, sw::Text::Weight::Bold);
    level.align = sw::TextAlign::Left;
    level.gameObject().addComponent<sw::KeepClear>();
    anchored(level.gameObject(), sw::Anchor::Edge::Top);
    makeClock(runtime, canvas);
    anchored(style::makeLabel(runtime, "lb_ins", canvas, {0, kMessageLine}, {680, 48},
                              "Draw the whole figure in one stroke", 30, sw::Text::Weight::Regular,
                              style::kInkSoft)
                 .gameObject(),
             sw::Anchor::Edge::Top);
    sw::Text& noBoard = style::makeLabel(runtime, "lb_noLevel", canvas, {0, 0}, {600, 120},
                                         "This level could not be loaded.", 32,
                                         sw::Text::Weight::SemiBold, style::kInkSoft);
    noBoard.gameObject().setActive(false);
    main.noBoardMessage = &noBoard.gameObject();
    placeBoardLessons(runtime, canvas);

    // The row of controls at the foot, where the thumb is.
    const float row = -564;
    const sw::Vec2 buttonSize{150, 76};
    auto navigation = [](sw::GameObject& self) {
        if (MainScript* screen = mainScriptOf(self)) {
            screen->buttonHandler(self);
        }
    };
    auto button = [&](const char* name, float x, const char* label,
                      sw::Color fill = style::kButton) -> sw::Button& {
        sw::Button& made =
            style::makeButton(runtime, name, canvas, {x, row}, buttonSize, label, fill);
        anchored(made.gameObject(), sw::Anchor::Edge::Bottom);
        return made;
    };
    button("btnMain", -261, "Home").addListener(navigation);
    button("btnMenu", -87, "Levels").addListener(navigation);
    button("btnTip", 87, "Hint").addListener([](sw::GameObject& self) {
        if (auto& tip = self.runtime().singleton<PuzzleHooks>().tipButtonPressed) {
            tip();
        }
    });
    // A soft glow behind Retry, shown only while it pulses after a broken stroke.
    sw::Image& halo = style::makeShape(
        runtime, "retryHalo", canvas, {261, row}, {buttonSize.x + 20, buttonSize.y + 20},
        sw::Shape::RoundedRect, {style::kAccent.r, style::kAccent.g, style::kAccent.b, 0});
    halo.cornerRadius = (buttonSize.y + 20) / 2;
    halo.gameObject().setActive(false);
    anchored(halo.gameObject(), sw::Anchor::Edge::Bottom);
    button("btnRetryB", 261, "Retry", style::kButtonStrong).addListener([](sw::GameObject& self) {
        if (MainScript* screen = mainScriptOf(self)) {
            screen->OnRetryClick();
        }
    });

    buildTipPanelPieces(runtime, canvas);
    makeFailureCue(runtime, canvas, main, halo.gameObject());

    runtime.singleton<PuzzleHooks>().clockTicked = [&runtime](std::int32_t left) {
        cueClock(runtime, left);
    };
    makeWinPanel(runtime, canvas);
    placeWinRank(runtime, *canvas.child("PanelWin"));
    main.mask = &style::makeFadeMask(runtime, canvas);
}
