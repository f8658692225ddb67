// Cards, popups and banners are opaque, so nothing behind shows through them, and each dim behind
// a card covers the whole window (its margins too) rather than a band of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/game_data.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "scenes/saved_data_objects.h"
#include "scenes/scenes.h"
#include "tests/support/play.h"

namespace {

// An object of that name anywhere in the scene, shown or not.
sw::GameObject* findAny(sw::GameObject& root, const std::string& name) {
    // Depth-first, the root itself included, so the first match in tree order wins when a name
    // occurs more than once.
    if (root.name() == name) {
        return &root;
    }
    for (const auto& child : root.children()) {
        if (sw::GameObject* found = findAny(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The first root that holds the first name settles the search: the second name is then looked for
// only under that object, and later roots are not tried. "PanelWin/card" splits into "PanelWin"
// and "card"; without a slash, substr takes the whole path as one name.
sw::GameObject* findAny(sw::Runtime& runtime, const std::string& path) {
    // "A/B": B under A.
    const std::size_t slash = path.find('/');
    for (const auto& root : runtime.roots()) {
        sw::GameObject* first = findAny(*root, path.substr(0, slash));
        if (first == nullptr) {
            continue;
        }
        return slash == std::string::npos ? first : findAny(*first, path.substr(slash + 1));
    }
    return nullptr;
}

struct OverlayCase {
    const char* name;
    // Brings the card on screen in a scene already started at the first level. It returns void, as
    // gtest's ASSERT macros need inside a helper.
    std::function<void(testing_support::PlayFixture&)> open;
    const char* card;
    const char* dim;  // none for a card that needs none (a banner, the sliding hint panel)
};

class Overlays : public ::testing::TestWithParam<OverlayCase> {};

// On a 9:16 screen and on a tall phone's taller canvas alike.
TEST_P(Overlays, TheCardIsOpaqueAndItsDimCoversTheWholeWindow) {
    for (const float height : {sw::Canvas::referenceHeight, sw::Canvas::heightFor(390, 844)}) {
        SCOPED_TRACE(height);
        const OverlayCase& c = GetParam();
        testing_support::PlayFixture game;
        game.runtime().log().setEchoToStderr(false);
        game.runtime().setCanvasHeight(height);
        placeSavedDataNotice(game.runtime());
        startAtLevel(game.runtime(), 0);
        game.frames(2);
        // HintPanel and SavedDataBanner pass an empty step here, so their cards must already be
        // there from the setup above.
        c.open(game);
        const sw::GameObject* card = findAny(game.runtime(), c.card);
        ASSERT_NE(card, nullptr) << c.card;
        const sw::Image* face = card->getComponent<sw::Image>();
        ASSERT_NE(face, nullptr);
        EXPECT_FLOAT_EQ(face->color.a, 1) << c.card << " lets what is behind it show through";
        // Nothing more to check for a card without a dim; go on to the next height.
        if (c.dim == nullptr) {
            continue;
        }
        const sw::GameObject* dim = findAny(game.runtime(), c.dim);
        ASSERT_NE(dim, nullptr) << c.dim;
        EXPECT_TRUE(dim->activeInHierarchy());
        // Centred on the canvas and at least as large as it, the dim leaves no uncovered edge. The
        // size is multiplied by the world scale because a parent may scale the object, and the
        // small slack absorbs float rounding at the fractional height.
        EXPECT_FLOAT_EQ(dim->position().x, sw::Canvas::referenceWidth / 2);
        EXPECT_FLOAT_EQ(dim->position().y, height / 2);
        EXPECT_GE(dim->size().x * dim->worldScale().x, sw::Canvas::referenceWidth);
        EXPECT_GE(dim->size().y * dim->worldScale().y, height - 1e-3f);
        const sw::Image* shade = dim->getComponent<sw::Image>();
        ASSERT_NE(shade, nullptr);
        EXPECT_TRUE(shade->dimsWindow) << "the window's margins stay bright beside " << c.dim;
        EXPECT_GT(shade->color.a, 0.3f);
        const sw::Color margin = sw::windowMargins(game.runtime()).bottom;
        const sw::Color plain = game.runtime().marginColor;
        // Compares the sum of the channels, so the margin has to be visibly darker than the plain
        // colour and not just different.
        EXPECT_LT(margin.r + margin.g + margin.b, plain.r + plain.g + plain.b - 0.03f);
    }
}

// The path returns to node_1 to close the triangle; the wait lets the win card appear before it is
// examined.
void winTheTriangle(testing_support::PlayFixture& game) {
    for (const char* dot : {"node_1", "node_2", "node_3", "node_1"}) {
        ASSERT_TRUE(game.tap(dot));
    }
    game.seconds(1.1);
}

// With no tips left, pressing the tip button leads to the shop instead of spending a tip.
void openTheShop(testing_support::PlayFixture& game) {
    GameData::getInstance().tipRemain = 0;
    ASSERT_TRUE(game.tap("btnTip"));
    game.seconds(0.5);
}

void openTheRanks(testing_support::PlayFixture& game) {
    game.runtime().loadSceneNow("LevelMenu");
    game.seconds(1.1);
    ASSERT_TRUE(game.tap("btnRanks"));
    game.frames(2);
}

// Each case name becomes the test's suffix, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Scenes, Overlays,
    ::testing::Values(
        OverlayCase{"WinPanel", winTheTriangle, "PanelWin/card", "PanelWinDim"},
        OverlayCase{"ShopPopup", openTheShop, "ShopPopup(Clone)/card", "ShopPopup(Clone)/backdrop"},
        OverlayCase{"RanksView", openTheRanks, "RanksPanel/card", "RanksPanel/backdrop"},
        OverlayCase{"HintPanel", [](testing_support::PlayFixture&) {}, "TipPanel/card", nullptr},
        OverlayCase{"SavedDataBanner", [](testing_support::PlayFixture&) {}, "savedDataBanner",
                    nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
