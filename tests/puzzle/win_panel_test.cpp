// The win panel: its slides, the star picture, continue and retry, and the requests dropped
// while a slide runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/render.h"

#include "puzzle/board_lessons.h"
#include "puzzle/puzzle_hooks.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using namespace puzzle_testing;

float panelY(PuzzleFixture& game) {
    // Looks the panel up on every call, so it also works after a reload. It reads 2560 at the
    // waiting place above the screen and 640 once the panel has arrived.
    return game.find("PanelWin")->position().y;
}

void winTriangle(PuzzleFixture& game, int index) {
    game.play(index);
    // The win comes within the first second, so the clock still shows 120, and the helper returns
    // with the slide in just begun. Tests that need the arrived panel must wait a little over a
    // second.
    game.tapPath({1, 2, 3, 1});
    ASSERT_TRUE(game.data().isWin);
}

TEST(WinPanel, WaitsAboveTheScreenUntilTheWin) {
    PuzzleFixture game;
    game.play(0);
    EXPECT_FLOAT_EQ(panelY(game), 2560);
    for (int picture = 0; picture <= 3; ++picture) {
        EXPECT_FALSE(game.pictureShown(picture));
    }
}

TEST(WinPanel, SlidesInInOneSecondAndOutInTwoThenReloadsOnTheNextLevel) {
    PuzzleFixture game;
    winTriangle(game, 3);
    // canShow is false while a slide runs, and requests to show or hide are refused until it is
    // true again.
    EXPECT_FALSE(game.winPanel().canShow);
    EXPECT_FALSE(game.find("btnRetryB")->getComponent<sw::Button>()->interactable);
    EXPECT_EQ(game.find("Share_Button"), nullptr) << "the panel's own share is never shown";
    // The slide was made in the tap's frame and moves from the next one: 60 steps of 1/60 s.
    game.frames(59);
    // One step short of the end: 59 of 60 steps have run, so the panel is close but not there, and
    // isShowed waits for the arrival.
    EXPECT_GT(panelY(game), 640);
    EXPECT_FALSE(game.winPanel().isShowed);
    game.frames(1);
    EXPECT_FLOAT_EQ(panelY(game), 640);
    EXPECT_TRUE(game.winPanel().isShowed);
    EXPECT_TRUE(game.winPanel().canShow);
    EXPECT_EQ(game.find("Share_Button"), nullptr);

    game.tap("btnContinue");
    // The level index moves on in the press itself, two seconds before the reload that shows it.
    EXPECT_EQ(game.data().cLevel, 4);
    EXPECT_FALSE(game.winPanel().canShow);
    // The slide out takes 120 steps. After 119 its completion must not have been logged; the next
    // frame logs it and asks for the reload.
    game.frames(119);
    EXPECT_LT(panelY(game), 2560);
    EXPECT_GT(panelY(game), 640);
    EXPECT_FALSE(game.logged("WinPanel.OnHideCompleted: canShow = true"));
    game.frames(1);
    EXPECT_TRUE(game.logged("WinPanel.OnHideCompleted: canShow = true"));
    game.frames(1);  // the reloaded screen starts
    // A fresh screen on the next level, its clock back at 120.
    ASSERT_NE(game.find("PanelWin"), nullptr);
    EXPECT_FLOAT_EQ(panelY(game), 2560);
    EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 5");
    EXPECT_EQ(game.main().timeCount, 120);
    EXPECT_FALSE(game.data().isWin);
    EXPECT_NE(game.node(1), nullptr);
    EXPECT_TRUE(game.logged("WinPanel.OnHideCompleted: canShow = true"));
}

TEST(WinPanel, ContinueAfterTheLastLevelStartsTheFirst) {
    PuzzleFixture game;
    game.prefs().setInt(BoardLessons::strokeKey, 1);  // past the first start's lesson
    winTriangle(game, GameData::totalLevel - 1);
    game.seconds(1.1);
    game.tap("btnContinue");
    EXPECT_EQ(game.data().cLevel, 0);
    game.seconds(2.1);
    EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 1");
    EXPECT_NE(game.find("lb_ins"), nullptr);
}

TEST(WinPanel, ContinueDuringTheSlideInAdvancesTheLevelButIsDropped) {
    PuzzleFixture game;
    winTriangle(game, 2);
    game.seconds(0.5);
    game.tap("btnContinue");
    // The index is raised before the panel decides about the hide, so a refused press still
    // counts. Two presses take it from 2 to 4, and the label, index plus one, reads LEVEL 5.
    EXPECT_EQ(game.data().cLevel, 3);
    game.seconds(0.6);
    EXPECT_FLOAT_EQ(panelY(game), 640);  // it arrived: the hide was dropped
    EXPECT_TRUE(game.winPanel().isShowed);
    game.tap("btnContinue");
    EXPECT_EQ(game.data().cLevel, 4);
    game.seconds(2.1);
    EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 5");
}

TEST(WinPanel, APressDuringTheSlideOutIsDroppedButAdvancesTheLevel) {
    PuzzleFixture game;
    winTriangle(game, 2);
    game.seconds(1.1);
    game.tap("btnContinue");
    game.seconds(0.5);
    game.tap("btnRetry");
    game.tap("btnContinue");
    // The first continue made it 3, the retry left it alone and the second continue made it 4. The
    // reload reads the index at the end of the slide, so it opens 4.
    EXPECT_EQ(game.data().cLevel, 4);
    EXPECT_FALSE(game.winPanel().canShow);
    const std::string hideLine = "WinPanel.showHidePanel hide: canShow = false, timeScale = 1";
    EXPECT_EQ(game.runtime().log().count(hideLine), 1);
    // 0.5 + 1.6 = 2.1 s after the first press, just past its two-second slide. A slide restarted
    // by the later presses would still be running.
    game.seconds(1.6);
    EXPECT_EQ(game.runtime().log().count("WinPanel.OnHideCompleted: canShow = true"), 1);
    EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 5");
}

TEST(WinPanel, RetryReplaysTheSameLevelWithAFreshClock) {
    PuzzleFixture game;
    game.play(6);
    game.seconds(4);
    game.tapPath({1, 2, 3, 1});
    ASSERT_EQ(game.main().timeCount, 116);
    game.seconds(1.1);
    // btnRetry is the panel's own button; btnRetryB belongs to the board, is switched off by the
    // win and works again on the fresh screen.
    game.tap("btnRetry");
    game.seconds(2.1);
    EXPECT_EQ(game.data().cLevel, 6);
    EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 7");
    EXPECT_EQ(game.main().timeCount, 120);
    EXPECT_TRUE(game.find("btnRetryB")->getComponent<sw::Button>()->interactable);
}

TEST(WinPanel, ThePanelCoversTheBoard) {
    PuzzleFixture game;
    // chain(4) is a single row of five dots, and the winning stroke leaves the head on dot 5.
    game.play(0, {{0, chain(4)}});
    game.tapPath({1, 2, 3, 4, 5});
    ASSERT_TRUE(game.data().isWin);
    game.seconds(1.1);
    // Node 4 lies under the card and is joined to the head: were the tap to reach the board,
    // it would walk 4-5 again and fail.
    game.tapPath({4});
    EXPECT_FALSE(game.data().isfail);
}

TEST(WinPanel, OffersTheRatePromptFirstAndOtherwiseAnInterstitial) {
    for (const bool rateShows : {true, false}) {
        SCOPED_TRACE(rateShows ? "the rate prompt shows" : "the rate prompt declines");
        PuzzleFixture game;
        PuzzleHooks& hooks = game.runtime().singleton<PuzzleHooks>();
        int rateAsked = 0;
        std::vector<int> interstitials;
        // Set before the win, as the hooks are asked when the slide in completes. The returned
        // value decides whether the interstitial hook is called as well, with the level index.
        hooks.tryToShowRate = [&rateAsked, rateShows] {
            ++rateAsked;
            return rateShows;
        };
        hooks.showInterstitial = [&interstitials](std::int32_t level) {
            interstitials.push_back(level);
        };
        winTriangle(game, 9);
        game.seconds(0.9);
        EXPECT_EQ(rateAsked, 0);  // only once the panel has arrived
        game.seconds(0.2);
        EXPECT_EQ(rateAsked, 1);
        EXPECT_EQ(interstitials, rateShows ? std::vector<int>{} : std::vector<int>{9});
    }
}

TEST(WinPanel, AHideBeforeAnyWinDoesNotReload) {
    PuzzleFixture game;
    game.play(0);
    WinPanel& panel = game.winPanel();
    // The same call serves both ways: with the panel away it slides in and shows the picture for
    // two stars, and with the panel showing it slides out.
    panel.showHidePanel(2);
    game.seconds(1.1);
    ASSERT_TRUE(panel.isShowed);
    EXPECT_TRUE(game.pictureShown(2));
    panel.showHidePanel(0);
    game.seconds(2.1);
    // The panel is back at its waiting place. The reload after a slide out depends on a win, and
    // there was none.
    EXPECT_FLOAT_EQ(panelY(game), 2560);
    EXPECT_FALSE(panel.isShowed);
    EXPECT_TRUE(panel.canShow);
    EXPECT_NE(game.node(1), nullptr);   // the same screen: nothing was reloaded
    EXPECT_TRUE(game.pictureShown(2));  // pictures are only ever switched on
}

struct WinCase {
    const char* name;
    double secondsBeforeWin;  // the triangle's 3 links: 3 stars within 4 s, 2 within 9, 1 within 24
    int storedBest;           // the level's best before the win (0: none)
    int stars;
    const char* headline;
    const char* bestLine;
};

// Empty on purpose: it gives the parameterised tests their name and parameter type, while the game
// fixture is made inside the test body.
class WinLines : public ::testing::TestWithParam<WinCase> {};

TEST_P(WinLines, TheHeadlineFitsTheStarsAndTheScoreAndBestAreShown) {
    const WinCase& c = GetParam();
    PuzzleFixture game;
    // A stored 0 counts as no best, so the first case still reads as a new one.
    game.prefs().setInt("levelScore_5", c.storedBest);
    game.play(5);
    game.seconds(c.secondsBeforeWin);
    game.tapPath({1, 2, 3, 1});
    ASSERT_TRUE(game.data().isWin);
    // The win stopped the clock, so this is the score of the attempt and stays so during the
    // slide.
    const int score = game.main().timeCount;
    game.seconds(1.1);
    auto text = [&game](const char* name) {
        return game.find("PanelWin")->findDescendant(name)->getComponent<sw::Text>()->text;
    };
    EXPECT_TRUE(game.pictureShown(c.stars));
    EXPECT_EQ(text("lb_title"), c.headline);
    EXPECT_EQ(text("lb_score"), "Score: " + std::to_string(score));
    EXPECT_EQ(text("lb_best"), c.bestLine);
}

// The scores are 120 less the seconds: 118 beats nothing stored, 113 stays below 119, 100 beats
// 50, and 80 only equals 80, which is not a new best.
INSTANTIATE_TEST_SUITE_P(
    WinPanel, WinLines,
    ::testing::Values(WinCase{"ThreeStarsFirstWin", 2, 0, 3, "Perfect stroke!", "New best!"},
                      WinCase{"TwoStarsBelowTheBest", 7, 119, 2, "Well drawn!", "Best: 119"},
                      WinCase{"OneStarAboveTheBest", 20, 50, 1, "Nicely done!", "New best!"},
                      WinCase{"NoStarEqualToTheBest", 40, 80, 0, "Figure complete!", "Best: 80"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(WinPanel, HeadlinesDifferForEveryStarCount) {
    std::set<std::string> headlines;
    for (int stars = 0; stars <= 3; ++stars) {
        // The set drops duplicates, so it reaches four entries only if no two star counts share a
        // headline.
        headlines.insert(WinPanel::headlineFor(stars));
    }
    EXPECT_EQ(headlines.size(), 4U);
}

TEST(WinPanel, TheDimCoversTheWholeWindowFromTheFirstFrameAndOnlyFades) {
    PuzzleFixture game;
    game.play(0);
    // Taken before the win, as the undimmed value to compare the margins with later.
    const sw::Color margin = sw::windowMargins(game.runtime()).top;
    EXPECT_EQ(game.find("PanelWinDim"), nullptr) << "no dim before the win";
    game.tapPath({1, 2, 3, 1});
    // Below the range of alpha, so a first frame at 0 passes the check that the dim never gets
    // lighter.
    float lastAlpha = -1;
    // 61 looks: frame 0 is the tap's own frame, before the slide moves, and frame 60 comes after
    // all its steps. Position and size must hold throughout, because the dim does not travel with
    // the card.
    for (int frame = 0; frame <= 60; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame) + " of the slide in");
        sw::GameObject* dim = game.find("PanelWinDim");
        ASSERT_NE(dim, nullptr);
        EXPECT_FLOAT_EQ(dim->position().x, sw::Canvas::referenceWidth / 2);
        EXPECT_FLOAT_EQ(dim->position().y, sw::Canvas::referenceHeight / 2);
        EXPECT_FLOAT_EQ(dim->size().x, sw::Canvas::referenceWidth);
        EXPECT_FLOAT_EQ(dim->size().y, sw::Canvas::referenceHeight);
        const float alpha = dim->getComponent<sw::Image>()->color.a;
        EXPECT_GE(alpha, lastAlpha);
        lastAlpha = alpha;
        EXPECT_EQ(game.find("Share_Button"), nullptr);
        game.frames(1);
    }
    EXPECT_NEAR(lastAlpha, 0.62f, 1e-3f);
    // The window's margins darken with it.
    const sw::Color dimmed = sw::windowMargins(game.runtime()).top;
    EXPECT_LT(dimmed.r + dimmed.g + dimmed.b, margin.r + margin.g + margin.b - 0.05f);

    // Out again: the dim fades while the card leaves, and the next screen starts clear.
    game.tap("btnRetry");
    // Halfway through the two-second slide out, so the alpha must lie strictly between 0 and the
    // full 0.62. At 2.2 s the reload has happened and the dim is gone.
    game.seconds(1);
    const float leaving = game.find("PanelWinDim")->getComponent<sw::Image>()->color.a;
    EXPECT_LT(leaving, 0.62f);
    EXPECT_GT(leaving, 0);
    game.seconds(1.2);
    EXPECT_EQ(game.find("PanelWinDim"), nullptr);
    EXPECT_FALSE(game.data().isWin);
}

// What a frame would show, call by call.
class Recorder final : public sw::Renderer {
  public:
    std::vector<sw::ImageDraw> images;
    std::vector<std::string> texts;
    void beginFrameWithMargins(const sw::WindowMargins&) override {
        images.clear();
        texts.clear();
    }
    void drawImage(const sw::ImageDraw& image) override { images.push_back(image); }
    void drawText(const sw::TextDraw& text) override { texts.push_back(*text.text); }
    void endFrame() override {}
    std::string screenshot(const std::string&) override { return ""; }
};

// Whether the frame's last shape is opaque black over the whole canvas: nothing under it shows.
bool coveredInBlack(const Recorder& frame, float canvasHeight) {
    if (frame.images.empty()) {
        return false;
    }
    const sw::ImageDraw& last = frame.images.back();
    return last.shape == sw::Shape::Rect && last.color.a == 1 && last.color.r == 0 &&
           last.color.g == 0 && last.color.b == 0 && last.centre.x == 360 &&
           last.centre.y == canvasHeight / 2 && last.size.x >= 720 && last.size.y >= canvasHeight;
}

// The frames between the panel leaving and the next level: every one that could be drawn (even
// between the scene's load and its start, as a screenshot or a redraw would draw it) is either
// black all over or the next level whole, with its number and all its dots and bars, and never
// the templates or a label not yet filled in. On the phone's tall canvas as on the desktop's.
TEST(WinPanel, NoFrameAfterThePanelLeavesShowsTheNextScreenHalfBuilt) {
    for (float height : {1280.0f, 1558.0f}) {
        SCOPED_TRACE(height);
        PuzzleFixture game;
        game.runtime().setCanvasHeight(height);
        winTriangle(game, 3);
        game.seconds(1.2);
        ASSERT_TRUE(game.tap("btnContinue"));
        const sw::GameObject* oldBoard = game.find("gamePanel");
        Recorder frame;
        int blackFrames = 0;
        bool reloaded = false;
        for (int i = 0; i < 60 * 4; ++i) {
            game.frames(1);
            frame.beginFrameWithMargins({});
            sw::drawScene(game.runtime(), frame);
            if (!reloaded && game.find("gamePanel") != oldBoard) {
                reloaded = true;  // this frame ended with the load: nothing of it has started
            }
            if (!reloaded) {
                continue;
            }
            if (coveredInBlack(frame, height)) {
                ++blackFrames;
                continue;
            }
            const auto shows = [&](const std::string& text) {
                return std::find(frame.texts.begin(), frame.texts.end(), text) != frame.texts.end();
            };
            EXPECT_TRUE(shows("LEVEL 5")) << "frame " << i;
            EXPECT_FALSE(shows("LEVEL")) << "frame " << i;
            EXPECT_EQ(game.find("nodeOri"), nullptr) << "frame " << i;
            EXPECT_EQ(game.find("linkLine"), nullptr) << "frame " << i;
            for (const char* name :
                 {"node_1", "node_2", "node_3", "linkLine_1_2", "linkLine_1_3", "linkLine_2_3"}) {
                EXPECT_NE(game.find(name), nullptr) << name << ", frame " << i;
            }
            break;
        }
        EXPECT_TRUE(reloaded);
        EXPECT_GE(blackFrames, 1) << "the frame right after the load is covered";
    }
}

}  // namespace
