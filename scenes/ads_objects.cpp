/*
 * Puts the ad objects into the running game and builds the picture of a house ad. placeAdsObjects
 * creates the manager and its network adapter together, then connects them to the rest through the
 * interstitial hook and the dump. buildHouseAd only lays out the canvas and returns the parts that
 * change while the ad runs; it sets no timer and adds no listener.
 */
#include "scenes/ads_objects.h"

#include "ads/ad_network_manager.h"
#include "ads/advertisement_manager.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "puzzle/puzzle_hooks.h"
#include "scenes/style.h"

void placeAdsObjects(sw::Runtime& runtime) {
    // Fields first, then awake: the adapter starts the network with its game id on awake. A
    // second copy (the main menu visited again) removes itself.
    runtime.holdLifecycle();
    sw::GameObject& object = runtime.createObject("AdvertisementManager");
    object.addComponent<AdvertisementManager>().applySettings(runtime.settings());
    object.addComponent<AdNetworkManager>().applySettings(runtime.settings());
    runtime.releaseLifecycle();

    // Set once; a hook already set (a test's own) is kept.
    PuzzleHooks& hooks = runtime.singleton<PuzzleHooks>();
    if (!hooks.showInterstitial) {
        // Captures nothing and goes through a static call, so the hook stays usable whichever copy
        // of the manager remains. WinPanel calls it after a win when the rate prompt was not
        // shown.
        hooks.showInterstitial = [](std::int32_t level) {
            AdvertisementManager::ShowInterstitial(level);
        };
    }
    // The manager is looked up when the dump is written, not now, so the section follows the
    // current instance and reads "null" when there is none.
    runtime.addDumpSection("ads", [] {
        const AdvertisementManager* manager = AdvertisementManager::Instance();
        return manager != nullptr ? manager->describe() : std::string("null");
    });
}

sw::HouseAdParts buildHouseAd(sw::Runtime& runtime, sw::HouseAdKind kind) {
    const bool rewarded = kind == sw::HouseAdKind::RewardedVideo;
    sw::GameObject& root = runtime.createObject("HouseAd");
    root.addComponent<sw::Canvas>();
    // The root sits at the centre of the reference canvas, so the positions below are offsets from
    // the middle with y up. On a height of 1280 the top edge is at 640, which puts the tag and the
    // close button at 580, 60 units below it.
    root.setLocalPosition({sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
    root.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});

    // The backdrop catches every tap, so nothing below the ad can be pressed.
    sw::Image& backdrop =
        style::makeShape(runtime, "adBackdrop", root, {0, 0},
                         {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight},
                         sw::Shape::VerticalGradient, style::kBackgroundBottom);
    backdrop.color2 = style::kBackgroundTop;
    backdrop.raycastTarget = true;
    backdrop.dimsWindow = true;  // over a dimmed screen too, the ad fills the whole window
    backdrop.gameObject().addComponent<sw::Anchor>(sw::Anchor::Edge::Fill);

    style::makeLabel(runtime, "adTag", root, {-200, 580}, {260, 50},
                     rewarded ? "Rewarded video" : "Advertisement", 26, sw::Text::Weight::SemiBold,
                     style::kInkSoft);
    // The kind changes only the wording here: a rewarded video offers "Skip" and any other kind
    // "Close". What a press does is left to the caller, who gets the button back.
    sw::Button& close = style::makeButton(runtime, "btnAdClose", root, {250, 580}, {170, 68},
                                          rewarded ? "Skip" : "Close", style::kButton, 30);

    style::makeStrokeFigure(runtime, "adFigure", root, {0, 250}, 190, style::kAccent, style::kInk);
    style::makeLabel(runtime, "adTitle", root, {0, -10}, {640, 110}, "Strokewise", 92,
                     sw::Text::Weight::Bold);
    style::makeLabel(runtime, "adTagline", root, {0, -95}, {640, 50},
                     "One stroke. Every bar. 120 seconds.", 34);
    style::makeLabel(runtime, "adPitch", root, {0, -150}, {640, 50},
                     "260 boards to draw, free to play", 30, sw::Text::Weight::Regular,
                     style::kInkSoft);
    if (rewarded) {
        style::makeLabel(runtime, "adReward", root, {0, -300}, {640, 50},
                         "Watch to the end to earn your reward", 32, sw::Text::Weight::SemiBold,
                         style::kStar);
    }

    style::makeShape(runtime, "adProgressTrack", root, {0, -470}, {520, 14}, sw::Shape::Bar,
                     style::kButton);
    // Has the same place and size as the track, so it starts out covering it fully; the caller
    // receives its object to show the progress.
    sw::Image& progress = style::makeShape(runtime, "adProgress", root, {0, -470}, {520, 14},
                                           sw::Shape::Bar, style::kAccent);
    sw::Text& countdown = style::makeLabel(runtime, "adCountdown", root, {0, -525}, {640, 50}, "",
                                           30, sw::Text::Weight::SemiBold, style::kInk);
    // The order must match the members of HouseAdParts: root, countdown, close button, progress
    // bar. They are plain pointers to objects living in the runtime, so they are of no use once
    // the root is destroyed.
    return {&root, &countdown, &close, &progress.gameObject()};
}
