// A window draws only the frames whose picture changed, and knows how long it may sleep.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

// Time in these tests passes in steps of 1/60 s, one per runFrame call, so 60 frames make one
// second and 30 make half of one. The expected waits below are worked out from that and don't
// depend on how fast the machine runs.
constexpr double kFrame = 1.0 / 60;

class CountingRenderer final : public sw::Renderer {
  public:
    int frames = 0;
    void beginFrameWithMargins(const sw::WindowMargins&) override { ++frames; }
    void drawImage(const sw::ImageDraw&) override {}
    void drawText(const sw::TextDraw&) override {}
    void endFrame() override {}
    std::string screenshot(const std::string&) override { return ""; }
};

// Offers each kind of wait as a routine of its own, so a test can put exactly one reason for
// waking into the schedule. A routine is over as soon as its single wait is.
class Waiting : public sw::ComponentOf<Waiting> {
  public:
    sw::Routine gameSeconds(double seconds) { co_await sw::waitSeconds(seconds); }
    sw::Routine realSeconds(double seconds) { co_await sw::waitRealSeconds(seconds); }
    sw::Routine oneFrame() { co_await sw::nextFrame(); }
    // The condition is false each time it is asked, so this routine ends only when it is stopped
    // from outside.
    sw::Routine condition() {
        co_await sw::waitUntil([] { return false; });
    }
};

// A small scene: a panel with a shape and a label, as any screen is made.
class StillScene : public testing::Test {
  protected:
    // Leaves every test with a settled scene. The two frames at the end let the new component
    // start and the first picture be drawn; without them a test would begin with a frame already
    // owed, and both the count of 1 and the infinite wait would fail.
    void SetUp() override {
        runtime.setRenderer(&renderer);
        runtime.setDrawEveryFrame(true);
        runtime.setDrawOnlyWhenChanged(true);
        panel = &runtime.createObject("panel");
        shape = &panel->addComponent<sw::Image>();
        sw::GameObject& labelObject = runtime.createObject("label", panel);
        label = &labelObject.addComponent<sw::Text>();
        label->text = "120";
        waiting = &runtime.createObject("waiting").addComponent<Waiting>();
        frames(2);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            runtime.runFrame(kFrame);
        }
    }

    sw::Runtime runtime;
    CountingRenderer renderer;
    // The runtime owns the objects and components; these are plain pointers into it. A test that
    // loads another scene must not use them afterwards.
    sw::GameObject* panel = nullptr;
    sw::Image* shape = nullptr;
    sw::Text* label = nullptr;
    Waiting* waiting = nullptr;
};

TEST_F(StillScene, AStillSceneIsDrawnOnceAndEveryChangeOfThePictureDrawsAgain) {
    // SetUp ran two frames: the first drew the new scene, the second found the same picture and
    // was skipped.
    EXPECT_EQ(renderer.frames, 1);
    frames(30);
    EXPECT_EQ(renderer.frames, 1) << "nothing changed";
    EXPECT_FALSE(runtime.drewLastFrame());

    // Each change is made the way components make them: straight into the fields.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"moved",
         [&] {
             panel->setLocalPosition({10, 20, 0});
         }},
        {"turned", [&] { panel->setLocalRotation(15); }},
        {"scaled",
         [&] {
             panel->setLocalScale({2, 2});
         }},
        {"resized",
         [&] {
             panel->setSize({40, 50});
         }},
        {"colour",
         [&] {
             shape->color = {1, 0, 0, 1};
         }},
        {"alpha", [&] { shape->color.a = 0.5f; }},
        {"outline", [&] { shape->outlineWidth = 3; }},
        {"shape", [&] { shape->shape = sw::Shape::Circle; }},
        {"text", [&] { label->text = "119"; }},
        {"text colour",
         [&] {
             label->color = {0, 0, 0, 1};
         }},
        {"font size", [&] { label->fontSize = 50; }},
        {"hidden", [&] { label->gameObject().setActive(false); }},
        {"shown", [&] { label->gameObject().setActive(true); }},
        {"disabled", [&] { shape->setEnabled(false); }},
        {"appeared", [&] { runtime.createObject("new").addComponent<sw::Image>(); }},
        {"gone", [&] { runtime.destroy(*runtime.find("new")); }},
        {"margin",
         [&] {
             // The margin colour belongs to the runtime and not to an object, so it has to count
             // as part of the picture by itself.
             runtime.marginColor = {0, 0, 0, 1};
         }},
        {"asked", [&] { runtime.requestRedraw(); }},
    };
    // The changes pile up on one scene, so their order matters: "shown" needs "hidden" before it,
    // and "gone" needs the object made by "appeared". A new entry must set a value that differs
    // from what the earlier ones left, or nothing will be drawn for it.
    for (const auto& [what, change] : changes) {
        const int before = renderer.frames;
        change();
        frames(2);  // a destruction lands at the end of its frame, so it shows in the next
        // Other changes are drawn in the first of the two frames and leave the second still, while
        // the destruction is drawn in the second. The difference is 1 either way.
        EXPECT_EQ(renderer.frames - before, 1) << what;
        frames(5);
        EXPECT_EQ(renderer.frames - before, 1) << what << ": drawn once, then still again";
    }
}

TEST_F(StillScene, ARunningTweenDrawsEveryFrameAndTheSceneIsStillAfterIt) {
    sw::TweenOptions options;
    options.time = 0.5f;
    runtime.tweener().moveTo(*panel, {100, 0, 0}, options);
    // A running tween moves something in each frame, so there is no time to sleep.
    EXPECT_EQ(runtime.secondsUntilDue(), 0);
    const int before = renderer.frames;
    frames(30);
    // At 60 frames a second the tween takes 0.5 * 60 = 30 frames. The bound leaves two to spare,
    // because a frame that shows the unchanged start value has nothing new to draw.
    EXPECT_GE(renderer.frames - before, 28);
    // Ten more frames carry the tween past its end before the count is taken, so rounding in the
    // last step can't upset the comparison.
    frames(10);
    const int after = renderer.frames;
    frames(10);
    EXPECT_EQ(renderer.frames, after);
}

// A card that slides as one picture is drawn in whole-pixel places while it moves; the frame
// after it stops is due and drawn even though nothing changed, to put it where it is, and then
// the scene is still.
TEST_F(StillScene, TheFrameAfterAMovingLayerStopsIsDrawnOnceMore) {
    panel->addComponent<sw::MovingLayer>();
    label->text = "119";  // a frame drawn with the layer
    frames(3);
    const int before = renderer.frames;
    panel->setLocalPosition({0, 40, 0});
    frames(1);
    EXPECT_EQ(renderer.frames - before, 1);
    EXPECT_EQ(runtime.secondsUntilDue(), 0) << "the layer goes in place next";
    frames(1);
    EXPECT_EQ(renderer.frames - before, 2);
    EXPECT_TRUE(std::isinf(runtime.secondsUntilDue()));
    frames(5);
    EXPECT_EQ(renderer.frames - before, 2) << "then still";
}

TEST_F(StillScene, TheTimeUntilDueIsTheNextTimedRoutineOrNoneAndZeroForFrameWaits) {
    // Infinity means that nothing will come due by itself, so the window may sleep until something
    // from outside wakes it.
    EXPECT_TRUE(std::isinf(runtime.secondsUntilDue())) << "nothing scheduled";

    runtime.startRoutine(*waiting, waiting->gameSeconds(2));
    runtime.startRoutine(*waiting, waiting->realSeconds(1.5));
    // Of the two waits, 2 s and 1.5 s, the nearer one decides.
    EXPECT_NEAR(runtime.secondsUntilDue(), 1.5, 1e-9);
    frames(60);
    // 60 frames took 1 s off both waits: 1.5 - 1 = 0.5 s for the real-time one, still the nearer.
    EXPECT_NEAR(runtime.secondsUntilDue(), 0.5, 1e-6);
    frames(30);  // the real-time wait is over; the game-time one is a second away
    // After 90 frames 1.5 s have passed, so the game-time wait has 2 - 1.5 = 0.5 s to go and now
    // decides alone.
    EXPECT_NEAR(runtime.secondsUntilDue(), 0.5, 1e-6);
    // At half speed a game second takes two real ones; stopped, it never comes by itself.
    runtime.time().setTimeScale(0.5f);
    // The answer is in real seconds: the 0.5 game seconds left, divided by a scale of 0.5, make
    // 1.0.
    EXPECT_NEAR(runtime.secondsUntilDue(), 1.0, 1e-6);
    runtime.time().setTimeScale(0);
    EXPECT_TRUE(std::isinf(runtime.secondsUntilDue()));
    runtime.time().setTimeScale(1);

    runtime.startRoutine(*waiting, waiting->oneFrame());
    // The game-time wait is still pending, but a routine waiting for the next frame is due sooner
    // than any timed one.
    EXPECT_EQ(runtime.secondsUntilDue(), 0);
    frames(2);
    runtime.startRoutine(*waiting, waiting->condition());
    EXPECT_EQ(runtime.secondsUntilDue(), 0) << "a condition is asked every frame";
    // This also ends the game-time wait, which after two more frames still had about 0.47 s to go.
    // Otherwise the time until due would be finite here.
    runtime.stopRoutines(*waiting);
    EXPECT_TRUE(std::isinf(runtime.secondsUntilDue()));

    runtime.pushKey("enter");
    EXPECT_EQ(runtime.secondsUntilDue(), 0) << "input waiting for its frame";
}

// Changes made after the frame's drawing (a scene load, an end-of-frame routine) and components
// still to start ask for the next frame at once.
class LateChange : public sw::ComponentOf<LateChange> {
  public:
    sw::Image* image = nullptr;
    // Resumes once the frame has been drawn, so the new colour is missing from the picture just
    // shown. The image must be set before the routine runs.
    sw::Routine recolourAtTheEnd() {
        co_await sw::endOfFrame();
        image->color = {0, 0, 1, 1};
    }
};

TEST_F(StillScene, ChangesAfterTheDrawingAndNewComponentsAreDueAtOnce) {
    EXPECT_TRUE(std::isinf(runtime.secondsUntilDue()));
    LateChange& late = runtime.createObject("late").addComponent<LateChange>();
    late.image = shape;
    EXPECT_EQ(runtime.secondsUntilDue(), 0) << "a component that has not started";
    // These frames start the component and settle the scene, so that the next zero can only come
    // from the recolouring.
    frames(2);
    ASSERT_TRUE(std::isinf(runtime.secondsUntilDue()));
    runtime.startRoutine(late, late.recolourAtTheEnd());
    frames(1);
    // The routine is finished and no wait is left; what is due is the difference between the scene
    // and the picture last drawn.
    EXPECT_EQ(runtime.secondsUntilDue(), 0) << "recoloured after the drawing";
    frames(1);
    EXPECT_TRUE(runtime.drewLastFrame());
    EXPECT_TRUE(std::isinf(runtime.secondsUntilDue()));

    runtime.registerScene("Other", [](sw::Runtime& rt) {
        rt.createObject("other").addComponent<sw::Image>().color = {0, 1, 0, 1};
    });
    // This only asks for the load; the scene is built during the next frame.
    runtime.loadScene("Other");
    EXPECT_EQ(runtime.secondsUntilDue(), 0) << "a load asked for";
    frames(1);  // the load happens after the drawing
    EXPECT_EQ(runtime.secondsUntilDue(), 0) << "the new scene is not on screen yet";
}

TEST_F(StillScene, AnHttpRequestInFlightKeepsFramesComing) {
    class HeldHttp final : public sw::HttpClient {
      public:
        std::shared_ptr<sw::HttpRequest> send(sw::HttpRequest description) override {
            auto request = std::make_shared<sw::HttpRequest>(std::move(description));
            sent_.push_back(request);
            return request;
        }
        void poll() override {}
    };
    runtime.setHttp(std::make_unique<HeldHttp>());
    auto request = runtime.http().get("http://127.0.0.1:1/");
    EXPECT_EQ(runtime.secondsUntilDue(), 0);
    request->done = true;
    EXPECT_TRUE(std::isinf(runtime.secondsUntilDue()));
}

TEST(SceneSignature, EqualScenesSignAlikeAndOrderCounts) {
    sw::Runtime runtime;
    sw::GameObject& a = runtime.createObject("a");
    a.addComponent<sw::Image>().color = {1, 0, 0, 1};
    sw::GameObject& b = runtime.createObject("b");
    b.addComponent<sw::Image>().color = {0, 1, 0, 1};
    const std::uint64_t first = sw::sceneSignature(runtime);
    // Signing twice without a change gives the same number, which is what lets a still frame be
    // skipped.
    EXPECT_EQ(sw::sceneSignature(runtime), first);
    b.setAsFirstSibling();  // the green one now lies under the red one
    EXPECT_NE(sw::sceneSignature(runtime), first);
    a.setAsFirstSibling();
    // With the old order back the old signature returns, so it depends on what the scene holds now
    // and not on how it got there.
    EXPECT_EQ(sw::sceneSignature(runtime), first);
    // Text of the same length but other letters.
    sw::Text& text = runtime.createObject("t").addComponent<sw::Text>();
    text.text = "12";
    const std::uint64_t twelve = sw::sceneSignature(runtime);
    text.text = "21";
    EXPECT_NE(sw::sceneSignature(runtime), twelve);
}

}  // namespace
