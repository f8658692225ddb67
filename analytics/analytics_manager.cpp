/*
 * Passes each analytics event from static calls to the back ends registered with the one live
 * manager. Every Track call goes through fanOut, which finds the manager and checks the event's
 * switch before it walks the list. The manager's state is held per Runtime, together with a note
 * of whether the puzzle hook was set here. awake claims that state, reads the switches and fills
 * the hook, and onDestroy gives back what awake took.
 */
#include "analytics/analytics_manager.h"

#include <utility>

#include "engine/runtime.h"
#include "puzzle/puzzle_hooks.h"

namespace {
struct AnalyticsManagerState {
    sw::Weak<AnalyticsManager> instance;
    bool ownsHook = false;  // a hook someone set before (a test's) is left in place
};

// The registered manager when the event's switch is on, else none.
AnalyticsManager* forwarding(bool AnalyticsManager::*toggle) {
    AnalyticsManager* manager = AnalyticsManager::Instance();
    // A null toggle stands for an event with no switch, which needs only a live manager.
    if (manager == nullptr || (toggle != nullptr && !(manager->*toggle))) {
        return nullptr;
    }
    return manager;
}

// Calls the operation on every back end, first registered first. A back end that throws ends
// the walk; the caller gets the error.
template <class Call>
void fanOut(bool AnalyticsManager::*toggle, Call call) {
    if (AnalyticsManager* manager = forwarding(toggle)) {
        // A copy: a back end may register another while it handles the event.
        const std::vector<IAnalyticsController*> controllers = manager->controllers();
        for (IAnalyticsController* controller : controllers) {
            call(*controller);
        }
    }
}
}  // namespace

// The fields are copied by name, so a new switch has to be added to this list or a copy will start
// with its default. The list of back ends is left out on purpose.
AnalyticsManager::AnalyticsManager(const AnalyticsManager& other)
    : sw::ComponentOf<AnalyticsManager>(other),
      homeScreen(other.homeScreen),
      login(other.login),
      share(other.share),
      invite(other.invite),
      rate(other.rate),
      levelProgression(other.levelProgression),
      levelsToTrack(other.levelsToTrack),
      movesAdded(other.movesAdded),
      interstitial(other.interstitial),
      rewardedVideo(other.rewardedVideo) {}

AnalyticsManager* AnalyticsManager::Instance() {
    sw::Runtime* runtime = sw::Runtime::currentOrNull();
    // The state holds a weak reference, so this gives null before any manager has awakened and
    // after the registered one is gone.
    return runtime == nullptr ? nullptr
                              : runtime->singleton<AnalyticsManagerState>().instance.get();
}

void AnalyticsManager::awake() {
    sw::Runtime& rt = runtime();
    AnalyticsManagerState& state = rt.singleton<AnalyticsManagerState>();
    // This comes before the settings and the hook, so a copy changes neither.
    if (!rt.keepFirst(state.instance, *this)) {
        return;  // everything on a copy's object goes with it, its back end too
    }
    readSettings(rt.settings());
    auto& hook = rt.singleton<PuzzleHooks>().trackLevelProgression;
    // An empty hook is the sign that nobody else has claimed it. The lambda captures no manager:
    // it calls the static operation, which looks up the live one at each event, so the hook holds
    // no pointer that could go stale.
    if (!hook) {
        hook = [](std::int32_t level) { TrackLevelProgression(level); };
        state.ownsHook = true;
    }
}

void AnalyticsManager::onDestroy() {
    AnalyticsManagerState& state = runtime().singleton<AnalyticsManagerState>();
    // A copy that removes itself also gets here. Without this check its end would unregister the
    // first manager and clear the hook that one still uses.
    if (state.instance.is(this)) {
        state.instance.reset();
        // The exchange resets the note as it reads it, so a later manager in the same Runtime
        // starts with false and can claim the emptied hook itself.
        if (std::exchange(state.ownsHook, false)) {
            runtime().singleton<PuzzleHooks>().trackLevelProgression = nullptr;
        }
    }
}

void AnalyticsManager::RegisterAnalyticsController(IAnalyticsController& controller) {
    // Only the address is kept, and no entry is ever taken out of the list.
    _analyticsControllers.push_back(&controller);
}

const sw::SettingFields<AnalyticsManager>& AnalyticsManager::settingFields() {
    // Built once, on the first call, and used both to list the settings and to read them. A switch
    // left out of this table cannot be turned on from the settings.
    static const sw::SettingFields<AnalyticsManager> fields{
        "AnalyticsManager",
        {{"homeScreen", &AnalyticsManager::homeScreen},
         {"login", &AnalyticsManager::login},
         {"share", &AnalyticsManager::share},
         {"invite", &AnalyticsManager::invite},
         {"rate", &AnalyticsManager::rate},
         {"levelProgression", &AnalyticsManager::levelProgression},
         {"movesAdded", &AnalyticsManager::movesAdded},
         {"interstitial", &AnalyticsManager::interstitial},
         {"rewardedVideo", &AnalyticsManager::rewardedVideo},
         {"levelsToTrack", &AnalyticsManager::levelsToTrack}}};
    return fields;
}

void AnalyticsManager::readSettings(const sw::Settings& settings) {
    levelsToTrack.clear();  // the list is the file's, or none
    settingFields().read(settings, *this);
}

std::vector<sw::SettingMember> AnalyticsManager::settingMembers() {
    return settingFields().members();
}

void AnalyticsManager::TrackBase() {
    // Has no switch, so it is sent whenever a manager is registered.
    fanOut(nullptr, [](IAnalyticsController& c) { c.TrackBase(); });
}

void AnalyticsManager::TrackScreen(const std::string& screenName) {
    // One switch covers every screen name, not just the home screen. Capturing the name by
    // reference is enough, because fanOut makes all its calls before it returns.
    fanOut(&AnalyticsManager::homeScreen,
           [&](IAnalyticsController& c) { c.TrackScreen(screenName); });
}

void AnalyticsManager::TrackLogin(const std::string& socialNetwork) {
    fanOut(&AnalyticsManager::login, [&](IAnalyticsController& c) { c.TrackLogin(socialNetwork); });
}

void AnalyticsManager::TrackInvite(std::int32_t amount, const std::string& socialNetwork) {
    fanOut(&AnalyticsManager::invite,
           [&](IAnalyticsController& c) { c.TrackInvite(amount, socialNetwork); });
}

void AnalyticsManager::TrackShare(const std::string& socialNetwork) {
    fanOut(&AnalyticsManager::share, [&](IAnalyticsController& c) { c.TrackShare(socialNetwork); });
}

// Also the target of the puzzle hook set in awake. Every level is forwarded while the switch is
// on.
void AnalyticsManager::TrackLevelProgression(std::int32_t currentLevel) {
    fanOut(&AnalyticsManager::levelProgression,
           [&](IAnalyticsController& c) { c.TrackLevelProgression(currentLevel); });
}

void AnalyticsManager::TrackMovesAdded() {
    fanOut(&AnalyticsManager::movesAdded, [](IAnalyticsController& c) { c.TrackMovesAdded(); });
}

void AnalyticsManager::TrackRate(const std::string& origin) {
    fanOut(&AnalyticsManager::rate, [&](IAnalyticsController& c) { c.TrackRate(origin); });
}

void AnalyticsManager::TrackShowRatePopup(const std::string& origin) {
    // Shares the rate switch with TrackRate, so showing the popup and rating are tracked together
    // or not at all.
    fanOut(&AnalyticsManager::rate, [&](IAnalyticsController& c) { c.TrackShowRatePopup(origin); });
}

void AnalyticsManager::TrackInterstitial() {
    fanOut(&AnalyticsManager::interstitial, [](IAnalyticsController& c) { c.TrackInterstitial(); });
}

void AnalyticsManager::TrackRewardedVideo() {
    // Rewarded videos have a switch apart from interstitials, so either can be tracked alone.
    fanOut(&AnalyticsManager::rewardedVideo,
           [](IAnalyticsController& c) { c.TrackRewardedVideo(); });
}
