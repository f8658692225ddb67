// Routines, game and real time, tweens and eases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

// A fixed step makes the tests count in frames: 60 of them stand for one second, however fast the
// test itself runs.
constexpr double kFrame = 1.0 / 60;

void run(sw::Runtime& runtime, int frames) {
    for (int i = 0; i < frames; ++i)
        runtime.runFrame(kFrame);
}

// Counts finished waits of each kind.
class Waiter : public sw::ComponentOf<Waiter> {
  public:
    int gameWaits = 0;
    int realWaits = 0;
    int conditionWaits = 0;
    bool flag = false;
    // The counter goes up after the wait, so it shows that the routine was resumed and not merely
    // started.
    sw::Routine gameSecond() {
        co_await sw::waitSeconds(1);
        ++gameWaits;
    }
    sw::Routine realSecond() {
        co_await sw::waitRealSeconds(1);
        ++realWaits;
    }
    // The condition reads the flag through this component, so the routine must not outlive it. The
    // runtime stops a routine whose owner is destroyed, as a test below checks.
    sw::Routine untilFlag() {
        co_await sw::waitUntil([this] { return flag; });
        ++conditionWaits;
    }
};

TEST(Routines, AOneSecondWaitEndsAfterSixtyFrames) {
    sw::Runtime runtime;
    auto& waiter = runtime.createObject("w").addComponent<Waiter>();
    runtime.startRoutine(waiter, waiter.gameSecond());
    // 59 frames are one sixtieth short of the second, so the wait must still be pending; the next
    // frame ends it.
    run(runtime, 59);
    EXPECT_EQ(waiter.gameWaits, 0);
    run(runtime, 1);
    EXPECT_EQ(waiter.gameWaits, 1);
}

TEST(Routines, TimeScaleZeroFreezesGameWaitsButNotRealWaits) {
    sw::Runtime runtime;
    auto& waiter = runtime.createObject("w").addComponent<Waiter>();
    runtime.startRoutine(waiter, waiter.gameSecond());
    runtime.startRoutine(waiter, waiter.realSecond());
    runtime.time().setTimeScale(0);
    // Two seconds of real time, enough for the real wait to finish while game time stays at 0.
    run(runtime, 120);
    EXPECT_EQ(waiter.gameWaits, 0);
    EXPECT_EQ(waiter.realWaits, 1);
    EXPECT_DOUBLE_EQ(runtime.time().gameTime(), 0);
    runtime.time().setTimeScale(1);
    // No game time passed while frozen, so the game wait still needs its whole second, 60 frames.
    run(runtime, 60);
    EXPECT_EQ(waiter.gameWaits, 1);
}

TEST(Routines, StopWhenTheOwnerIsDestroyedOrDeactivated) {
    sw::Runtime runtime;
    auto& destroyed = runtime.createObject("a").addComponent<Waiter>();
    auto& deactivated = runtime.createObject("b").addComponent<Waiter>();
    runtime.startRoutine(destroyed, destroyed.untilFlag());
    runtime.startRoutine(deactivated, deactivated.untilFlag());
    sw::Weak<Waiter> alive(&deactivated);
    EXPECT_EQ(runtime.routineCount(), 2);
    runtime.destroyNow(destroyed.gameObject());
    deactivated.gameObject().setActive(false);
    // One owner was destroyed and the other switched off; after this frame neither routine may be
    // counted.
    run(runtime, 1);
    EXPECT_EQ(runtime.routineCount(), 0);
    // Coming back does not bring the routine back.
    deactivated.gameObject().setActive(true);
    // With the flag set, a routine that was still waiting would resume and count. The 0 below
    // therefore proves that it was dropped, not paused.
    deactivated.flag = true;
    run(runtime, 2);
    EXPECT_EQ(alive->conditionWaits, 0);
}

TEST(Routines, ConditionWaitsResumeWhenTheConditionHolds) {
    sw::Runtime runtime;
    auto& waiter = runtime.createObject("w").addComponent<Waiter>();
    runtime.startRoutine(waiter, waiter.untilFlag());
    run(runtime, 5);
    EXPECT_EQ(waiter.conditionWaits, 0);
    waiter.flag = true;
    run(runtime, 1);
    EXPECT_EQ(waiter.conditionWaits, 1);
}

// Waits on a reply that its own frame keeps alive.
class ReplyWaiter : public sw::ComponentOf<ReplyWaiter> {
  public:
    bool resumed = false;
    // The reply is taken by value, so the coroutine frame holds its own share of it. The condition
    // captures that copy by reference and adds no share, which is why the count is 2 while
    // waiting.
    sw::Routine awaitReply(std::shared_ptr<bool> reply) {
        co_await sw::waitUntil([&reply] { return *reply; });
        resumed = true;
    }
};

TEST(Routines, AConditionWaitResumesAndReleasesItsFrameOnce) {
    sw::Runtime runtime;
    auto& waiter = runtime.createObject("w").addComponent<ReplyWaiter>();
    auto reply = std::make_shared<bool>(false);
    runtime.startRoutine(waiter, waiter.awaitReply(reply));
    EXPECT_EQ(reply.use_count(), 2) << "ours and the routine's own argument";
    *reply = true;
    run(runtime, 1);
    EXPECT_TRUE(waiter.resumed);
    // Back to the test's own share: the finished frame was destroyed and released its argument. A
    // leaked frame would leave the count at 2.
    EXPECT_EQ(reply.use_count(), 1);
}

TEST(Eases, EaseOutExpoAtHalfTimeIsAllButOneThirtySecond) {
    // Half time gives 1 - 2^-5, which is 0.96875. The tween tests below rely on this value.
    EXPECT_FLOAT_EQ(sw::ease::easeOutExpo(0.5f), 1.0f - std::pow(2.0f, -5.0f));
    EXPECT_FLOAT_EQ(sw::ease::easeOutExpo(0), 0);
    EXPECT_FLOAT_EQ(sw::ease::easeOutExpo(1), 1);
    EXPECT_EQ(sw::easeByName("easeOutExpo"), &sw::ease::easeOutExpo);
    EXPECT_EQ(sw::easeByName("linear"), &sw::ease::linear);
    // An unknown name gives a null pointer, so a caller has to check before using the ease.
    EXPECT_EQ(sw::easeByName("bounceEverywhere"), nullptr);
}

// Keeps the values a tween hands it, and the completion.
class Listener : public sw::ComponentOf<Listener> {
  public:
    // Starts at -1, outside the 0 to 1 range tweened below, so a value that was never delivered
    // cannot pass for a real one.
    float last = -1;
    sw::Color lastColour;
    int updates = 0;
    int completions = 0;
    std::string completionScene;
    int* calls = nullptr;  // counts every call, kept outside the component
    void OnUpdateTween(float value) {
        last = value;
        ++updates;
        if (calls != nullptr)
            ++*calls;
    }
    void OnColour(sw::Color value) {
        lastColour = value;
        ++updates;
    }
    void done(const std::string& scene) {
        ++completions;
        completionScene = scene;
        if (calls != nullptr)
            ++*calls;
    }
};

TEST(Tweens, ValueTweenDefaultsToOneSecondEaseOutExpoAndCompletesWithItsParameter) {
    sw::Runtime runtime;
    sw::GameObject& owner = runtime.createObject("mask");
    auto& listener = runtime.createObject("screen").addComponent<Listener>();
    // Left at its defaults, since the one second and the easeOutExpo curve are what this test
    // checks.
    sw::TweenOptions options;
    options.onComplete = [done = sw::weakCall(listener, &Listener::done)] { done("LevelMenu"); };
    runtime.tweener().valueTo(owner, 1.0f, 0.0f, options,
                              sw::weakCall(listener, &Listener::OnUpdateTween));
    // The first frame shows the start value and uses up no time. A tween of one second therefore
    // ends on frame 61, not 60.
    run(runtime, 1);
    EXPECT_FLOAT_EQ(listener.last, 1) << "the first step shows the start value";
    // Frame 31 is 30 sixtieths in. The ease gives 31/32 there, so going from 1 to 0 leaves 1/32.
    run(runtime, 30);
    EXPECT_NEAR(listener.last, 1.0f / 32, 1e-5) << "half a second in";
    // Now at frame 60, with 59 sixtieths elapsed: one frame before the end, so completion must not
    // have been called.
    run(runtime, 29);
    EXPECT_EQ(listener.completions, 0);
    run(runtime, 1);
    EXPECT_FLOAT_EQ(listener.last, 0);
    EXPECT_EQ(listener.completions, 1);
    EXPECT_EQ(listener.completionScene, "LevelMenu");
    // Further frames must not call the completion again.
    run(runtime, 10);
    EXPECT_EQ(listener.completions, 1);
    EXPECT_EQ(runtime.tweener().runningCount(), 0);
}

TEST(Tweens, TimeScaleZeroFreezesTweensUnlessTheyRunInRealTime) {
    sw::Runtime runtime;
    sw::GameObject& game = runtime.createObject("game");
    sw::GameObject& real = runtime.createObject("real");
    sw::TweenOptions options;
    // A linear ease makes the halfway position simply half the distance, 50 of 100.
    options.ease = sw::ease::linear;
    runtime.tweener().moveToX(game, 100, options);
    // Set after the first tween was started; the test expects it to affect just the second one.
    options.realTime = true;
    runtime.tweener().moveToX(real, 100, options);
    runtime.time().setTimeScale(0);
    // One starting frame and 30 more are half a second of real time, so the real-time tween stands
    // at 50 while the other has not left 0.
    run(runtime, 31);
    EXPECT_FLOAT_EQ(game.position().x, 0);
    EXPECT_NEAR(real.position().x, 50, 1e-3);
}

TEST(Tweens, MoveOfOneAxisKeepsTheOthersAndLocalMovesUseParentSpace) {
    sw::Runtime runtime;
    sw::GameObject& parent = runtime.createObject("holder");
    parent.setLocalPosition({100, 0, 0});
    sw::GameObject& panel = runtime.createObject("panel", &parent);
    panel.setLocalPosition({10, 2560, 0});
    sw::TweenOptions options;
    // Without the local option the target is in world space. The holder is at x 100 and the panel
    // at local x 10, so world x must stay 110 while y moves.
    runtime.tweener().moveToY(panel, 640, options);
    run(runtime, 61);
    EXPECT_FLOAT_EQ(panel.position().y, 640);
    EXPECT_FLOAT_EQ(panel.position().x, 110);

    options.local = true;
    options.time = 0.3f;
    runtime.tweener().moveTo(panel, {-50, 640, 0}, options);
    // 0.3 seconds take 18 frames after the starting one, so 20 leaves one to spare. Local x -50
    // under a holder at 100 is world x 50.
    run(runtime, 20);
    EXPECT_FLOAT_EQ(panel.localPosition().x, -50);
    EXPECT_FLOAT_EQ(panel.position().x, 50);
}

TEST(Tweens, ColourTweenAndATweenWhoseTargetIsGone) {
    sw::Runtime runtime;
    auto& listener = runtime.createObject("dot").addComponent<Listener>();
    sw::TweenOptions options;
    options.time = 0.3f;
    runtime.tweener().valueTo(listener.gameObject(), sw::Color{1, 1, 1, 1}, sw::Color{0, 1, 0, 1},
                              options, sw::weakCall(listener, &Listener::OnColour));
    run(runtime, 19);
    EXPECT_EQ(listener.lastColour, (sw::Color{0, 1, 0, 1}));

    sw::GameObject& doomed = runtime.createObject("doomed");
    runtime.tweener().moveToX(doomed, 100, {});
    // Destroyed before the tween has had a single frame; the tween must be dropped without
    // touching the object.
    runtime.destroyNow(doomed);
    run(runtime, 2);
    EXPECT_EQ(runtime.tweener().runningCount(), 0);
}

// A tween of one object calling a component of another: once that component is gone (removed,
// or its object destroyed) its calls are skipped and the tween still runs to its end.
TEST(Tweens, CallsOnAComponentThatIsGoneAreSkipped) {
    for (const bool wholeObject : {false, true}) {
        SCOPED_TRACE(wholeObject ? "object destroyed" : "component removed");
        sw::Runtime runtime;
        sw::GameObject& mask = runtime.createObject("mask");
        sw::GameObject& screen = runtime.createObject("screen");
        auto& listener = screen.addComponent<Listener>();
        // The count lives in the test because the listener itself cannot be read once it is gone.
        int calls = 0;
        listener.calls = &calls;
        sw::TweenOptions options;
        options.time = 0.5f;
        options.onComplete = [done = sw::weakCall(listener, &Listener::done)] { done("x"); };
        // The tween belongs to the mask, which survives, while its calls go to the screen's
        // listener. So losing the listener does not end the tween.
        runtime.tweener().valueTo(mask, 0.0f, 1.0f, options,
                                  sw::weakCall(listener, &Listener::OnUpdateTween));
        run(runtime, 5);
        ASSERT_EQ(calls, 5);
        if (wholeObject) {
            runtime.destroyNow(screen);
        } else {
            screen.removeComponent(listener);
        }
        // The tween needs 31 frames and has had 5, so 60 more carry it well past its end, where
        // the completion would have been called.
        run(runtime, 60);
        EXPECT_EQ(calls, 5) << "no update and no completion after it went";
        EXPECT_EQ(runtime.tweener().runningCount(), 0) << "the mask's tween ran to its end";
    }
}

TEST(WallClock, MovesWithRealTimeAndCanBeShifted) {
    sw::Runtime runtime;
    const auto start = sw::parseLocalTime("2026-05-03T15:00:00");
    ASSERT_TRUE(start);
    runtime.time().startWallClockAt(*start);
    // 120 frames move the wall clock by two seconds; the shift below then adds one hour on top.
    run(runtime, 120);
    EXPECT_EQ(runtime.time().wallClockText(), "2026-05-03T15:00:02");
    runtime.time().moveWallClock(3600);
    EXPECT_EQ(runtime.time().wallClockText(), "2026-05-03T16:00:02");
    // Month 13 has the right shape but is no date, so it is refused like plain words.
    EXPECT_FALSE(sw::parseLocalTime("2026-13-03T15:00:00"));
    EXPECT_FALSE(sw::parseLocalTime("yesterday"));
}

}  // namespace
