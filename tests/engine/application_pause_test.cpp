// The application sent to the background and back: who hears it, what is written, and the
// script runner's pause and resume.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/script.h"

namespace {

class PauseListener : public sw::ComponentOf<PauseListener> {
  public:
    void onApplicationPause(bool paused) override {
        heard.push_back(paused);
        if (paused) {
            runtime().prefs().setInt("savedAtPause", static_cast<int>(heard.size()));
        }
    }
    std::vector<bool> heard;
};

TEST(ApplicationPause, ActiveComponentsHearEachChangeOnceAndItIsWritten) {
    sw::Runtime runtime;
    PauseListener& active = runtime.createObject("active").addComponent<PauseListener>();
    sw::GameObject& hidden = runtime.createObject("hidden");
    PauseListener& inactive = hidden.addComponent<PauseListener>();
    hidden.setActive(false);

    runtime.setApplicationPaused(true);
    runtime.setApplicationPaused(true);  // a repeat changes nothing
    EXPECT_TRUE(runtime.applicationPaused());
    // Written at once, not at the end of a frame that may never come.
    EXPECT_FALSE(runtime.prefs().hasPendingChanges());
    EXPECT_EQ(runtime.prefs().saveCount(), 1);
    runtime.setApplicationPaused(false);
    EXPECT_EQ(active.heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(inactive.heard.empty());
    EXPECT_EQ(runtime.prefs().getInt("savedAtPause"), 1);
}

TEST(ApplicationPause, TheScriptRunnerPausesAndResumes) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    PauseListener& listener = runtime.createObject("listener").addComponent<PauseListener>();
    sw::ScriptRunner runner(runtime, {[&runtime] { runtime.runFrame(1.0 / 60); }, {}});
    std::istringstream good("pause\nresume\n");
    std::ostringstream out;
    EXPECT_EQ(runner.run(good, out, "test"), 0);
    EXPECT_EQ(listener.heard, (std::vector<bool>{true, false}));

    std::istringstream bad("pause now\n");
    EXPECT_EQ(runner.run(bad, out, "test"), 2);
}

}  // namespace
