#include "platform/stand_ins/sheet.h"

#include <memory>

#include "engine/runtime.h"
#include "engine/ui.h"

namespace sw::platform {

namespace {

constexpr Color kDim{0, 0, 0, 0.55f};
constexpr Color kSheet{0.12f, 0.15f, 0.30f, 1};
constexpr Color kConfirm{0.15f, 0.82f, 0.67f, 1};
constexpr Color kCancel{1, 1, 1, 0.14f};
constexpr Color kSoftInk{1, 1, 1, 0.72f};

GameObject& child(Runtime& runtime, const std::string& name, GameObject& parent, Vec2 position,
                  Vec2 size) {
    GameObject& object = runtime.createObject(name, &parent);
    object.setLocalPosition({position.x, position.y, 0});
    object.setSize(size);
    return object;
}

Text& label(Runtime& runtime, const std::string& name, GameObject& parent, Vec2 position, Vec2 size,
            const std::string& text, float fontSize, Text::Weight weight,
            Color color = {1, 1, 1, 1}) {
    Text& added = child(runtime, name, parent, position, size).addComponent<Text>();
    added.text = text;
    added.fontSize = fontSize;
    added.weight = weight;
    added.color = color;
    return added;
}

GameObject& overlayRoot(Runtime& runtime, const std::string& name) {
    GameObject& root = runtime.createObject(name);
    root.addComponent<Canvas>();
    root.setLocalPosition({Canvas::referenceWidth / 2, Canvas::referenceHeight / 2, 0});
    root.setSize({Canvas::referenceWidth, Canvas::referenceHeight});
    runtime.markPersistent(root);
    return root;
}

// Keeps the sheet drawn above the scene (a scene loaded under it puts its roots last), takes the
// keys while it shows (Escape cancels the sheet only, not the screen beneath) and answers once.
class SheetAnswer : public ComponentOf<SheetAnswer> {
  public:
    std::shared_ptr<std::function<void(bool)>> answer;

    void update() override {
        gameObject().setAsLastSibling();
        if (runtime().keyFocus() == nullptr) {
            runtime().setKeyFocus(this);
        }
    }
    void onKey(std::string_view key) override {
        if (key == "escape") {
            give(false);
        }
    }
    void give(bool confirmed) {
        if (!answer || !*answer) {
            return;
        }
        auto call = std::move(*answer);
        *answer = nullptr;
        runtime().destroy(gameObject());
        call(confirmed);
    }
};

constexpr float kToastHeight = 56;
constexpr float kToastWidth = 640;
constexpr float kToastFromCentre = Canvas::referenceHeight / 2 - 34;

// Goes after its time, and stays above the scene meanwhile: at the foot of the screen, or nearest
// an edge where it covers no control, no title and no clock (on the puzzle screen, between the
// title row and the board).
class Toast : public ComponentOf<Toast> {
  public:
    double until = 0;
    void update() override {
        gameObject().setAsLastSibling();
        if (runtime().time().realTime() >= until) {
            runtime().destroy(gameObject());
            return;
        }
        if (GameObject* note = gameObject().child("note")) {
            const float centre =
                clearBandCentre(runtime(), gameObject(), kToastWidth, kToastHeight, true);
            note->setLocalPosition({0, centre - runtime().canvasHeight() / 2, 0});
        }
    }
};

}  // namespace

void showSheet(Runtime& runtime, const SheetText& text, std::function<void(bool)> answer) {
    GameObject& root = overlayRoot(runtime, text.objectName);
    SheetAnswer& sheet = root.addComponent<SheetAnswer>();
    sheet.answer = std::make_shared<std::function<void(bool)>>(std::move(answer));

    // The dim layer catches every tap that misses the sheet's buttons.
    Image& dim =
        child(runtime, "dim", root, {0, 0}, {Canvas::referenceWidth, Canvas::referenceHeight})
            .addComponent<Image>();
    dim.gameObject().addComponent<Anchor>(Anchor::Edge::Fill);
    dim.color = kDim;
    dim.dimsWindow = true;
    GameObject& card = child(runtime, "card", root, {0, 0}, {600, 500});
    Image& cardImage = card.addComponent<Image>();
    cardImage.shape = Shape::RoundedRect;
    cardImage.cornerRadius = 36;
    cardImage.color = kSheet;
    label(runtime, "title", card, {0, 188}, {540, 56}, text.title, 36, Text::Weight::Bold);
    label(runtime, "body", card, {0, 56}, {520, 170}, text.body, 28, Text::Weight::Regular,
          kSoftInk);

    auto button = [&](const std::string& name, const std::string& caption, Vec2 position,
                      Color fill, bool confirm) {
        GameObject& object = child(runtime, name, card, position, {250, 84});
        Image& image = object.addComponent<Image>();
        image.shape = Shape::RoundedRect;
        image.cornerRadius = 42;
        image.color = fill;
        Button& pressed = object.addComponent<Button>();
        pressed.addListener([confirm](GameObject& self) {
            if (SheetAnswer* owner = self.getComponentInParent<SheetAnswer>()) {
                owner->give(confirm);
            }
        });
        label(runtime, "Text", object, {0, 0}, {250, 84}, caption, 28, Text::Weight::SemiBold);
    };
    button(text.cancelName, text.cancelLabel, {-135, -170}, kCancel, false);
    button(text.confirmName, text.confirmLabel, {135, -170}, kConfirm, true);
}

void showToast(Runtime& runtime, const std::string& objectName, const std::string& text) {
    GameObject& root = overlayRoot(runtime, objectName);
    root.addComponent<Toast>().until = runtime.time().realTime() + 3.0;
    // At the foot of the screen, clear of the menus' buttons (Toast moves it off other controls).
    GameObject& note =
        child(runtime, "note", root, {0, -kToastFromCentre}, {kToastWidth, kToastHeight});
    Image& image = note.addComponent<Image>();
    image.shape = Shape::RoundedRect;
    image.cornerRadius = 36;
    image.color = kSheet;
    image.raycastTarget = false;
    label(runtime, "Text", note, {0, 0}, {600, 56}, text, 24, Text::Weight::SemiBold);
}

}  // namespace sw::platform
