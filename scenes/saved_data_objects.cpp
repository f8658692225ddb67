#include "scenes/saved_data_objects.h"

#include "engine/runtime.h"
#include "engine/ui.h"
#include "scenes/style.h"

namespace {

// Follows the store's problem() and keeps its object the last root, so it is drawn last.
class SavedDataNotice : public sw::ComponentOf<SavedDataNotice> {
  public:
    void update() override {
        const std::string& problem = runtime().prefs().problem();
        sw::GameObject& self = gameObject();
        const auto& roots = runtime().roots();
        if (!roots.empty() && roots.back().get() != &self) {  // a scene was loaded after it
            self.setAsLastSibling();
        }
        placeClearOfControls();
        if (problem == shown_) {
            // A passing problem is shown for a while, then let go.
            if (!problem.empty() && !letGo_ && !runtime().prefs().problemLasts() &&
                runtime().time().realTime() - shownSince_ > kPassingSeconds) {
                letGo_ = true;
                show("");
            }
            return;
        }
        shown_ = problem;
        shownSince_ = runtime().time().realTime();
        letGo_ = false;
        show(problem);
    }

  private:
    static constexpr double kPassingSeconds = 10;

    // At the top of the screen, or nearest an edge where it covers no control, no title and no
    // clock; taps go through it, but a player should still see what is under it.
    void placeClearOfControls() {
        sw::GameObject& self = gameObject();
        sw::GameObject* banner = self.children().empty() ? nullptr : self.children()[0].get();
        if (banner == nullptr || !banner->activeSelf()) {
            return;
        }
        const float centre =
            sw::clearBandCentre(runtime(), self, banner->size().x, banner->size().y, false);
        banner->setLocalPosition({0, centre - runtime().canvasHeight() / 2, 0});
    }

    void show(const std::string& problem) {
        sw::GameObject& self = gameObject();
        sw::GameObject* banner = self.children().empty() ? nullptr : self.children()[0].get();
        if (banner == nullptr) {
            return;
        }
        banner->setActive(!problem.empty());
        if (!banner->children().empty()) {
            if (auto* text = banner->children()[0]->getComponent<sw::Text>()) {
                text->text = problem;
            }
        }
    }

    std::string shown_;
    double shownSince_ = 0;
    bool letGo_ = false;
};

}  // namespace

void placeSavedDataNotice(sw::Runtime& runtime) {
    sw::GameObject& root = runtime.createObject("SavedDataNotice");
    root.addComponent<sw::Canvas>();
    root.setLocalPosition({sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
    root.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    // Two lines high, so it fits the strip between the puzzle screen's title row and its board.
    sw::Image& banner = style::makeShape(
        runtime, "savedDataBanner", root, {0, sw::Canvas::referenceHeight / 2 - 40},
        {sw::Canvas::referenceWidth - 24, 64}, sw::Shape::RoundedRect, {0.55f, 0.16f, 0.18f, 1});
    banner.cornerRadius = 16;
    style::makeLabel(runtime, "savedDataMessage", banner.gameObject(), {0, 0},
                     {sw::Canvas::referenceWidth - 48, 60}, "", 21);
    banner.gameObject().setActive(false);
    root.addComponent<SavedDataNotice>();
    runtime.markPersistent(root);
}
