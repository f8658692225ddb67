// The window's frame loop on a virtual clock and a stand-in window: a still screen shows no new
// frames and sleeps, a clock tick or a tween shows again, input wakes it at once, and a minimised
// window stops the game's time and sound until it is restored.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/ui.h"
#include "platform/frame_loop.h"
#include "platform/window.h"

namespace {

class NullRenderer final : public sw::Renderer {
  public:
    void beginFrameWithMargins(const sw::WindowMargins&) override {}
    void drawImage(const sw::ImageDraw&) override {}
    void drawText(const sw::TextDraw&) override {}
    void endFrame() override {}
    std::string screenshot(const std::string&) override { return ""; }
};

// A window whose events are things that happen at given virtual times; waiting moves the clock.
class ScriptedWindow final : public sw::platform::Window {
  public:
    struct Happening {
        double at;
        std::function<void()> action;
    };
    ScriptedWindow(sw::VirtualClock& clock, double closeAt) : clock_(clock), closeAt_(closeAt) {}

    void at(double time, std::function<void()> action) {
        happenings_.push_back({time, std::move(action)});
    }

    sw::Renderer& renderer() override { return renderer_; }
    bool pumpEvents(sw::Runtime&) override {
        for (auto& happening : happenings_) {
            if (happening.action && happening.at <= clock_.now()) {
                auto action = std::move(happening.action);
                happening.action = nullptr;
                action();
            }
        }
        return clock_.now() < closeAt_;
    }
    bool waitEvents(sw::Runtime& runtime, double seconds, bool& arrived) override {
        ++waits;
        double until = std::min(clock_.now() + seconds, closeAt_);
        arrived = false;
        for (const auto& happening : happenings_) {
            if (happening.action && happening.at < until) {
                until = std::max(happening.at, clock_.now());
                arrived = true;
            }
        }
        clock_.advance(until - clock_.now());
        return pumpEvents(runtime);
    }
    bool minimised() const override { return minimised_; }
    void present() override { presents.push_back(clock_.now()); }
    void toggleFullscreen() override {}
    sw::platform::WindowPlacement placement() const override { return {}; }
    void place(const sw::platform::WindowPlacement&) override {}

    void setMinimised(bool minimised) { minimised_ = minimised; }
    int presentsBetween(double from, double to) const {
        int count = 0;
        for (double time : presents) {
            count += time >= from && time < to ? 1 : 0;
        }
        return count;
    }

    std::vector<double> presents;
    int waits = 0;

  private:
    sw::VirtualClock& clock_;
    double closeAt_;
    std::vector<Happening> happenings_;
    NullRenderer renderer_;
    bool minimised_ = false;
};

// The puzzle screen's clock, reduced: a label counting game seconds down, once a second.
class Countdown : public sw::ComponentOf<Countdown> {
  public:
    int left = 120;
    void start() override { runtime().startRoutine(*this, tick()); }
    sw::Routine tick() {
        while (left > 0) {
            co_await sw::waitSeconds(1);
            --left;
            gameObject().getComponent<sw::Text>()->text = std::to_string(left);
        }
    }
};

// For each frame: the real clock and the game time it saw.
class FrameRecorder : public sw::ComponentOf<FrameRecorder> {
  public:
    sw::VirtualClock* clock = nullptr;
    std::vector<std::pair<double, double>>* frames = nullptr;
    void update() override { frames->push_back({clock->now(), runtime().time().gameTime()}); }
};

class FrameLoop : public testing::Test {
  protected:
    void SetUp() override {
        runtime.log().setEchoToStderr(false);
        runtime.setRenderer(&window.renderer());
        runtime.setDrawEveryFrame(true);
        runtime.setDrawOnlyWhenChanged(true);
        dot = &runtime.createObject("dot");
        dot->setLocalPosition({360, 640, 0});
        dot->addComponent<sw::Image>();
        dot->addComponent<sw::Button>().addListener(
            [this](sw::GameObject&) { pressedAt.push_back(clock.now()); });
        FrameRecorder& recorder = runtime.createObject("recorder").addComponent<FrameRecorder>();
        recorder.clock = &clock;
        recorder.frames = &frames;
    }
    // The largest difference between the game time of a frame and the real time less `away`, over
    // the frames from `from` on.
    double gameTimeDrift(double from, double to, double away) const {
        double drift = 0;
        for (const auto& [real, game] : frames) {
            if (real >= from && real < to) {
                drift = std::max(drift, std::abs(real - away - game));
            }
        }
        return drift;
    }
    void addCountdown() {
        sw::GameObject& label = runtime.createObject("timeTxt");
        label.setLocalPosition({360, 1200, 0});
        label.addComponent<sw::Text>().text = "120";
        countdown = &label.addComponent<Countdown>();
    }
    void run() {
        sw::platform::runFrameLoop(runtime, window, clock, [this] { ++shown; });
    }

    sw::Runtime runtime;
    sw::VirtualClock clock;
    ScriptedWindow window{clock, 10.5};
    sw::GameObject* dot = nullptr;
    Countdown* countdown = nullptr;
    std::vector<double> pressedAt;
    std::vector<std::pair<double, double>> frames;
    int shown = 0;
};

TEST_F(FrameLoop, AStillScreenShowsOnlyTheClockTicksAndSleepsBetween) {
    addCountdown();
    run();
    // The first frame, then one for each second the label ticks: 119 ... 110.
    EXPECT_EQ(window.presents.size(), 11u);
    EXPECT_EQ(shown, 11);
    for (int second = 1; second <= 10; ++second) {
        EXPECT_EQ(window.presentsBetween(second - 0.001, second + 1.0 / 60 + 0.001), 1)
            << "the tick of second " << second << " shows at once";
    }
    EXPECT_EQ(countdown->left, 110);
    // Game time followed the clock in every frame although few frames ran.
    EXPECT_LT(gameTimeDrift(0, 11, 0), 1e-9);
    EXPECT_GT(frames.back().first, 10);
    EXPECT_LT(runtime.time().frameCount(), 10.5 * 60 / 4) << "no frame every sixtieth";
}

TEST_F(FrameLoop, ATweenShowsEveryFrameWhileItRunsAndNothingAfter) {
    window.at(2.0, [this] {
        sw::TweenOptions options;
        options.time = 1;
        options.ease = sw::ease::linear;
        runtime.tweener().moveTo(*dot, {500, 640, 0}, options);
    });
    run();
    EXPECT_EQ(window.presentsBetween(0, 2), 1) << "the first frame only";
    EXPECT_NEAR(window.presentsBetween(2, 3.1), 60, 3);
    EXPECT_EQ(window.presentsBetween(3.1, 11), 0);
    EXPECT_NEAR(dot->localPosition().x, 500, 0.001);
}

TEST_F(FrameLoop, APressWakesTheSleepingLoopAtOnce) {
    window.at(3.3, [this] {
        runtime.pushPointer({sw::PointerEvent::Type::Down, {360, 640}});
        runtime.pushPointer({sw::PointerEvent::Type::Up, {360, 640}});
    });
    run();
    ASSERT_EQ(pressedAt.size(), 1u);
    EXPECT_NEAR(pressedAt[0], 3.3, 0.001);
}

// A loop given a span (a script's `live`) stops once it is over, with game time where the clock
// is; one run to the window's closing answers that it closed.
TEST_F(FrameLoop, ALoopGivenASpanStopsAtItsEndAndTellsWhetherTheWindowClosed) {
    addCountdown();
    EXPECT_TRUE(sw::platform::runFrameLoop(runtime, window, clock, nullptr, 3.5));
    EXPECT_GE(clock.now(), 3.5);
    EXPECT_LT(clock.now(), 3.5 + 1.0 / 60 + 1e-9);
    EXPECT_EQ(countdown->left, 117);
    EXPECT_FALSE(sw::platform::runFrameLoop(runtime, window, clock, nullptr, 100.0));
    EXPECT_NEAR(clock.now(), 10.5, 1.0 / 60);
}

TEST_F(FrameLoop, AMinimisedWindowFreezesGameTimeAndSoundUntilRestored) {
    addCountdown();
    double gameTimeWhileAway = -1;
    bool pausedWhileAway = false;
    window.at(2.5, [this] { window.setMinimised(true); });
    window.at(6.0, [&] {
        gameTimeWhileAway = runtime.time().gameTime();
        pausedWhileAway = runtime.audio().paused();
    });
    window.at(8.5, [this] { window.setMinimised(false); });
    run();
    EXPECT_NEAR(gameTimeWhileAway, 2.5, 0.02) << "the game's clock stood still";
    EXPECT_TRUE(pausedWhileAway);
    EXPECT_FALSE(runtime.audio().paused()) << "the sound goes on once restored";
    EXPECT_EQ(window.presentsBetween(2.6, 8.5), 0);
    EXPECT_EQ(window.presentsBetween(8.5, 8.6), 1) << "the picture is shown again on return";
    // The six seconds away never reached the game; before and after, it followed the clock.
    EXPECT_LT(gameTimeDrift(0, 2.6, 0), 1e-9);
    EXPECT_LT(gameTimeDrift(8.5, 11, 6), 1e-9);
    EXPECT_GT(frames.back().first, 10);
    EXPECT_EQ(countdown->left, 116);
}

}  // namespace
