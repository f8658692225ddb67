/*
 * Builds the ranks view of the level menu and the rank line of the win card as trees of objects,
 * before there is any rank to show. Rows, status lines and the sign-in button start blank or
 * inactive, and the RanksPanel on the view's root is handed the row colours. A press inside the
 * view climbs from the pressed control to that RanksPanel and calls one of its methods. The button
 * that opens the view stands outside it, so it holds a weak handle instead. Backdrop, card and
 * content are made in that order, each to be drawn over the one before.
 */
#include "scenes/ranks_objects.h"

#include <string>

#include "engine/runtime.h"
#include "engine/ui.h"
#include "online/ranks_panel.h"
#include "online/win_rank.h"
#include "scenes/style.h"

namespace {

constexpr sw::Color kBackdrop{0.02f, 0.03f, 0.09f, 0.72f};
constexpr sw::Color kRow{1, 1, 1, 0.06f};
constexpr sw::Color kOwnRow{0.15f, 0.82f, 0.67f, 0.30f};
// Three times the alpha of kRow, 0.18 against 0.06, so the selected row differs in strength, while
// kOwnRow differs in hue.
constexpr sw::Color kSelectedRow{1, 1, 1, 0.18f};
// The panel's colour, opaque: the level menu's buttons would show through.
constexpr sw::Color kCard{style::kPanel.r, style::kPanel.g, style::kPanel.b, 1};
// Leaves 40 free on each side of the 640 wide card. The cell positions in the row makers are
// worked out for this width, from -280 to 280, so they have to move if it changes.
constexpr float kRowWidth = 560;

// Searches upward from a pressed control, so the listeners inside the view need no captured
// pointer. The result is null when no RanksPanel is found, and each listener checks for that.
RanksPanel* panelOf(sw::GameObject& control) {
    return control.getComponentInParent<RanksPanel>();
}

sw::Image& makeRow(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent, float y,
                   float height) {
    sw::Image& row = style::makeShape(runtime, name, parent, {0, y}, {kRowWidth, height},
                                      sw::Shape::RoundedRect, kRow);
    // Half the height makes the ends fully round: 24 for a row 48 high, 22 for one 44 high.
    row.cornerRadius = height / 2;
    return row;
}

sw::Text& makeCell(sw::Runtime& runtime, const std::string& name, sw::GameObject& row, float x,
                   float width, sw::TextAlign align, float fontSize,
                   sw::Text::Weight weight = sw::Text::Weight::Regular,
                   sw::Color color = style::kInk) {
    // x is the cell's centre measured from the row's centre. The height is read from the row, so
    // the row must have its size before its cells are made.
    sw::Text& cell = style::makeLabel(runtime, name, row, {x, 0}, {width, row.size().y}, "",
                                      fontSize, weight, color);
    cell.align = align;
    return cell;
}

void makeBestRows(sw::Runtime& runtime, sw::GameObject& card) {
    for (std::size_t i = 0; i < RanksPanel::kBestRows; ++i) {
        // Row i is centred at 380 - 54 * i and is 48 high, which leaves 6 between rows: index 0
        // covers 356 to 404, index 1 covers 302 to 350.
        sw::Image& row = makeRow(runtime, "bestRow" + std::to_string(i), card,
                                 380 - static_cast<float>(i) * 54, 48);
        // makeShape switches this off, but the row is also a button and has to take taps.
        row.raycastTarget = true;
        sw::GameObject& object = row.gameObject();
        object.addComponent<sw::Button>().addListener([](sw::GameObject& self) {
            if (RanksPanel* panel = panelOf(self)) {
                panel->bestRowPressed(self);
            }
        });
        // The level's box runs from -250 to 50 and the rank's from 90 to 250, so both keep 30
        // clear of the row's round ends and do not overlap.
        makeCell(runtime, "level", object, -100, 300, sw::TextAlign::Left, 28,
                 sw::Text::Weight::SemiBold);
        makeCell(runtime, "rank", object, 170, 160, sw::TextAlign::Right, 28,
                 sw::Text::Weight::Bold, style::kAccent);
        object.setActive(false);
    }
}

void makeTopRows(sw::Runtime& runtime, sw::GameObject& card) {
    for (std::int32_t i = 0; i < RanksPanel::kTopRows; ++i) {
        // The step of 50 with a height of 44 leaves 6 between rows, as in the list above. These
        // rows are only read, so they get no button and keep raycastTarget off.
        sw::Image& row = makeRow(runtime, "topRow" + std::to_string(i), card,
                                 28 - static_cast<float>(i) * 50, 44);
        sw::GameObject& object = row.gameObject();
        // The three boxes run from -265 to -185, -175 to 165 and 170 to 260. Widening one means
        // shifting its neighbour.
        makeCell(runtime, "place", object, -225, 80, sw::TextAlign::Left, 26,
                 sw::Text::Weight::Bold, style::kInkSoft);
        makeCell(runtime, "name", object, -5, 340, sw::TextAlign::Left, 26);
        makeCell(runtime, "score", object, 215, 90, sw::TextAlign::Right, 26,
                 sw::Text::Weight::SemiBold);
        object.setActive(false);
    }
}

sw::Button& makeArrow(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                      sw::Vec2 position, bool pointsLeft) {
    // The empty label keeps makeButton from adding a text child, which leaves the middle free for
    // the chevron. makeButton has put an Image on the object, so the lookup below finds one.
    sw::Button& button =
        style::makeButton(runtime, name, parent, position, {64, 64}, "", style::kButton);
    button.gameObject().getComponent<sw::Image>()->shape = sw::Shape::Circle;
    style::makeChevron(runtime, "arrow", button.gameObject(), {0, 0}, 26, pointsLeft, style::kInk);
    return button;
}

}  // namespace

void placeRanksView(sw::Runtime& runtime, sw::GameObject& menuPanel, sw::GameObject& canvas) {
    sw::GameObject& root =
        style::makeObject(runtime, "RanksPanel", canvas, {0, 0},
                          {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    root.addComponent<sw::Anchor>(sw::Anchor::Edge::Fill);
    RanksPanel& panel = root.addComponent<RanksPanel>();
    // makeRow paints with the same kRow, so a row looks the same before and after the panel sets
    // it back to its plain colour.
    panel.rowColor = kRow;
    panel.ownRowColor = kOwnRow;
    panel.selectedRowColor = kSelectedRow;
    // The backdrop takes every tap, so the level menu under it cannot be played.
    style::makeShape(runtime, "backdrop", root, {0, 0},
                     {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight}, sw::Shape::Rect,
                     kBackdrop)
        .raycastTarget = true;
    // Over the whole screen however tall, and over the window's margins beside or around the
    // canvas, so no bright seam is left at the dim's edges.
    sw::GameObject& backdrop = *root.child("backdrop");
    // Looked up by name because makeShape's result was used up setting raycastTarget; the name
    // here must match the one given above.
    backdrop.addComponent<sw::Anchor>(sw::Anchor::Edge::Fill);
    backdrop.getComponent<sw::Image>()->dimsWindow = true;
    sw::Image& card = style::makeShape(runtime, "card", root, {0, -10}, {640, 1170},
                                       sw::Shape::RoundedRect, kCard);
    card.cornerRadius = 40;
    card.outlineWidth = 2;
    card.outlineColor = {1, 1, 1, 0.10f};
    card.raycastTarget = true;
    sw::GameObject& content = card.gameObject();

    style::makeLabel(runtime, "lb_ranksTitle", content, {0, 515}, {500, 70}, "Ranks", 52,
                     sw::Text::Weight::Bold);
    sw::Text& bestTitle =
        style::makeLabel(runtime, "lb_bestTitle", content, {0, 438}, {kRowWidth, 40},
                         "Your best ranks", 28, sw::Text::Weight::SemiBold, style::kInkSoft);
    bestTitle.align = sw::TextAlign::Left;
    // Covers 225 to 355, a band that makeBestRows also uses from index 1 on (centred at 326), so
    // this text and those rows are meant for different moments.
    style::makeLabel(runtime, "lb_bestStatus", content, {0, 290}, {kRowWidth - 40, 130}, "", 28,
                     sw::Text::Weight::Regular, style::kInkSoft);
    makeBestRows(runtime, content);
    sw::Button& signIn = style::makeButton(runtime, "btnRanksSignIn", content, {0, 190}, {260, 76},
                                           "Sign in", style::kAccent, 32);
    signIn.addListener([](sw::GameObject& self) {
        if (RanksPanel* owner = panelOf(self)) {
            owner->signIn();
        }
    });
    // Hidden from the start, so the view does not offer a sign-in before the panel has asked for
    // one.
    signIn.gameObject().setActive(false);

    style::makeShape(runtime, "divider", content, {0, 130}, {kRowWidth, 2}, sw::Shape::Rect,
                     {1, 1, 1, 0.10f});
    style::makeLabel(runtime, "lb_topTitle", content, {0, 84}, {400, 50}, "", 32,
                     sw::Text::Weight::Bold);
    makeArrow(runtime, "btnRanksPrev", content, {-245, 84}, true)
        .addListener([](sw::GameObject& self) {
            if (RanksPanel* owner = panelOf(self)) {
                owner->previousLevel();
            }
        });
    makeArrow(runtime, "btnRanksNext", content, {245, 84}, false)
        .addListener([](sw::GameObject& self) {
            if (RanksPanel* owner = panelOf(self)) {
                owner->nextLevel();
            }
        });
    // Shares its band, -165 to -35, with the top rows from index 2 on, which is centred at -72.
    style::makeLabel(runtime, "lb_topStatus", content, {0, -100}, {kRowWidth - 40, 130}, "", 28,
                     sw::Text::Weight::Regular, style::kInkSoft);
    makeTopRows(runtime, content);

    style::makeButton(runtime, "btnRanksClose", content, {0, -522}, {320, 84}, "Close",
                      style::kButton, 32)
        .addListener([](sw::GameObject& self) {
            if (RanksPanel* owner = panelOf(self)) {
                owner->close();
            }
        });
    // Switched off only once the tree is complete. The opening button below hangs on the menu's
    // panel, not on this root, so it stays in reach while the view is hidden.
    root.setActive(false);

    // This button is no descendant of the root, so panelOf would not find the panel from it. The
    // weak handle gives null once the panel is gone, and the press then does nothing.
    sw::Weak<RanksPanel> view(&panel);
    style::makeButton(runtime, "btnRanks", menuPanel, {262, 560}, {150, 72}, "Ranks",
                      style::kButton, 28)
        .addListener([view](sw::GameObject&) {
            if (RanksPanel* shown = view.get()) {
                shown->open();
            }
        });
}

void placeWinRank(sw::Runtime& runtime, sw::GameObject& winPanel) {
    // A line of its own in the card, under the score lines and above the buttons, in the accent
    // colour; the image behind it only says whether a rank is shown.
    sw::Image& pill = style::makeShape(runtime, "lb_rank", winPanel, {0, -106}, {520, 40},
                                       sw::Shape::RoundedRect, sw::Color{0, 0, 0, 0});
    style::makeLabel(runtime, "text", pill.gameObject(), {0, 0}, {520, 40}, "", 28,
                     sw::Text::Weight::SemiBold, style::kAccent);
    // The component sits on the pill and the label is the pill's child, already made by now, so
    // switching the pill off takes its text along.
    pill.gameObject().addComponent<WinRank>();
}
