#include <string_view>

#include "engine/runtime.h"
#include "rate/rate_events.h"
#include "rate/rate_manager.h"
#include "scenes/style.h"

namespace {

// While the form shows it takes the keys: Escape is "Not now", and the screen beneath does not
// hear it (its Escape would leave that screen with the form still up).
class RateFormKeys : public sw::ComponentOf<RateFormKeys> {
  public:
    void update() override {
        if (runtime().keyFocus() == nullptr) {
            runtime().setKeyFocus(this);
        }
    }
    void onKey(std::string_view key) override {
        if (key == "escape") {
            if (RateManager* manager = RateManager::Instance()) {
                manager->closeEvent();
            }
        }
    }
};

// The rate form's template: a dimmed screen that catches every tap, a card with a question,
// "Rate now" (the rate button, tagged) and "Not now". Kept inactive under the manager.
sw::GameObject& makeRateDialogTemplate(sw::Runtime& runtime, sw::GameObject& parent,
                                       const std::string& rateTag) {
    sw::GameObject& root = runtime.createObject("RateDialog", &parent);
    root.setActive(false);
    root.setLocalPosition({sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
    root.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    root.addComponent<sw::Canvas>();
    root.addComponent<RateEvents>();
    root.addComponent<RateFormKeys>();

    sw::Image& shade = root.addComponent<sw::Image>();
    shade.color = {0, 0, 0, 0.6f};
    shade.dimsWindow = true;
    sw::GameObject& card = style::makeObject(runtime, "card", root, {0, 0}, {600, 520});
    style::makeShape(runtime, "cardFace", card, {0, 0}, {600, 520}, sw::Shape::RoundedRect,
                     {style::kPanel.r, style::kPanel.g, style::kPanel.b, 1})
        .cornerRadius = 36;
    for (int i = 0; i < 5; ++i) {
        style::makeStarIcon(runtime, "star" + std::to_string(i), card,
                            {static_cast<float>(-150 + 75 * i), 170}, 56, style::kStar);
    }
    style::makeLabel(runtime, "lb_title", card, {0, 80}, {540, 64}, "Enjoying Strokewise?", 44,
                     sw::Text::Weight::Bold);
    style::makeLabel(runtime, "lb_text", card, {0, 14}, {540, 44},
                     "A rating helps other players find it.", 28, sw::Text::Weight::Regular,
                     style::kInkSoft);

    sw::Button& rate = style::makeButton(runtime, "btnRateNow", card, {0, -84}, {400, 100},
                                         "Rate now", style::kButtonStrong, 38);
    rate.gameObject().addComponent<ObjectTag>().tag = rateTag;
    // A rate from the prompt is reported before the store page opens.
    rate.addListener([](sw::GameObject& self) {
        if (RateEvents* events = self.getComponentInParent<RateEvents>()) {
            events->TrackRated(0);
        }
    });
    style::makeButton(runtime, "btnNotNow", card, {0, -196}, {400, 80}, "Not now", style::kButton,
                      30);
    return root;
}

}  // namespace

void placeRateObjects(sw::Runtime& runtime) {
    sw::GameObject& object = runtime.createObject("RateManager");
    RateManager& manager = object.addComponent<RateManager>();
    manager.readSettings(runtime.settings());
    manager.rateDialog = &makeRateDialogTemplate(runtime, object, manager.OK_button_tag);
}
