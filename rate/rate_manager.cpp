/*
 * Decides when to ask for a rating, shows the form and handles its buttons. On awake the first
 * manager registers itself and fills the puzzle and menu hooks; start then loads the saved play
 * time and threshold. A request from the puzzle hook passes through makeDecision, while the menu
 * hook goes straight to launchForm, which copies the template and wires its buttons to rateEvent
 * and closeEvent. Hooks and buttons look the manager up through Instance() at each call, so they
 * hold no pointer that could outlive it.
 */
#include "rate/rate_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "engine/url_opener.h"
#include "puzzle/puzzle_hooks.h"
#include "screens/menu_hooks.h"

namespace {
// Held by the runtime, not by a component, so that Instance() and the hooks can find the
// registered manager. The flags record which hooks this code filled, and only those are cleared in
// onDestroy.
struct RateManagerState {
    sw::Weak<RateManager> instance;
    // Hooks someone set before (a test's) are left in place.
    bool ownsRateHook = false;
    bool ownsMenuHook = false;
};

float gameClock(const sw::Runtime& runtime) {
    return static_cast<float>(runtime.time().gameTime());
}
}  // namespace

// Null when no runtime is current or no manager is registered, so callers check the result.
RateManager* RateManager::Instance() {
    sw::Runtime* runtime = sw::Runtime::currentOrNull();
    return runtime == nullptr ? nullptr : runtime->singleton<RateManagerState>().instance.get();
}

// An Apple build without STROKEWISE_IOS counts as Desktop and uses the web page address.
RateManager::Store RateManager::currentStore() {
#if defined(__ANDROID__)
    return Store::Android;
#elif defined(__APPLE__) && defined(STROKEWISE_IOS)
    return Store::IOS;
#else
    return Store::Desktop;
#endif
}

void RateManager::awake() {
    sw::Runtime& rt = runtime();
    RateManagerState& state = rt.singleton<RateManagerState>();
    // A later copy stops here with its settings unread and the hooks untouched. Its start()
    // returns early too, so loaded_ stays false and its save() writes nothing over the first one's
    // values.
    if (!rt.keepFirst(state.instance, *this)) {
        return;
    }
    readSettings(rt.settings());
    if (auto& hook = rt.singleton<PuzzleHooks>().tryToShowRate; !hook) {
        hook = [] {
            RateManager* manager = Instance();
            return manager != nullptr && manager->tryToShowRate();
        };
        state.ownsRateHook = true;
    }
    if (auto& hook = rt.singleton<MenuHooks>().showRateFormNow; !hook) {
        hook = [] {
            if (RateManager* manager = Instance()) {
                manager->showRate();
            }
        };
        state.ownsMenuHook = true;
    }
}

void RateManager::onDestroy() {
    sw::Runtime& rt = runtime();
    RateManagerState& state = rt.singleton<RateManagerState>();
    // Only the registered manager clears the shared state; otherwise a rejected copy would take
    // the hooks away from the one still running. The exchange also resets each flag, so a manager
    // made later can fill the hooks again.
    if (state.instance.is(this)) {
        state.instance.reset();
        if (std::exchange(state.ownsRateHook, false)) {
            rt.singleton<PuzzleHooks>().tryToShowRate = nullptr;
        }
        if (std::exchange(state.ownsMenuHook, false)) {
            rt.singleton<MenuHooks>().showRateFormNow = nullptr;
        }
    }
}

void RateManager::start() {
    if (Instance() != this) {
        return;
    }
    sw::PrefsStore& prefs = runtime().prefs();
    _gameTime = prefs.getFloat(StoreKeyGameTime, gameClock(runtime()));
    // With nothing saved yet, the first threshold comes from the settings, which is why awake
    // reads them before this runs.
    _nextInterval = prefs.getInt(StoreKeyNextInterval, firstTriggerInMinutes);
    loaded_ = true;
}

void RateManager::onDisable() {
    save();
}

void RateManager::onApplicationPause(bool paused) {
    // A phone ends a backgrounded game without disabling it: keep the play time now.
    if (paused) {
        save();
    }
}

void RateManager::save() {
    // Before start() has run, both fields still hold 0, and writing them would wipe the stored
    // progress.
    if (!loaded_) {
        return;
    }
    sw::PrefsStore& prefs = runtime().prefs();
    // The total is written but _gameTime stays as loaded, so saving repeatedly in one run does not
    // add the clock twice: with 600 loaded, a save at clock 30 writes 630 and one at clock 50
    // writes 650.
    prefs.setFloat(StoreKeyGameTime, playSeconds());
    prefs.setInt(StoreKeyNextInterval, _nextInterval);
    prefs.save();
}

float RateManager::playSeconds() const {
    return _gameTime + gameClock(runtime());
}

std::int32_t RateManager::_maxLevel() const {
    return GameData::getInstance().levelPassed;
}

// The callback is replaced even when the answer is no, so one left from an earlier request does
// not run for a later form.
bool RateManager::tryToShowRate(CloseCallback callback) {
    closeCallback = std::move(callback);
    const bool show = makeDecision();
    if (show) {
        launchForm();
    }
    return show;
}

void RateManager::showRate(CloseCallback callback) {
    closeCallback = std::move(callback);
    launchForm();
}

// The checks go from final to temporary: already rated, too few levels passed, too little play
// time. With the default afterLevel of 20, 19 passed levels refuse and 20 go on.
bool RateManager::makeDecision() {
    sw::Runtime& rt = runtime();
    if (rt.prefs().getInt(StoreKeyRated, 0) > 0) {
        return false;
    }
    const bool development = rt.developmentBuild();
    if (_maxLevel() < afterLevel && !development) {
        return false;
    }
    // A development build counts one minute every 10 seconds.
    const float unit = development ? 10.0f : 60.0f;
    // Only whole units count. For a threshold of 90, a release build refuses at 5399 seconds (89
    // minutes) and agrees at 5400; a development build agrees at 900.
    const auto minutes = static_cast<std::int64_t>(std::floor(playSeconds() / unit));
    return minutes >= _nextInterval;
}

// Each launch moves the threshold on from its old value, not from the minutes played: 90 becomes
// 110 with the default interval. Requests from the menu move it as well, and so does a launch that
// finds no template.
void RateManager::launchForm() {
    sw::Runtime& rt = runtime();
    // Held within an int: a threshold saved at the far end must not wrap round to ask every time.
    _nextInterval = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        static_cast<std::int64_t>(_nextInterval) + intervalMinutes, INT32_MIN, INT32_MAX));
    sw::GameObject* form = rateDialog.get();
    if (form == nullptr) {
        rt.log().info("RateManager: no rate form to show");
        return;
    }
    if (dialog) {
        // One form at a time: a second request replaces the first.
        rt.destroyNow(*dialog);
    }
    sw::GameObject& copy = rt.instantiate(*form);
    // The form covers whatever screen is showing.
    copy.setParent(nullptr, false);
    copy.setAsLastSibling();
    dialog = &copy;
    std::vector<sw::Button*> buttons;
    copy.getComponentsInChildren<sw::Button>(buttons, true);
    for (sw::Button* button : buttons) {
        const ObjectTag* tag = button->gameObject().getComponent<ObjectTag>();
        // The tagged button gets two listeners, rateEvent here and closeEvent below, so rating
        // also closes the form. Other buttons, tagged differently or not at all, just close it.
        if (tag != nullptr && tag->tag == OK_button_tag) {
            button->addListener([](sw::GameObject&) {
                if (RateManager* manager = Instance()) {
                    manager->rateEvent();
                }
            });
        }
        button->addListener([](sw::GameObject&) {
            if (RateManager* manager = Instance()) {
                manager->closeEvent();
            }
        });
    }
    copy.setActive(true);
}

// A second press finds dialog already empty and returns, so the callback runs once per form.
void RateManager::closeEvent() {
    sw::GameObject* form = dialog.get();
    if (form == nullptr) {
        return;
    }
    form->setActive(false);
    // This form is let go before the callback runs: a callback that shows the form again must
    // not destroy at once the form whose button is still being pressed.
    dialog.reset();
    runtime().destroy(*form);
    if (closeCallback) {
        // The callback may show the form again; keep our own copy while it runs.
        CloseCallback callback = closeCallback;
        callback();
    }
}

// The player counts as having rated from the press itself, whether or not an opener is there to
// show the page.
void RateManager::rateEvent() {
    sw::Runtime& rt = runtime();
    rt.prefs().setInt(StoreKeyRated, 1);
    const std::string& url = store == Store::IOS       ? rateIOSURL
                             : store == Store::Android ? rateAndroidURL
                                                       : rateDesktopURL;
    if (sw::UrlOpener* opener = rt.service<sw::UrlOpener>()) {
        opener->openUrl(url);
    } else {
        rt.log().info("RateManager: no way to open " + url);
    }
}

// One table serves both readSettings and settingMembers, so a field added here is read and listed
// together. The store is not in it: it follows the build.
const sw::SettingFields<RateManager>& RateManager::settingFields() {
    static const sw::SettingFields<RateManager> fields{
        "RateManager",
        {{"rateAndroidURL", &RateManager::rateAndroidURL},
         {"rateIOSURL", &RateManager::rateIOSURL},
         {"rateDesktopURL", &RateManager::rateDesktopURL},
         {"firstTriggerInMinutes", &RateManager::firstTriggerInMinutes},
         {"intervalMinutes", &RateManager::intervalMinutes},
         {"afterLevel", &RateManager::afterLevel},
         {"OK_button_tag", &RateManager::OK_button_tag}}};
    return fields;
}

void RateManager::readSettings(const sw::Settings& settings) {
    settingFields().read(settings, *this);
}

std::vector<sw::SettingMember> RateManager::settingMembers() {
    return settingFields().members();
}
