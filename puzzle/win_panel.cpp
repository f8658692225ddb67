/*
 * Slides the win card between its place above the screen and the screen's middle, and fades a dim
 * behind it by the card's height. showHidePanel is one toggle: isShowed picks the direction,
 * canShow is false for the length of the slide, and the completion handler of that direction
 * settles both flags. The slide in ends with the rate prompt or an ad, the slide out with the
 * scene load. StarPicture copies the state of one image to the pieces below it, so the panel has
 * just that image to enable.
 */
#include "puzzle/win_panel.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "puzzle/puzzle_hooks.h"

namespace {
// The screen height in canvas units: the canvas's, which a tall screen makes taller than 1280.
std::int32_t screenHeight(const sw::Runtime& runtime) {
    return static_cast<std::int32_t>(runtime.canvasHeight());
}

std::string flag(bool value) {
    return value ? "true" : "false";
}

sw::Text* labelUnder(sw::GameObject& panel, const std::string& name) {
    sw::GameObject* object = panel.findDescendant(name);
    return object != nullptr ? object->getComponent<sw::Text>() : nullptr;
}
}  // namespace

std::string WinPanel::headlineFor(std::int32_t stars) {
    switch (stars) {
        case 3:
            return "Perfect stroke!";
        case 2:
            return "Well drawn!";
        case 1:
            return "Nicely done!";
        default:
            return "Figure complete!";
    }
}

void WinPanel::showResult(const Result& result) {
    if (sw::Text* score = labelUnder(gameObject(), "lb_score")) {
        score->text = "Score: " + std::to_string(result.score);
    }
    if (sw::Text* best = labelUnder(gameObject(), "lb_best")) {
        best->text = result.newBest ? "New best!" : "Best: " + std::to_string(result.best);
    }
}

// Keeps the dim's own alpha before update() starts to overwrite it; read later, it would already
// be scaled by the slide. The dim has to be set by then: without one, dimAlpha_ stays 0.
void WinPanel::awake() {
    if (sw::GameObject* shade = dim.get()) {
        if (const sw::Image* image = shade->getComponent<sw::Image>()) {
            dimAlpha_ = image->color.a;
        }
    }
}

// The dim follows the card: clear with the card above the screen, full with the card in place,
// and shown (catching taps) from the first frame of a slide in to the end of a slide out.
void WinPanel::update() {
    sw::GameObject* shade = dim.get();
    if (shade == nullptr) {
        return;
    }
    // These are the heights showHidePanel slides to, with the same integer halving, so the
    // fraction ends at exactly 0 or 1. For a height of 1280 they are 2560 and 640, and a card at
    // 1600 gives (2560 - 1600) / 1920 = 0.5, half the dim's alpha.
    const float hidden = 2.0f * static_cast<float>(screenHeight(runtime()));
    const float shown = static_cast<float>(screenHeight(runtime()) / 2);
    if (!isShowed && canShow) {
        // Waiting off-screen: twice the screen height up, whatever height the screen now has.
        const sw::Vec3 at = gameObject().position();
        if (at.y != hidden) {
            gameObject().setPosition({at.x, hidden, at.z});
        }
    }
    const float y = gameObject().position().y;
    const float fraction = std::clamp((hidden - y) / (hidden - shown), 0.0f, 1.0f);
    const bool wanted = isShowed || !canShow || fraction > 0;
    if (shade->activeSelf() != wanted) {
        shade->setActive(wanted);
    }
    if (sw::Image* image = shade->getComponent<sw::Image>()) {
        image->color.a = dimAlpha_ * fraction;
    }
}

// The star count matters only when the call shows the panel; the handlers that hide it pass 0.
void WinPanel::showHidePanel(std::int32_t nStarGet) {
    if (!canShow) {
        return;
    }
    sw::Runtime& rt = runtime();
    const std::int32_t H = screenHeight(rt);
    sw::TweenOptions options;
    options.ease = sw::ease::easeOutExpo;
    if (!isShowed) {
        options.time = 1;
        options.onComplete = sw::weakCall(*this, &WinPanel::OnShowCompleted);
        rt.tweener().moveToY(gameObject(), static_cast<float>(H / 2), options);
        if (sw::GameObject* retry = rt.find("btnRetryB")) {
            if (auto* button = retry->getComponent<sw::Button>()) {
                button->interactable = false;
            }
        }
        // Must come before update() below: with canShow still true the card would count as waiting
        // off-screen, and with the fraction still 0 the dim would stay inactive.
        canShow = false;
        rt.log().info("WinPanel.showHidePanel show: canShow = " + flag(canShow));
        if (sw::Text* title = labelUnder(gameObject(), "lb_title")) {
            title->text = headlineFor(nStarGet);
        }
        update();  // the dim is there from the slide's first frame
        // Two stars enable the image of "star2", and StarPicture then enables its pieces on its
        // next update. A count with no such object shows no picture.
        if (sw::GameObject* picture =
                gameObject().findDescendant("star" + std::to_string(nStarGet))) {
            if (auto* image = picture->getComponent<sw::Image>()) {
                image->setEnabled(true);
            }
        }
    } else {
        options.time = 2;
        options.onComplete = sw::weakCall(*this, &WinPanel::OnHideCompleted);
        rt.tweener().moveToY(gameObject(), static_cast<float>(H * 2), options);
        canShow = false;
        std::ostringstream line;
        line << "WinPanel.showHidePanel hide: canShow = " << flag(canShow)
             << ", timeScale = " << rt.time().timeScale();
        rt.log().info(line.str());
    }
}

void WinPanel::OnShowCompleted() {
    sw::Runtime& rt = runtime();
    isShowed = true;
    canShow = true;
    rt.log().info("WinPanel.OnShowCompleted: canShow = " + flag(canShow));
    if (sw::GameObject* share = gameObject().child("Share_Button")) {
        share->setActive(false);
    }
    // The rate prompt first; when it does not show, the ad front decides on an interstitial.
    PuzzleHooks& hooks = rt.singleton<PuzzleHooks>();
    // An unset hook counts as "not shown". The interstitial gets the level just won, because
    // cLevel moves on only when the player presses continue.
    const bool rateShown = hooks.tryToShowRate && hooks.tryToShowRate();
    if (!rateShown && hooks.showInterstitial) {
        hooks.showInterstitial(GameData::getInstance().cLevel);
    }
}

// Continue has already changed cLevel at the press, and retry has left it alone, so the load needs
// no knowledge of which button was used.
void WinPanel::OnHideCompleted() {
    isShowed = false;
    canShow = true;
    runtime().log().info("WinPanel.OnHideCompleted: canShow = " + flag(canShow));
    if (GameData::getInstance().isWin) {
        runtime().loadScene("Game");
    }
}

void WinPanel::OnContinueEventHandler() {
    GameManager::getInstance().playSfx("click");
    showHidePanel(0);
    GameData& data = GameData::getInstance();
    // Levels run from 0 to totalLevel - 1 and the last wraps to the first: with a totalLevel of
    // 10, 8 gives 9 and 9 gives 0.
    data.cLevel = data.cLevel < GameData::totalLevel - 1 ? data.cLevel + 1 : 0;
}

void WinPanel::OnRetryEventHandler() {
    GameManager::getInstance().playSfx("click");
    showHidePanel(0);
}

// Without an image of its own, the picture hides all its pieces. Its own image is passed over
// below because it is the source of the state, not a follower.
void StarPicture::follow() {
    const sw::Image* own = gameObject().getComponent<sw::Image>();
    const bool shown = own != nullptr && own->enabled();
    std::vector<sw::Image*> pieces;
    gameObject().getComponentsInChildren<sw::Image>(pieces, true);
    for (sw::Image* piece : pieces) {
        if (piece != own) {
            piece->setEnabled(shown);
        }
    }
}
