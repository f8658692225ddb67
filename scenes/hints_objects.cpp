/*
 * Builds the settings object that carries the hint settings and, as its child, an inactive shop
 * popup that serves as a template. The settings fields are read first because the reward amount is
 * written into the popup's offer text, and only then is the template's address stored in the
 * settings. Button taps and the closing animation look up the ShopPopup component when they run,
 * so they act on the popup they belong to and not on one fixed instance.
 */
#include "scenes/hints_objects.h"

#include <string>

#include "engine/runtime.h"
#include "engine/tweener.h"
#include "hints/shop_popup.h"
#include "hints/tarnel_game_settings.h"
#include "scenes/style.h"

namespace {

constexpr sw::Color kBackdrop{0.02f, 0.03f, 0.09f, 0.62f};

// The closing animation of the "Close" trigger: the card shrinks away and the dimming lifts.
void playClose(sw::GameObject& popup) {
    sw::TweenOptions options;
    options.time = 0.35f;
    options.ease = sw::ease::easeOutQuad;
    // Stays empty when the object has no ShopPopup; the tween is started either way.
    std::function<void(float)> step;
    if (ShopPopup* shop = popup.getComponent<ShopPopup>()) {
        step = sw::weakCall(*shop, &ShopPopup::closeStep);
    }
    // The value passed to closeStep is the share still open, from 1 down to 0. The ease does most
    // of the work early: halfway through the 0.35 s it is already at 0.25.
    popup.runtime().tweener().valueTo(popup, 1.0f, 0.0f, options, std::move(step));
}

sw::Button& makePopupButton(sw::Runtime& runtime, const std::string& name, sw::GameObject& card,
                            sw::Vec2 at, sw::Vec2 size, const std::string& label, sw::Color fill,
                            void (ShopPopup::*action)()) {
    sw::Button& button = style::makeButton(runtime, name, card, at, size, label, fill, 34);
    // Captures only the member pointer, never a popup. The owner is searched upwards from the
    // tapped button, and a button with no ShopPopup above it does nothing.
    button.addListener([action](sw::GameObject& self) {
        if (ShopPopup* popup = self.getComponentInParent<ShopPopup>()) {
            (popup->*action)();
        }
    });
    return button;
}

// The shop popup template "ShopPopup", kept inactive; the tip panel puts copies on the canvas.
sw::GameObject& makeShopPopupTemplate(sw::Runtime& runtime, sw::GameObject& parent,
                                      std::int32_t rewardAmount) {
    const sw::Vec2 screen{sw::Canvas::referenceWidth, sw::Canvas::referenceHeight};
    sw::GameObject& popup = style::makeObject(runtime, "ShopPopup", parent, {0, 0}, screen);
    popup.setActive(false);
    popup.addComponent<ShopPopup>();
    popup.addComponent<sw::Animator>().animations["Close"] = playClose;
    // The backdrop catches taps, so the board and the controls behind wait while the popup is up.
    sw::Image& backdrop =
        style::makeShape(runtime, "backdrop", popup, {0, 0}, screen, sw::Shape::Rect, kBackdrop);
    backdrop.raycastTarget = true;
    backdrop.dimsWindow = true;
    // Popup and backdrop both fill their parents, while the card has no anchor and keeps its 600
    // by 600 size.
    popup.addComponent<sw::Anchor>(sw::Anchor::Edge::Fill);
    backdrop.gameObject().addComponent<sw::Anchor>(sw::Anchor::Edge::Fill);
    sw::Image& card = style::makeShape(runtime, "card", popup, {0, 0}, {600, 600},
                                       sw::Shape::RoundedRect, style::kPanel);
    card.cornerRadius = 40;
    card.outlineWidth = 2;
    card.outlineColor = {1, 1, 1, 0.10f};
    card.raycastTarget = true;
    sw::GameObject& face = card.gameObject();
    style::makeLabel(runtime, "lb_title", face, {0, 220}, {540, 64}, "Out of hints", 48,
                     sw::Text::Weight::Bold);
    // Starts hidden. Its box spans y 146 to 186 and the offer's below spans 128 to 172, so the two
    // overlap if both show at these positions.
    style::makeLabel(runtime, "lb_lesson", face, {0, 166}, {540, 40},
                     "A hint shows your next steps on the board", 26, sw::Text::Weight::SemiBold)
        .gameObject()
        .setActive(false);
    // Worded once, while the template is built: 1 gives "1 hint", 3 gives "3 hints", and 0 gives
    // "0 hints".
    const std::string hints =
        rewardAmount == 1 ? "1 hint" : std::to_string(rewardAmount) + " hints";
    style::makeLabel(runtime, "lb_offer", face, {0, 150}, {540, 44},
                     "Watch a short video for " + hints, 28, sw::Text::Weight::Regular,
                     style::kInkSoft);
    makePopupButton(runtime, "btnVideo", face, {0, 40}, {420, 100}, "Watch video",
                    style::kButtonStrong, &ShopPopup::OnVideoRewardClick);
    style::makeLabel(runtime, "lb_freeTip", face, {0, -70}, {540, 40}, "", 28,
                     sw::Text::Weight::SemiBold, style::kStar);
    makePopupButton(runtime, "btnClose", face, {0, -190}, {300, 84}, "Close", style::kButton,
                    &ShopPopup::OnCloseButtonClick);
    return popup;
}

}  // namespace

void placeHintsObjects(sw::Runtime& runtime) {
    sw::GameObject& object = runtime.createObject("TarnelGameSettings");
    TarnelGameSettings& settings = object.addComponent<TarnelGameSettings>();
    // Must come before the template is made, which takes videoRewardAmount by value.
    TarnelGameSettings::settingFields().read(runtime.settings(), settings);
    settings.shopPopupPrefab = &makeShopPopupTemplate(runtime, object, settings.videoRewardAmount);
}
