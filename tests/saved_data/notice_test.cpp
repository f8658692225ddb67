// The on-screen notice of the saved data: shown while the store has a problem, above the scene.
#include <gtest/gtest.h>

#include <vector>

#include "engine/runtime.h"
#include "engine/ui.h"
#include "scenes/saved_data_objects.h"
#include "scenes/style.h"

namespace {

// Runs the saved-data notice through whole frames of a runtime whose prefs store reports whatever
// problem a test gives it. say() opens the store's protected setProblem to the tests. Each test
// hands the store to the runtime, places the notice, runs frames and then looks the banner up by
// name, so a change of problem is checked only after a frame has passed.
class TroubledStore final : public sw::PrefsStore {
  public:
    bool writable = false;
    // An empty text ends the problem, which the first test relies on to make the banner go.
    void say(std::string text, bool lasts = true) { setProblem(std::move(text), lasts); }

  protected:
    // Storage that takes every write while `writable`, and refuses it otherwise.
    class Accepting final : public Write {
      public:
        std::optional<Stored> read(const std::string&) override { return std::nullopt; }
        bool put(const std::string&, const Stored&) override { return true; }
        bool remove(const std::string&) override { return true; }
        bool commit() override { return true; }
    };
    std::unique_ptr<Write> begin(const WriteRequest&) override {
        return writable ? std::make_unique<Accepting>() : nullptr;
    }
};

TEST(SavedDataNotice, ShowsTheStoresProblemAboveTheSceneAndGoesWhenItIsOver) {
    sw::Runtime runtime;
    auto owned = std::make_unique<TroubledStore>();
    // Taken before the move below: moving the unique_ptr changes the owner and not the object, so
    // this reference holds while the runtime keeps the store.
    TroubledStore& store = *owned;
    runtime.setPrefs(std::move(owned));
    placeSavedDataNotice(runtime);
    style::makeCanvas(runtime);  // a scene made after the notice
    runtime.runFrame(1.0 / 60);
    EXPECT_EQ(runtime.find("savedDataBanner"), nullptr);

    store.say("Progress cannot be saved right now (database is locked).");
    runtime.runFrame(1.0 / 60);
    sw::GameObject* banner = runtime.find("savedDataBanner");
    // Asserted, since the lines below dereference the banner.
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(runtime.find("savedDataMessage")->getComponent<sw::Text>()->text,
              "Progress cannot be saved right now (database is locked).");
    // The canvas was made after the notice, so creation order alone would leave the canvas at the
    // back of the roots.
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
        // The problem is set before the runtime owns the store, so it is already there at the
        // notice's first frame.
        owned->say("Saved progress was damaged ...", lasts);
        runtime.setPrefs(std::move(owned));
        placeSavedDataNotice(runtime);
        // 540 frames of 1/60 s make 9 s, one second short of the limit, so both kinds must still
        // show.
        for (int frame = 0; frame < 9 * 60; ++frame) {
            runtime.runFrame(1.0 / 60);
        }
        EXPECT_NE(runtime.find("savedDataBanner"), nullptr);
        // 120 frames more make 11 s. The second to spare on each side keeps rounding in the summed
        // steps from deciding the result.
        for (int frame = 0; frame < 2 * 60; ++frame) {
            runtime.runFrame(1.0 / 60);
        }
        EXPECT_EQ(runtime.find("savedDataBanner") != nullptr, lasts);
    }
}

// The banner keeps the screen's controls in sight: at the top, unless the top has a control (the
// menus' back and share buttons); then at the foot, unless that is taken too: then in the nearest
// band between that covers none.
TEST(SavedDataNotice, TheBannerSitsAtTheTopOrWhereItCoversNoControl) {
    enum class Where { Top, Foot, Between };
    struct Case {
        const char* what;
        bool buttonAtTop, buttonAtFoot;
        Where banner;
    } const cases[] = {
        {"no controls", false, false, Where::Top},
        {"a control at the top", true, false, Where::Foot},
        {"controls at both ends", true, true, Where::Between},
        {"a control at the foot only", false, true, Where::Top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sw::Runtime runtime;
        auto owned = std::make_unique<TroubledStore>();
        owned->say("Saved progress cannot be read (database is locked).");
        runtime.setPrefs(std::move(owned));
        placeSavedDataNotice(runtime);
        sw::GameObject& canvas = style::makeCanvas(runtime);
        std::vector<const sw::GameObject*> buttons;
        if (c.buttonAtTop) {
            // These offsets run both ways from zero, while the edges checked below run from 0 to
            // the reference height, so the checks use position() and not these numbers.
            buttons.push_back(&style::makeButton(runtime, "btnBack", canvas, {-280, 560}, {88, 88},
                                                 "", style::kButton)
                                   .gameObject());
        }
        if (c.buttonAtFoot) {
            buttons.push_back(&style::makeButton(runtime, "btnMain", canvas, {-261, -564},
                                                 {150, 76}, "Home", style::kButton)
                                   .gameObject());
        }
        runtime.runFrame(1.0 / 60);
        runtime.runFrame(1.0 / 60);
        const sw::GameObject* banner = runtime.find("savedDataBanner");
        ASSERT_NE(banner, nullptr);
        const float y = banner->position().y;
        const float half = banner->size().y / 2;
        for (const sw::GameObject* button : buttons) {
            const float by = button->position().y, bh = button->size().y / 2;
            // Only heights are compared, so a button blocks its band across the full width, and
            // touching edges count as clear. A button centred at 200 with a half height of 44
            // spans 156 to 244: the banner's top may reach 156, or its bottom edge may start at
            // 244.
            EXPECT_TRUE(y + half <= by - bh || y - half >= by + bh)
                << "banner at " << y << " covers " << button->name();
        }
        // An edge less than 20 units from the screen's end counts as being there: a bottom edge at
        // 15 is Foot, at 20 it is Between. The top is tested first.
        const Where where = y + half > sw::Canvas::referenceHeight - 20 ? Where::Top
                            : y - half < 20                             ? Where::Foot
                                                                        : Where::Between;
        EXPECT_EQ(where, c.banner) << "banner at " << y;
    }
}

}  // namespace
