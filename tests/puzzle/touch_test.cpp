// The finger on the shipped boards, through the game's own input: pointer events pushed as the
// window and the script runner push them, dots where the game placed them. Every bar dragged
// straight either way, slowly or in a flick, walks that bar alone; every answer drawn as one
// drag wins; a tap where two dots' touch areas overlap starts on the nearer one; a dot the stroke
// cannot reach shakes, with a soft click, and does not hold up the next tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "core/touch_rule.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_testing;

// A slow finger moves a few units a frame; a flick crosses a bar in a handful of moves.
constexpr float kSlowStep = 6;
constexpr float kFlickStep = 90;

sw::Vec2 centreOf(PuzzleFixture& game, const std::string& node) {
    const sw::Vec3 at = game.find("node_" + node)->position();
    return {at.x, at.y};
}

// A finger pressed at the first point and moved straight through the others, `step` units at
// most per move, then lifted at the last; the events wait for the next frame, which takes them
// in order.
void pushDrag(PuzzleFixture& game, const std::vector<sw::Vec2>& points, float step) {
    sw::Runtime& runtime = game.runtime();
    runtime.pushPointer({sw::PointerEvent::Type::Down, points.front()});
    for (std::size_t i = 1; i < points.size(); ++i) {
        const sw::Vec2 from = points[i - 1];
        const sw::Vec2 to = points[i];
        const int moves = std::max(
            1, static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / step)));
        for (int move = 1; move <= moves; ++move) {
            const float t = static_cast<float>(move) / static_cast<float>(moves);
            runtime.pushPointer({sw::PointerEvent::Type::Move,
                                 {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}});
        }
    }
    runtime.pushPointer({sw::PointerEvent::Type::Up, points.back()});
}

void drag(PuzzleFixture& game, const std::vector<sw::Vec2>& points, float step) {
    pushDrag(game, points, step);
    game.frames(1);
}

// The puzzle screen on the shipped levels, opened on each level in turn.
class ShippedBoards : public PuzzleFixture {
  public:
    ShippedBoards() {
        runtime().files().setAssetsPath(testing_support::PlayFixture::assetsDir());
        open(0);
    }
    void load(int level) {
        GameData::getInstance().cLevel = level;
        runtime().loadSceneNow("Game");
        frames(1);
    }
    // A dot's centre on the canvas, where the game placed it.
    sw::Vec2 centre(const std::string& node) { return centreOf(*this, node); }
    // The answer path as the game read it (its split leaves an empty last entry).
    std::vector<std::string> answer() {
        std::vector<std::string> path = main().lvAnswerData;
        if (!path.empty() && path.back().empty()) {
            path.pop_back();
        }
        return path;
    }
    // The level's bars as pairs of node numbers.
    std::vector<std::pair<std::string, std::string>> bars() {
        const std::vector<std::string>& data = main().lvLinkData;
        std::vector<std::pair<std::string, std::string>> pairs;
        for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
            pairs.emplace_back(data[i], data[i + 1]);
        }
        return pairs;
    }
    int nodeCount() {
        int count = 0;
        while (node(count + 1) != nullptr) {
            ++count;
        }
        return count;
    }
    static std::string barName(const std::string& a, const std::string& b) {
        const int x = std::stoi(a);
        const int y = std::stoi(b);
        return "linkLine_" + std::to_string(std::min(x, y)) + "_" + std::to_string(std::max(x, y));
    }
    // The bars walked so far, by name.
    std::vector<std::string> walkedBars() {
        std::vector<std::string> walked;
        for (const auto& child : find("gamePanel")->children()) {
            const sw::GameObject* bar = child->activeSelf() ? child->child("mc") : nullptr;
            const PyloLink* link = bar != nullptr ? bar->getComponent<PyloLink>() : nullptr;
            if (link != nullptr && link->state != 0 && child->name() != "linkLine") {
                walked.push_back(child->name());
            }
        }
        return walked;
    }
    std::string headNode() {
        const sw::Image* head = PyloNode::currentNode().get();
        return head != nullptr ? head->gameObject().parent()->name() : "none";
    }
};

std::string describe(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text.empty() ? "nothing" : text;
}

// Reports at most a screenful of faults, and how many there were.
void expectNone(const std::vector<std::string>& faults) {
    std::string shown;
    for (std::size_t i = 0; i < faults.size() && i < 25; ++i) {
        shown += "\n  " + faults[i];
    }
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << shown;
}

// The answer path, walked forward and then backward (also a path through every bar once), one
// straight drag per bar from the head to the next dot: each walks that bar and no other, and the
// last wins. So every bar is dragged both ways, at both speeds, on a board in play. The drags of
// one walk go in one frame; a walk that does not win is walked again a drag a frame, to name the
// bar that went wrong.
TEST(Touch, EveryBarDraggedStraightEitherWayWalksThatBarAlone) {
    ShippedBoards game;
    std::vector<std::string> faults;
    for (int level = 0; level < GameData::totalLevel; ++level) {
        for (const bool backward : {false, true}) {
            for (const float step : {kSlowStep, kFlickStep}) {
                const std::string walk = "level " + std::to_string(level + 1) +
                                         (backward ? " backward" : " forward") +
                                         (step == kSlowStep ? " slowly" : " flicked");
                game.load(level);
                std::vector<std::string> path = game.answer();
                ASSERT_GE(path.size(), 2u) << walk;
                if (backward) {
                    std::reverse(path.begin(), path.end());
                }
                for (std::size_t i = 0; i + 1 < path.size(); ++i) {
                    pushDrag(game, {game.centre(path[i]), game.centre(path[i + 1])}, step);
                }
                game.frames(1);
                if (game.data().isWin && !game.data().isfail &&
                    game.headNode() == "node_" + path.back()) {
                    continue;
                }
                game.load(level);
                std::vector<std::string> walked;
                for (std::size_t i = 0; i + 1 < path.size(); ++i) {
                    const std::string& from = path[i];
                    const std::string& to = path[i + 1];
                    drag(game, {game.centre(from), game.centre(to)}, step);
                    walked.push_back(ShippedBoards::barName(from, to));
                    std::sort(walked.begin(), walked.end());
                    std::vector<std::string> now = game.walkedBars();
                    std::sort(now.begin(), now.end());
                    if (now != walked || game.headNode() != "node_" + to || game.data().isfail) {
                        faults.push_back(walk + ", " + from + " to " + to + ": walked " +
                                         describe(now) + ", head " + game.headNode());
                        break;
                    }
                }
                if (faults.empty() || faults.back().rfind(walk, 0) != 0) {
                    faults.push_back(walk + ": every bar walked alone, yet no win");
                }
            }
        }
    }
    expectNone(faults);
}

TEST(Touch, EveryAnswerDrawnAsOneDragWins) {
    ShippedBoards game;
    std::vector<std::string> faults;
    for (int level = 0; level < GameData::totalLevel; ++level) {
        for (const float step : {kSlowStep, kFlickStep}) {
            game.load(level);
            const std::vector<std::string> path = game.answer();
            ASSERT_GE(path.size(), 2u) << "level " << level + 1;
            std::vector<sw::Vec2> points;
            for (const std::string& node : path) {
                points.push_back(game.centre(node));
            }
            drag(game, points, step);
            if (!game.data().isWin || game.data().isfail) {
                faults.push_back("level " + std::to_string(level + 1) +
                                 (step == kSlowStep ? " slowly" : " flicked") + ": walked " +
                                 describe(game.walkedBars()) + ", head " + game.headNode() +
                                 (game.data().isfail ? ", broken" : ""));
            }
        }
    }
    expectNone(faults);
}

// Wherever two dots' touch areas overlap, a tap between them, a little nearer one, starts the
// stroke on that one, whichever of the two is drawn on top.
TEST(Touch, ATapWhereTwoTouchAreasOverlapStartsOnTheNearerDot) {
    ShippedBoards game;
    std::vector<std::string> faults;
    int overlaps = 0;
    for (int level = 0; level < GameData::totalLevel; ++level) {
        game.load(level);
        const int count = game.nodeCount();
        for (int i = 1; i <= count; ++i) {
            for (int j = 1; j <= count; ++j) {
                const sw::Vec2 near = centreOf(game, std::to_string(i));
                const sw::Vec2 far = centreOf(game, std::to_string(j));
                const float apart = std::hypot(far.x - near.x, far.y - near.y);
                if (i == j || apart >= 2 * TouchRule::kTouchRadius) {
                    continue;
                }
                // 4 units nearer this dot than the other; skipped where a third is nearer yet.
                const float t = (apart / 2 - 4) / apart;
                const sw::Vec2 at{near.x + (far.x - near.x) * t, near.y + (far.y - near.y) * t};
                bool thirdNearer = false;
                for (int k = 1; k <= count; ++k) {
                    const sw::Vec2 other = centreOf(game, std::to_string(k));
                    thirdNearer =
                        thirdNearer ||
                        (k != i && std::hypot(other.x - at.x, other.y - at.y) < apart / 2 - 4);
                }
                if (thirdNearer) {
                    continue;
                }
                ++overlaps;
                game.main().OnRetryClick();
                game.tapAt(at.x, at.y);
                if (game.headNode() != "node_" + std::to_string(i)) {
                    faults.push_back("level " + std::to_string(level + 1) + ": a tap nearer dot " +
                                     std::to_string(i) + " than dot " + std::to_string(j) +
                                     " started on " + game.headNode());
                }
            }
        }
    }
    expectNone(faults);
    // Printed so a run shows what the shipped file gave the test to check.
    std::cout << "pairs of dots with overlapping touch areas, both ways: " << overlaps << "\n";
}

// Two dots 71 units apart on the canvas, as close as the closest shipped pair: a tap 31 units
// from one and 40 from the other. And a tap in the corner of the old square area, outside the
// round one, reaches no dot.
TEST(Touch, ATapBetweenTwoCloseDotsGoesToTheNearerOne) {
    // Ten dots in a row 9 apart in the file: the board's scale puts them 640 / 9 apart.
    std::string nodes;
    std::string links;
    for (int i = 1; i <= 10; ++i) {
        nodes += (i > 1 ? "," : "") + std::string("[") + std::to_string(i) + "," +
                 std::to_string(i - 1) + ",0]";
        if (i < 10) {
            links += (i > 1 ? "," : "") + std::string("[") + std::to_string(i) + "," +
                     std::to_string(i + 1) + "]";
        }
    }
    const std::string row = "[[" + nodes + "],[" + links + "],[1,2,3,4,5,6,7,8,9,10]]";
    const struct {
        float along;  // from dot 4 toward dot 5, in canvas units
        float aside;
        const char* head;
    } cases[] = {
        {31, 0, "node_4"},
        {40, 0, "node_5"},
        {0, 47, "node_4"},
        {34, 34, "none"},  // inside the old 96-square of both, 48 from neither
    };
    for (const auto& c : cases) {
        PuzzleFixture game;
        game.play(0, {{0, row}});
        const sw::Vec3 four = game.node(4)->position();
        const sw::Vec3 five = game.node(5)->position();
        ASSERT_NEAR(five.x - four.x, 640.0f / 9, 0.5f);
        game.tapAt(four.x + c.along, four.y + c.aside);
        const sw::Image* head = PyloNode::currentNode().get();
        EXPECT_EQ(head != nullptr ? head->gameObject().parent()->name() : "none", c.head)
            << c.along << ", " << c.aside;
    }
}

// The chain 1-2-3-4-5: with the head on 1, dot 3 is out of reach.
class Unreachable : public ::testing::Test {
  protected:
    void SetUp() override {
        game.play(0, {{0, chain(4)}});
        game.tapPath({1});
    }
    sw::GameObject& dot(int index) { return *game.node(index)->child("dot"); }
    // The click's source on the music object, if a click was played.
    const sw::AudioSource* click() {
        std::vector<sw::AudioSource*> sources;
        game.find("music")->getComponentsInChildren<sw::AudioSource>(sources, true);
        for (const sw::AudioSource* source : sources) {
            if (source->clip && source->clip->name().find("click") != std::string::npos) {
                return source;
            }
        }
        return nullptr;
    }
    PuzzleFixture game;
};

TEST_F(Unreachable, ATappedDotShakesBrieflyWithASoftClickAndTheHeadStays) {
    ASSERT_EQ(click(), nullptr);
    game.tapPath({3});
    float widest = 0;
    for (int frame = 0; frame < 12; ++frame) {
        widest = std::max(widest, std::abs(dot(3).localPosition().x));
        game.frames(1);
    }
    EXPECT_GT(widest, 3.0f);
    EXPECT_LT(widest, 12.0f);
    game.seconds(0.3);
    EXPECT_FLOAT_EQ(dot(3).localPosition().x, 0.0f);
    EXPECT_FALSE(dot(3).getComponent<PyloNode>()->shaking());
    EXPECT_EQ(dot(3).getComponent<PyloNode>()->state, 0);
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(1)));
    EXPECT_EQ(game.data().nLink, 4);
    EXPECT_FALSE(game.data().isfail);
    const sw::AudioSource* sound = click();
    ASSERT_NE(sound, nullptr);
    EXPECT_GT(sound->volume, 0.0f);
    EXPECT_LT(sound->volume, 0.5f);
    // The others stay still.
    for (int other : {1, 2, 4, 5}) {
        EXPECT_EQ(dot(other).localPosition().x, 0.0f) << other;
    }
}

TEST_F(Unreachable, TheShakeHoldsUpNoTapAndAJoinedDotDoesNotShake) {
    game.tapPath({3});
    ASSERT_TRUE(dot(3).getComponent<PyloNode>()->shaking());
    game.tapPath({2});  // at once, while 3 still shakes
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(2)));
    EXPECT_EQ(game.data().nLink, 3);
    EXPECT_FALSE(dot(2).getComponent<PyloNode>()->shaking());
    game.seconds(0.4);
    game.tapPath({3});  // now joined to the head: walked, no shake
    EXPECT_FALSE(dot(3).getComponent<PyloNode>()->shaking());
    EXPECT_EQ(game.data().nLink, 2);
}

TEST_F(Unreachable, ADragOntoItShakesItAndTheStrokeGoesOnFromTheHead) {
    // From the head 1 straight to 3 over 2's place: 2 is walked, then 3 too (joined to 2). So
    // drag from 1 to 5 instead, skipping along below the row: 5 is out of reach.
    const sw::Vec3 one = game.node(1)->position();
    const sw::Vec3 five = game.node(5)->position();
    const sw::Vec3 two = game.node(2)->position();
    drag(game, {{one.x, one.y}, {one.x, one.y - 120}, {five.x, five.y - 120}, {five.x, five.y}},
         kSlowStep);
    EXPECT_TRUE(dot(5).getComponent<PyloNode>()->shaking());
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(1)));
    drag(game, {{one.x, one.y}, {two.x, two.y}}, kSlowStep);
    EXPECT_TRUE(PyloNode::currentNode().is(&game.dotImage(2)));
    EXPECT_EQ(game.data().nLink, 3);
}

}  // namespace
