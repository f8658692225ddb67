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

    // At the top of the screen, or at the foot where the top has controls (the menus' back and
    // share buttons); taps go through it, but a player should still see the controls.
    void placeClearOfControls() {
        sw::GameObject& self = gameObject();
        sw::GameObject* banner = self.children().empty() ? nullptr : self.children()[0].get();
        if (banner == nullptr || !banner->activeSelf()) {
            return;
        }
        const float height = banner->size().y;
        const float top = sw::Canvas::referenceHeight - kMargin - height;
        const bool topTaken = sw::controlAcrossBand(runtime(), self, top, top + height);
        const bool footTaken =
            topTaken && sw::controlAcrossBand(runtime(), self, kMargin, kMargin + height);
        const float fromCentre = sw::Canvas::referenceHeight / 2 - kMargin - height / 2;
        banner->setLocalPosition({0, topTaken && !footTaken ? -fromCentre : fromCentre, 0});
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

    static constexpr float kMargin = 8;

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
    sw::Image& banner = style::makeShape(runtime, "savedDataBanner", root,
                                         {0, sw::Canvas::referenceHeight / 2 - 50},
                                         {sw::Canvas::referenceWidth - 24, 84},
                                         sw::Shape::RoundedRect, {0.55f, 0.16f, 0.18f, 0.96f});
    banner.cornerRadius = 18;
    style::makeLabel(runtime, "savedDataMessage", banner.gameObject(), {0, 0},
                     {sw::Canvas::referenceWidth - 56, 76}, "", 23);
    banner.gameObject().setActive(false);
    root.addComponent<SavedDataNotice>();
    runtime.markPersistent(root);
}
