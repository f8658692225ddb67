#include <cmath>

#include "engine/runtime.h"
#include "scenes/ranks_objects.h"
#include "scenes/scenes.h"
#include "scenes/style.h"
#include "screens/grid_layout.h"
#include "screens/level_menu.h"

namespace {

constexpr sw::Color kLockedFace{1, 1, 1, 0.06f};
constexpr sw::Color kOpenFace{1, 1, 1, 0.16f};
// Opaque, so the shackle's lower half does not show through the body.
// An unwon star's place: light enough to read (over 3:1 against an open button) yet not gold.
constexpr sw::Color kStarSlot{0.64f, 0.68f, 0.84f, 1};
constexpr sw::Color kLockInk{0.70f, 0.73f, 0.84f, 1};

LevelMenu* menuOf(sw::GameObject& control) {
    return control.getComponentInParent<LevelMenu>();
}

sw::Button& makeRoundButton(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                            sw::Vec2 position, float size, bool pointsLeft) {
    sw::Button& button =
        style::makeButton(runtime, name, parent, position, {size, size}, "", style::kButton);
    button.gameObject().getComponent<sw::Image>()->shape = sw::Shape::Circle;
    style::makeChevron(runtime, "arrow", button.gameObject(), {0, 0}, size * 0.42f, pointsLeft,
                       style::kInk);
    return button;
}

// One level: drawn at half size and shown at scale 2 (104 units on screen). The template looks
// locked; the level menu opens the ones the player has reached.
sw::GameObject& makeLevelButtonTemplate(sw::Runtime& runtime, sw::GameObject& page) {
    sw::GameObject& button = style::makeObject(runtime, "levelButton", page, {0, 0}, {52, 52});
    sw::Image& face = button.addComponent<sw::Image>();
    face.shape = sw::Shape::RoundedRect;
    face.cornerRadius = 14;
    face.color = kLockedFace;
    button.addComponent<sw::Button>();
    sw::Text& number = style::makeLabel(runtime, "number", button, {0, 4}, {52, 30}, "1", 21,
                                        sw::Text::Weight::Bold);
    // Three dim places for the stars, so one or two won stars read as "of three". They hang under
    // the number, which a locked level hides, and the won stars are drawn over them.
    for (int s = 1; s <= 3; ++s) {
        style::makeStarIcon(runtime, "slot" + std::to_string(s), number.gameObject(),
                            {static_cast<float>(s - 2) * 13.5f, -18.5f}, 13, kStarSlot);
    }
    for (int s = 1; s <= 3; ++s) {
        style::makeStarIcon(runtime, "star" + std::to_string(s), button,
                            {static_cast<float>(s - 2) * 13.5f, -14.5f}, 13, style::kStar)
            .setActive(false);
    }
    // A locked level still shows its number, small above the lock, so each page reads as its own.
    style::makeLabel(runtime, "lockedNumber", button, {0, 9}, {52, 18}, "", 14,
                     sw::Text::Weight::SemiBold, kLockInk);
    style::makeLockIcon(runtime, "lock", button, {0, -9}, 14, kLockInk, style::kBackgroundBottom);
    button.setActive(false);
    return button;
}

// A page's header: the pack's name, and under it the pack's levels and the stars won in it.
sw::GameObject& makePageHeaderTemplate(sw::Runtime& runtime, sw::GameObject& content) {
    sw::GameObject& header = style::makeObject(runtime, "pageHeader", content, {0, 423}, {616, 80});
    style::makeLabel(runtime, "packName", header, {0, 16}, {616, 44}, "", 36,
                     sw::Text::Weight::Bold);
    sw::Text& range = style::makeLabel(runtime, "packRange", header, {-160, -24}, {276, 30}, "", 24,
                                       sw::Text::Weight::SemiBold, style::kInkSoft);
    range.align = sw::TextAlign::Right;
    style::makeLabel(runtime, "packSep", header, {0, -24}, {20, 30}, "\u00b7", 24,
                     sw::Text::Weight::SemiBold, style::kInkSoft);
    style::makeStarIcon(runtime, "packStar", header, {32, -24}, 24, style::kStar);
    sw::Text& stars = style::makeLabel(runtime, "packStars", header, {190, -24}, {276, 30}, "", 24,
                                       sw::Text::Weight::SemiBold, style::kInkSoft);
    stars.align = sw::TextAlign::Left;
    header.setActive(false);
    return header;
}

sw::GameObject& makeDotTemplate(sw::Runtime& runtime, sw::GameObject& row) {
    sw::Image& image =
        style::makeShape(runtime, "dot", row, {0, 0}, {18, 18}, sw::Shape::Circle, style::kInk);
    image.raycastTarget = true;
    image.hitPadding = 8;
    sw::GameObject& dot = image.gameObject();
    dot.addComponent<sw::Button>().addListener([](sw::GameObject& self) {
        if (LevelMenu* menu = menuOf(self)) {
            menu->clickDot(self);
        }
    });
    dot.setActive(false);
    return dot;
}

}  // namespace

// Level selection: a header with back and the total score, the sliding pages of level buttons,
// the page dots between two arrows, and Continue.
void buildLevelMenuScene(sw::Runtime& runtime) {
    sw::GameObject& canvas = style::makeCanvas(runtime);
    sw::GameObject& panel = style::makeObject(runtime, "LevelMenu", canvas, {0, 0}, {720, 1280});
    LevelMenu& menu = panel.addComponent<LevelMenu>();
    menu.openButtonColor = kOpenFace;
    menu.newestLevelOutline = style::kAccent;

    sw::Button& back = makeRoundButton(runtime, "btnBack", panel, {-280, 560}, 88, true);
    back.addListener([](sw::GameObject& self) {
        if (LevelMenu* owner = menuOf(self)) {
            owner->backMain();
        }
    });
    style::makeLabel(runtime, "txtTitle", panel, {0, 560}, {400, 70}, "Levels", 52,
                     sw::Text::Weight::Bold)
        .gameObject()
        .addComponent<sw::KeepClear>();
    style::makeLabel(runtime, "txtScore", panel, {0, 496}, {600, 44}, "Total Score:0", 30,
                     sw::Text::Weight::SemiBold, style::kInkSoft)
        .gameObject()
        .addComponent<sw::KeepClear>();

    // The page area: swiping across it turns the pages as the arrows do.
    sw::GameObject& area = style::makeObject(runtime, "pageArea", panel, {0, 0}, {720, 700});
    area.addComponent<sw::Image>().color = {1, 1, 1, 0};
    area.addComponent<sw::SwipeArea>().onSwipe = [](sw::GameObject& self, float dx, float dy) {
        LevelMenu* owner = menuOf(self);
        if (owner == nullptr || std::abs(dx) < std::abs(dy)) {
            return;
        }
        if (dx < 0) {
            owner->GoRight();
        } else {
            owner->GoLeft();
        }
    };
    sw::GameObject& content = style::makeObject(runtime, "pages", area, {0, 0}, {720, 700});
    sw::GameObject& firstPage = style::makeObject(runtime, "page", content, {0, 61}, {616, 616});
    GridLayout& grid = firstPage.addComponent<GridLayout>();
    grid.columns = 5;
    grid.rows = 5;
    grid.cell = {104, 104};
    grid.spacing = {24, 24};
    menu.levelButton = &makeLevelButtonTemplate(runtime, firstPage);
    menu.pageHeader = &makePageHeaderTemplate(runtime, content);

    // Says what opens a locked level, between the buttons and the page dots.
    sw::Text& note = style::makeLabel(runtime, "txtLocked", panel, {0, -290}, {640, 40}, "", 26,
                                      sw::Text::Weight::SemiBold, style::kStar);
    note.gameObject().setActive(false);
    menu.lockedNote = &note.gameObject();

    sw::GameObject& dotRow = style::makeObject(runtime, "pageDots", panel, {0, -340}, {400, 40});
    GridLayout& row = dotRow.addComponent<GridLayout>();
    row.rows = 1;
    row.cell = {18, 18};
    row.spacing = {16, 0};
    menu.dot = &makeDotTemplate(runtime, dotRow);

    makeRoundButton(runtime, "btnLeft", panel, {-260, -340}, 80, true)
        .addListener([](sw::GameObject& self) {
            if (LevelMenu* owner = menuOf(self)) {
                owner->GoLeft();
            }
        });
    makeRoundButton(runtime, "btnRight", panel, {260, -340}, 80, false)
        .addListener([](sw::GameObject& self) {
            if (LevelMenu* owner = menuOf(self)) {
                owner->GoRight();
            }
        });

    style::makeButton(runtime, "btnContinue", panel, {0, -480}, {440, 110}, "Continue",
                      style::kButtonStrong, 42)
        .addListener([](sw::GameObject& self) {
            if (LevelMenu* owner = menuOf(self)) {
                owner->continueLevel();
            }
        });

    placeRanksView(runtime, panel, canvas);
    menu.mask = &style::makeFadeMask(runtime, canvas);
}
