#include "hints/tip_panel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/tweener.h"
#include "hints/tarnel_game_settings.h"
#include "hints/tip_clock.h"
#include "puzzle/main_script.h"

namespace {

struct RevealPosition {
    std::int32_t nextTipToShow = 0;
};

sw::Button* buttonNamed(sw::Runtime& runtime, std::string_view name) {
    sw::GameObject* object = runtime.find(name);
    return object != nullptr ? object->getComponent<sw::Button>() : nullptr;
}

std::optional<std::int64_t> parseSeconds(const std::string& text) {
    const std::optional<std::int64_t> value = sw::parseWholeNumber<std::int64_t>(text);
    return value && *value >= 0 ? value : std::nullopt;
}

// Seconds left of the countdown from `start` at `now`, both counts of the countdown clock (not
// negative). The caller has already moved a start in the future to now, so this is at most the
// whole interval.
std::int64_t secondsLeft(std::int64_t now, std::int64_t start) {
    return TipPanel::freeTipInterval - (now - start);  // both are >= 0: no overflow
}

}  // namespace

std::int32_t& TipPanel::nextTipToShow() {
    return sw::Runtime::current().singleton<RevealPosition>().nextTipToShow;
}

void TipPanel::Reset() {
    nextTipToShow() = 0;
}

void TipPanel::start() {
    if (sw::GameObject* label = runtime().find("lb_notip")) {
        lb_notip = label->getComponentInChildren<sw::Text>();
    }
    canTick = true;
    // The countdown label says from the first frame whether a free hint is on its way.
    checkUI();
    runtime().startRoutine(*this, keepBeat());
}

sw::Routine TipPanel::keepBeat() {
    while (true) {
        co_await sw::waitRealSeconds(kBeatSeconds);
    }
}

void TipPanel::update() {
    tick();
}

void TipPanel::showTipPanel() {
    if (GameData::getInstance().tipRemain > 0) {
        yesHandler();
    } else {
        openShop();
    }
}

void TipPanel::yesHandler() {
    GameManager::getInstance().playSfx("click");
    showTip();
}

void TipPanel::noHandler() {
    GameManager::getInstance().playSfx("click");
    showOrHideTipPanel();
}

void TipPanel::showTip() {
    sw::Runtime& rt = runtime();
    GameData& data = GameData::getInstance();
    MainScript* main = data.main.get();
    if (main == nullptr || main->lvAnswerData.empty()) {
        // No board (the level could not be built): nothing to reveal, so no hint is spent.
        rt.log().info("No answer path on the board: the hint is kept");
        return;
    }
    const std::int32_t length = revealableSteps();
    std::int32_t& next = nextTipToShow();
    if (next >= length) {
        // The whole answer already shows: a hint would reveal nothing, so none is spent.
        rt.log().info("The whole answer is shown: the hint is kept");
        followReveal();
        return;
    }
    const std::int32_t s = next;
    const std::int32_t e = std::min(s + tipsToShow, length);
    labelSteps(s, e);
    next = e;

    if (data.tipRemain > 0) {
        data.tipRemain -= 1;
        data.saveData();
        main->refreshView();
        data.tickStartTime = rt.prefs().getString("tipStart", "0");
        if (data.tickStartTime == "0") {
            data.tickStartTime = std::to_string(tipClockNow(rt.time()));
            rt.prefs().setString("tipStart", data.tickStartTime);
        }
    }
    canTick = data.tipRemain == 0;
    followReveal();
}

void TipPanel::labelSteps(std::int32_t first, std::int32_t last) {
    sw::Runtime& rt = runtime();
    const MainScript* main = GameData::getInstance().main.get();
    if (main == nullptr) {
        return;
    }
    const std::vector<std::string>& answer = main->lvAnswerData;
    last = std::min(last, static_cast<std::int32_t>(answer.size()));
    for (std::int32_t i = std::max(first, 0); i < last; ++i) {
        sw::GameObject* node = rt.find("node_" + answer[static_cast<std::size_t>(i)]);
        sw::GameObject* tipObject = node != nullptr ? node->child("lb_tip") : nullptr;
        sw::Text* tip = tipObject != nullptr ? tipObject->getComponent<sw::Text>() : nullptr;
        if (tip == nullptr) {
            continue;
        }
        tipObject->setActive(true);
        const std::string step = std::to_string(i + 1);
        tip->text = tip->text.empty() ? step : tip->text + "," + step;
    }
}

std::int32_t TipPanel::revealableSteps() const {
    const MainScript* main = GameData::getInstance().main.get();
    if (main == nullptr) {
        return 0;
    }
    const std::vector<std::string>& answer = main->lvAnswerData;
    auto length = static_cast<std::int32_t>(answer.size());
    while (length > 0 &&
           runtime().find("node_" + answer[static_cast<std::size_t>(length - 1)]) == nullptr) {
        --length;
    }
    return length;
}

bool TipPanel::wholeAnswerShown() const {
    return nextTipToShow() >= revealableSteps();
}

void TipPanel::restoreReveal() {
    labelSteps(0, nextTipToShow());
    followReveal();
}

// The hint button, and the panel's yes button, can be pressed only while a hint would show
// something new.
void TipPanel::followReveal() {
    sw::Runtime& rt = runtime();
    const bool more = !wholeAnswerShown();
    if (sw::Button* tipButton = buttonNamed(rt, "btnTip")) {
        tipButton->interactable = more;
    }
    if (!more) {
        if (sw::Button* yes = buttonNamed(rt, "btnYes")) {
            yes->interactable = false;
        }
    }
}

void TipPanel::showOrHideTipPanel() {
    if (!canShow) {
        return;
    }
    sw::Runtime& rt = runtime();
    GameData& data = GameData::getInstance();
    data.tickStartTime = rt.prefs().getString("tipStart", "0");
    sw::TweenOptions options;
    if (isShowed) {
        canShow = false;
        options.time = 2;
        options.onComplete = sw::weakCall(*this, &TipPanel::OnHideCompleted);
        rt.tweener().moveToY(gameObject(), hiddenHeight, options);
    } else {
        options.time = 1;
        options.onComplete = sw::weakCall(*this, &TipPanel::OnShowCompleted);
        rt.tweener().moveToY(gameObject(), shownHeight, options);
        canShow = false;
        data.isLock = true;
        checkUI();
    }
}

void TipPanel::OnShowCompleted() {
    isShowed = true;
    canShow = true;
}

void TipPanel::OnHideCompleted() {
    isShowed = false;
    canShow = true;
    GameData::getInstance().isLock = false;
    if (sw::Button* retry = buttonNamed(runtime(), "btnRetryB")) {
        retry->interactable = true;
    }
}

void TipPanel::checkUI() {
    sw::Runtime& rt = runtime();
    btnYes = buttonNamed(rt, "btnYes");
    btnNo = buttonNamed(rt, "btnNo");
    const GameData& data = GameData::getInstance();
    sw::Text* label = lb_notip.get();
    if (data.tipRemain != 0) {
        if (sw::Button* yes = btnYes.get()) {
            yes->interactable = !wholeAnswerShown();
        }
        if (label != nullptr) {
            label->gameObject().setActive(false);
        }
    } else {
        if (label != nullptr) {
            label->gameObject().setActive(true);
        }
        if (sw::Button* yes = btnYes.get()) {
            yes->interactable = false;
        }
    }
    if (data.isLock) {
        if (sw::Button* retry = buttonNamed(rt, "btnRetryB")) {
            retry->interactable = false;
        }
    }
}

void TipPanel::tick() {
    // Every 21st sixtieth of a second: every 21st frame at sixty frames a second, and as often in
    // a window whose frame loop sleeps while nothing moves (a frame then counts the sixtieths it
    // stood for).
    const double sixtieths = std::round(runtime().time().unscaledDeltaTime() * 60.0);
    n += std::max(1, static_cast<int>(std::min(sixtieths, 21.0)));
    if (n <= 20) {
        return;
    }
    n = 0;
    sw::Runtime& rt = runtime();
    GameData& data = GameData::getInstance();
    // The countdown label follows the count wherever it changed (a reveal, a rewarded video).
    if (const sw::Text* label = lb_notip.get();
        label != nullptr && label->gameObject().activeSelf() != (data.tipRemain == 0)) {
        checkUI();
    }
    if (!canTick || data.tipRemain != 0) {
        return;
    }
    const std::int64_t now = tipClockNow(rt.time());
    std::optional<std::int64_t> start = parseSeconds(data.tickStartTime);
    if (!start) {
        // A saved start that is no second count: begin the countdown again rather than stop it.
        rt.log().info("tipStart \"" + data.tickStartTime +
                      "\" is not a second count: the countdown starts again");
        start = now;
        data.tickStartTime = std::to_string(now);
        data.saveData();
    } else if (*start > now) {
        // A start ahead of the clock (the clock was set back): the countdown starts now, so the
        // wait is never longer than the whole interval.
        rt.log().info("tipStart " + data.tickStartTime +
                      " is ahead of the clock: the countdown starts now");
        start = now;
        data.tickStartTime = std::to_string(now);
        data.saveData();
    }
    std::int64_t remaining = secondsLeft(now, *start);
    if (remaining <= 0) {
        remaining = 0;
        data.tipRemain = 1;
        data.tickStartTime = "0";
        if (MainScript* main = data.main.get()) {
            main->refreshView();
        }
        data.saveData();
        checkUI();
        rt.log().info("startrefresh");
    }
    if (sw::Text* label = lb_notip.get()) {
        label->text = "Next Free Tip: " + std::to_string(remaining) + " seconds";
    }
}

void TipPanel::openShop() {
    sw::Runtime& rt = runtime();
    if (rt.find("ShopPopup(Clone)") != nullptr) {
        return;
    }
    TarnelGameSettings* settings = TarnelGameSettings::Instance();
    const sw::GameObject* prefab = settings != nullptr ? settings->shopPopupPrefab.get() : nullptr;
    if (prefab == nullptr) {
        rt.log().info("There is no shop popup template: the shop cannot open");
        return;
    }
    sw::GameObject& popup = rt.instantiate(*prefab);
    if (sw::GameObject* canvas = rt.find("Canvas")) {
        popup.setParent(canvas, false);
    }
    popup.setActive(true);
}
