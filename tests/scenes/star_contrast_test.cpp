// Stars that read: an unlit star on the win card and an unwon star's place on a level button
// stand out from what they lie on by at least 3:1 (relative luminance, as for text and icons).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "engine/ui.h"
#include "scenes/scenes.h"
#include "tests/support/play.h"

namespace {

float linear(float channel) {
    return channel <= 0.04045f ? channel / 12.92f : std::pow((channel + 0.055f) / 1.055f, 2.4f);
}

float luminance(sw::Color c) {
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrast(sw::Color a, sw::Color b) {
    const float la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

sw::Color over(sw::Color top, sw::Color under) {
    return {top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
            top.b * top.a + under.b * (1 - top.a), 1};
}

// The screen's background gradient at a world height.
sw::Color backgroundAt(sw::Runtime& runtime, float y) {
    const sw::GameObject& background = *runtime.find("Background");
    const sw::Image& image = *background.getComponent<sw::Image>();
    const float foot = background.position().y - background.size().y / 2;
    const float t = std::clamp((y - foot) / background.size().y, 0.0f, 1.0f);
    const sw::Color a = image.color, b = image.color2;
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

const sw::Image& imageOf(sw::GameObject& object) {
    return *object.getComponent<sw::Image>();
}

TEST(StarContrast, AnUnlitStarStandsOutFromTheWinCard) {
    testing_support::PlayFixture game;
    game.runtime().log().setEchoToStderr(false);
    startAtLevel(game.runtime(), 0);
    game.frames(2);
    for (const char* dot : {"node_1", "node_2", "node_3", "node_1"}) {
        ASSERT_TRUE(game.tap(dot));
    }
    game.seconds(1.1);
    sw::GameObject& panel = *game.find("PanelWin");
    const sw::Color card = imageOf(*panel.child("card")).color;
    // Level 1 won fast is three stars: the one-star picture holds two unlit ones.
    sw::GameObject& picture = *panel.child("star1");
    const sw::Color lit = imageOf(*picture.child("s1")).color;
    for (const char* unlitStar : {"s2", "s3"}) {
        const sw::Image& star = imageOf(*picture.child(unlitStar));
        EXPECT_EQ(star.shape, sw::Shape::Star);
        EXPECT_GE(contrast(over(star.color, card), card), 3.0f) << unlitStar;
        EXPECT_GT(std::abs(star.color.b - lit.b), 0.2f) << "an unlit star is not a gold one";
    }
}

TEST(StarContrast, AnUnwonStarsPlaceStandsOutFromItsLevelButton) {
    testing_support::PlayFixture game;
    game.runtime().log().setEchoToStderr(false);
    for (const float height : {sw::Canvas::referenceHeight, sw::Canvas::heightFor(390, 844)}) {
        SCOPED_TRACE(height);
        game.runtime().setCanvasHeight(height);
        game.runtime().loadSceneNow("LevelMenu");
        game.seconds(1.1);
        // The first page's open buttons (the first level is always open), top row and bottom.
        int checked = 0;
        game.runtime().visitActive([&](sw::GameObject& object) {
            if (object.name().rfind("slot", 0) != 0 || object.parent() == nullptr ||
                object.parent()->parent() == nullptr) {
                return;
            }
            sw::GameObject& button = *object.parent()->parent();
            const sw::Color face =
                over(imageOf(button).color, backgroundAt(game.runtime(), button.position().y));
            const sw::Image& slot = imageOf(object);
            EXPECT_EQ(slot.shape, sw::Shape::Star);
            EXPECT_GE(contrast(over(slot.color, face), face), 3.0f) << button.name();
            ++checked;
        });
        EXPECT_GT(checked, 0) << "no open level button was found";
    }
}

}  // namespace
