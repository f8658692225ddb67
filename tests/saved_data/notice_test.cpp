// The on-screen notice of the saved data: shown while the store has a problem, above the scene.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "engine/ui.h"
#include "scenes/saved_data_objects.h"
#include "scenes/style.h"

namespace {

class TroubledStore final : public sw::PrefsStore {
  public:
    bool writable = false;
    void say(std::string text, bool lasts = true) { setProblem(std::move(text), lasts); }

  protected:
    bool persist(const std::map<std::string, std::optional<Stored>>&, bool) override {
        return writable;
    }
};

TEST(SavedDataNotice, ShowsTheStoresProblemAboveTheSceneAndGoesWhenItIsOver) {
    sw::Runtime runtime;
    auto owned = std::make_unique<TroubledStore>();
    TroubledStore& store = *owned;
    runtime.setPrefs(std::move(owned));
    placeSavedDataNotice(runtime);
    style::makeCanvas(runtime);  // a scene made after the notice
    runtime.runFrame(1.0 / 60);
    EXPECT_EQ(runtime.find("savedDataBanner"), nullptr);

    store.say("Progress cannot be saved right now (database is locked).");
    runtime.runFrame(1.0 / 60);
    sw::GameObject* banner = runtime.find("savedDataBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(runtime.find("savedDataMessage")->getComponent<sw::Text>()->text,
              "Progress cannot be saved right now (database is locked).");
    EXPECT_EQ(runtime.roots().back()->name(), "SavedDataNotice") << "drawn last, over the scene";
    EXPECT_FALSE(banner->getComponent<sw::Image>()->raycastTarget) << "taps go through";

    store.say("");
    runtime.runFrame(1.0 / 60);
    EXPECT_EQ(runtime.find("savedDataBanner"), nullptr);
}

TEST(SavedDataNotice, APassingProblemIsShownForTenSecondsALastingOneStays) {
    for (const bool lasts : {false, true}) {
        SCOPED_TRACE(lasts ? "lasting" : "passing");
        sw::Runtime runtime;
        auto owned = std::make_unique<TroubledStore>();
        owned->say("Saved progress was damaged ...", lasts);
        runtime.setPrefs(std::move(owned));
        placeSavedDataNotice(runtime);
        for (int frame = 0; frame < 9 * 60; ++frame) {
            runtime.runFrame(1.0 / 60);
        }
        EXPECT_NE(runtime.find("savedDataBanner"), nullptr);
        for (int frame = 0; frame < 2 * 60; ++frame) {
            runtime.runFrame(1.0 / 60);
        }
        EXPECT_EQ(runtime.find("savedDataBanner") != nullptr, lasts);
    }
}

}  // namespace
