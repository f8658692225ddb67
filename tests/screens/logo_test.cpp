// The logo scene: its timed switch to the main menu, the notch layout object that removes itself,
// the diagnostic logger, and the level loader it makes for the whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "scenes/style.h"
#include "screens/iphone_x_activator.h"
#include "screens/logo_scene_manager.h"
#include "tests/support/play.h"

namespace {

using testing_support::PlayFixture;

// Runs the logo scene frame by frame and checks what its objects do on their own: the timed change
// of scene, the objects that remove themselves or outlive the scene, the logged life events and
// the emblem drawn bar by bar. Each test builds its own runtime through PlayFixture, and time
// moves only when a test asks for frames or seconds. Several results depend on the moment they are
// read, since some values are set during the load, before the first frame, and some objects are
// gone a frame later.
LogoSceneManager* logoManager(PlayFixture& game) {
    sw::GameObject* object = game.find("LogoSceneManager");
    return object != nullptr ? object->getComponent<LogoSceneManager>() : nullptr;
}

TEST(LogoScene, SwitchesToTheMainMenuThreeSecondsAfterItStartsWithoutAFade) {
    PlayFixture game;
    game.runtime().loadSceneNow("Logo");
    ASSERT_NE(logoManager(game), nullptr);
    EXPECT_EQ(logoManager(game)->sceneToLoad, "MainMenu");
    EXPECT_EQ(logoManager(game)->animationTime, 3);

    // It starts in the first frame, so the switch is due 3 s after that one.
    game.frames(1);
    // The loop runs 179 frames after the starting one and checks before each. The check after it
    // still finds the logo, and the next frame, number 180 at 60 a second, completes the 3 s.
    for (int frame = 1; frame < 180; ++frame) {
        ASSERT_EQ(game.runtime().sceneName(), "Logo") << "frame " << frame;
        const sw::GameObject* mask = game.find("mask");
        ASSERT_EQ(mask, nullptr) << "no overlay covers the logo, frame " << frame;
        game.frames(1);
    }
    ASSERT_EQ(game.runtime().sceneName(), "Logo");
    game.frames(1);
    EXPECT_EQ(game.runtime().sceneName(), "MainMenu");
    EXPECT_EQ(game.find("logoFigure"), nullptr) << "the logo's objects are gone";
}

TEST(LogoScene, AnUnknownSceneIsLoggedAndNothingIsLoaded) {
    PlayFixture game;
    game.runtime().loadSceneNow("Logo");
    // Changed before the first frame, so the new name is in place when the manager starts.
    logoManager(game)->sceneToLoad = "Nowhere";
    game.seconds(4);
    EXPECT_EQ(game.runtime().sceneName(), "Logo");
    EXPECT_NE(game.find("logoFigure"), nullptr) << "the logo stays";
    // Exactly one message after 4 s: the failed switch is not tried again each frame.
    ASSERT_EQ(game.runtime().log().count("Scene \"Nowhere\" is not registered; nothing loaded"), 1);
    // The count above looks at the text only, so the level is checked here.
    for (const auto& line : game.runtime().log().captured()) {
        if (line.text.find("Nowhere") != std::string::npos) {
            EXPECT_EQ(line.level, sw::LogLevel::Error);
        }
    }
}

TEST(LogoScene, TheLevelLoaderIsMadeOnceAndOutlivesTheLogo) {
    PlayFixture game;
    game.runtime().loadSceneNow("Logo");
    game.frames(1);
    // Loading the scene again runs its set-up a second time, with the first loader still alive. A
    // second loader would show in the count below.
    game.runtime().loadSceneNow("Logo");
    game.frames(1);
    ASSERT_EQ(game.runtime().findAll("LevelData").size(), 1u);
    sw::GameObject* loader = game.find("LevelData");
    EXPECT_TRUE(loader->persistent());
    game.seconds(3.1);
    EXPECT_EQ(game.runtime().sceneName(), "MainMenu");
    // Compares the pointers, so a loader destroyed and made anew during the change of scene would
    // not pass.
    EXPECT_EQ(game.find("LevelData"), loader);
}

TEST(LogoScene, TheNotchLayoutObjectRemovesItselfAtLoad) {
    PlayFixture game;
    EXPECT_FALSE(iPhoneXActivator::iphoneXTest().has_value()) << "nothing carried over";
    game.runtime().loadSceneNow("Logo");
    // Read before any frame has run: the value is set during the load itself.
    EXPECT_EQ(iPhoneXActivator::iphoneXTest(), std::optional<bool>(true));
    game.frames(1);
    EXPECT_EQ(game.find("iPhoneXLayout"), nullptr);
    // The value does not belong to the object and stays after the object is gone.
    EXPECT_EQ(iPhoneXActivator::iphoneXTest(), std::optional<bool>(true));
    EXPECT_FALSE(iPhoneXActivator::deviceIsIphoneX());
}

TEST(LogoScene, LaterActivatorsTakeTheFirstTestValueOfTheRun) {
    PlayFixture game;
    iPhoneXActivator& first =
        game.runtime().createObject("layoutA").addComponent<iPhoneXActivator>();
    // Read before the next frame, because that frame removes the object and leaves the reference
    // dangling.
    EXPECT_TRUE(first.test);
    EXPECT_EQ(iPhoneXActivator::iphoneXTest(), std::optional<bool>(true));
    game.frames(1);
    EXPECT_EQ(game.find("layoutA"), nullptr);

    sw::GameObject& later = game.runtime().createObject("layoutB");
    // On an active object the component awakes as soon as it is added, as the first one did.
    // Switching the object off first leaves room to set test before that happens.
    later.setActive(false);
    iPhoneXActivator& second = later.addComponent<iPhoneXActivator>();
    second.test = false;
    later.setActive(true);  // awakes now
    EXPECT_TRUE(second.test) << "the first value wins";
    game.frames(1);
    EXPECT_EQ(game.find("layoutB"), nullptr);

    // Made while the first fixture still exists; the new fixture must empty the shared value, or
    // the false set below would be replaced by the earlier true.
    PlayFixture nextRun;
    sw::GameObject& fresh = nextRun.runtime().createObject("layoutC");
    fresh.setActive(false);
    fresh.addComponent<iPhoneXActivator>().test = false;
    fresh.setActive(true);
    EXPECT_EQ(iPhoneXActivator::iphoneXTest(), std::optional<bool>(false))
        << "a new run starts empty";
}

TEST(LogoScene, AwakeTesterLogsEachMomentOfItsLife) {
    PlayFixture game;
    game.runtime().loadSceneNow("Logo");
    game.frames(1);
    const sw::Log& log = game.runtime().log();
    std::vector<std::string> lines;
    for (const auto& line : log.captured()) {
        if (line.text.rfind("AwakeTester:", 0) == 0) {
            lines.push_back(line.text);
        }
    }
    // Compares the whole list, so the order counts and a repeated or additional AwakeTester line
    // fails as well.
    EXPECT_EQ(lines, (std::vector<std::string>{"AwakeTester:Awake", "AwakeTester:OnEnable",
                                               "AwakeTester:Start"}));
    sw::GameObject* tester = game.find("AwakeTester");
    ASSERT_NE(tester, nullptr);
    tester->setActive(false);
    // Switching off and on again adds one OnEnable. Awake and Start belong to the first activation
    // and stay at one each.
    tester->setActive(true);
    game.frames(1);
    EXPECT_EQ(log.count("AwakeTester:OnEnable"), 2);
    EXPECT_EQ(log.count("AwakeTester:Awake"), 1);
    EXPECT_EQ(log.count("AwakeTester:Start"), 1);
}

TEST(LogoScene, TheEmblemIsDrawnStrokeByStroke) {
    PlayFixture game;
    game.runtime().loadSceneNow("Logo");
    game.frames(1);
    EXPECT_EQ(game.find("figureBar0"), nullptr) << "nothing drawn yet";
    game.seconds(1.0);
    EXPECT_NE(game.find("figureBar0"), nullptr);
    EXPECT_EQ(game.find("figureBar7"), nullptr) << "still drawing";
    // 2.2 s have now passed since the first frame, enough for all eight bars.
    game.seconds(1.2);
    for (int bar = 0; bar < 8; ++bar) {
        EXPECT_NE(game.find("figureBar" + std::to_string(bar)), nullptr) << bar;
    }
}

TEST(LogoScene, TheEmblemIsARealOneStrokeFigure) {
    PlayFixture game;
    sw::GameObject& parent = game.runtime().createObject("holder");
    const style::StrokeFigure figure =
        style::makeStrokeFigure(game.runtime(), "figure", parent, {0, 0}, 100, {}, {});
    // Nine stops joined in turn make eight bars.
    ASSERT_EQ(figure.path.size(), 9u);
    // Bars already walked, each kept with the smaller dot first. Going from 3 to 0 and from 0 to 3
    // both give {0, 3}, so a bar used again in the other direction is caught, since insert then
    // reports false.
    std::set<std::pair<int, int>> walked;
    for (std::size_t k = 0; k + 1 < figure.path.size(); ++k) {
        const int a = figure.path[k];
        const int b = figure.path[k + 1];
        EXPECT_TRUE(walked.insert({std::min(a, b), std::max(a, b)}).second)
            << "bar " << k << " walks a bar twice";
        const sw::GameObject* bar = figure.root->child("figureBar" + std::to_string(k));
        const sw::GameObject* from = figure.root->child("figureDot" + std::to_string(a));
        const sw::GameObject* to = figure.root->child("figureDot" + std::to_string(b));
        ASSERT_TRUE(bar && from && to);
        // The bar lies between the two dots it joins.
        EXPECT_NEAR(bar->localPosition().x, (from->localPosition().x + to->localPosition().x) / 2,
                    1e-3);
        EXPECT_NEAR(bar->localPosition().y, (from->localPosition().y + to->localPosition().y) / 2,
                    1e-3);
        const float angle = std::atan2(to->localPosition().y - from->localPosition().y,
                                       to->localPosition().x - from->localPosition().x);
        // The rotation is in degrees and follows the direction of travel: a bar going up and to
        // the right at equal rates has 45, and the same bar walked backwards would have -135.
        EXPECT_NEAR(bar->localRotation(), angle * 180 / 3.14159265f, 1e-2);
    }
    // The house: the square, both diagonals and the two sides of the roof.
    EXPECT_EQ(walked, (std::set<std::pair<int, int>>{
                          {0, 1}, {1, 2}, {2, 3}, {0, 3}, {0, 2}, {1, 3}, {2, 4}, {3, 4}}));
}

}  // namespace
