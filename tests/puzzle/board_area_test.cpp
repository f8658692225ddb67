// Every shipped board on a phone's screen: each dot's visible edge clear of the screen's sides,
// no dot's touch area reaching the row of controls, none reaching the title row's message line,
// and a taller screen giving the board more height, not bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "engine/files.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using puzzle_testing::PuzzleFixture;

struct Phone {
    const char* name;
    float width, height;  // CSS pixels
};

struct Bounds {
    float low = 1e9f, high = -1e9f;
};

// The world extent along one axis of an object's rectangle, grown by `padding` on each side.
Bounds extent(const sw::GameObject& object, bool vertical, float padding = 0) {
    const float at = vertical ? object.position().y : object.position().x;
    const float half = (vertical ? object.size().y * object.worldScale().y
                                 : object.size().x * object.worldScale().x) /
                           2 +
                       padding;
    return {at - half, at + half};
}

TEST(BoardArea, EveryShippedBoardStaysClearOfTheSidesTheControlsAndTheMessageLine) {
    const std::optional<std::string> shipped =
        sw::Files::readAll(STROKEWISE_SOURCE_DIR "/assets/levels.json");
    ASSERT_TRUE(shipped.has_value());
    const std::string& levels = *shipped;
    for (const Phone& phone : {Phone{"390x844", 390, 844}, Phone{"430x932", 430, 932},
                               Phone{"360x800", 360, 800}, Phone{"desktop", 720, 1280}}) {
        SCOPED_TRACE(phone.name);
        const float unitsPerPixel = 720 / phone.width;
        PuzzleFixture game;
        game.runtime().setCanvasHeight(sw::Canvas::heightFor(phone.width, phone.height));
        game.writeLevels(levels);
        for (int level = 0; level < 260; ++level) {
            game.open(level);
            ASSERT_NE(game.node(1), nullptr) << "level " << level + 1;
            float controlsTop = -1e9f;
            for (const char* name : {"btnMain", "btnMenu", "btnTip", "btnRetryB"}) {
                controlsTop = std::max(controlsTop, extent(*game.find(name), true).high);
            }
            const float lineFoot = extent(*game.find("Canvas")->child("strokeBroken"), true).low;
            Bounds across, up, touch;
            for (int index = 1; game.node(index) != nullptr; ++index) {
                const sw::GameObject& node = *game.node(index);
                const sw::GameObject& dot = *node.child("dot");
                const float padding = dot.getComponent<sw::Image>()->hitPadding;
                for (const char* part : {"dot", "shadow"}) {
                    const Bounds x = extent(*node.child(part), false);
                    const Bounds y = extent(*node.child(part), true);
                    across = {std::min(across.low, x.low), std::max(across.high, x.high)};
                    up = {std::min(up.low, y.low), std::max(up.high, y.high)};
                }
                const Bounds reach = extent(dot, true, padding);
                touch = {std::min(touch.low, reach.low), std::max(touch.high, reach.high)};
            }
            EXPECT_GE(across.low / unitsPerPixel, 12) << "level " << level + 1;
            EXPECT_GE((720 - across.high) / unitsPerPixel, 12) << "level " << level + 1;
            EXPECT_GT(touch.low, controlsTop) << "level " << level + 1;
            EXPECT_LT(up.high, lineFoot) << "level " << level + 1;
        }
    }
}

// The tallest board there is (one column of dots) uses the height a tall screen adds.
TEST(BoardArea, ATallerScreenGivesATallBoardMoreHeight) {
    constexpr const char* kColumn = R"([[[1,0,0],[2,0,1],[3,0,2]],[[1,2],[2,3]],[1,2,3]])";
    float spans[2] = {};
    int i = 0;
    for (float height : {1280.0f, 1600.0f}) {
        PuzzleFixture game;
        game.runtime().setCanvasHeight(height);
        game.play(1, {{1, kColumn}});
        spans[i++] = game.node(3)->position().y - game.node(1)->position().y;
    }
    EXPECT_NEAR(spans[1] - spans[0], 320, 1e-2) << "all of the extra height goes to the board";
}

}  // namespace
