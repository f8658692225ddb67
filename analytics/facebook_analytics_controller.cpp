/*
 * Turns analytics events into app events of the social network SDK and reports the app as active
 * at start and on each return from pause. It registers itself with the manager on its own object,
 * whose calls then arrive at the Track methods. Those choose an event name and a value and send
 * both through logEvent, which drops the event when the platform has no such service.
 */
#include "analytics/facebook_analytics_controller.h"

#include "analytics/analytics_manager.h"
#include "engine/runtime.h"
#include "engine/social_network.h"

void FacebookAnalyticsController::awake() {
    // Registering only appends to the manager's list, so it does not matter which of the two
    // awakes first. Beside a discarded copy, this registers with that copy, which gets no events
    // to forward.
    if (AnalyticsManager* manager = gameObject().getComponent<AnalyticsManager>()) {
        manager->RegisterAnalyticsController(*this);
    }
}

void FacebookAnalyticsController::start() {
    // Treats the launch as a return from pause, so both take the same path to activation.
    onApplicationPause(false);
}

void FacebookAnalyticsController::onApplicationPause(bool paused) {
    sw::SocialNetwork* network = sdk();
    if (paused || network == nullptr) {
        return;
    }
    if (network->isInitialized()) {
        network->activateApp();
        return;
    }
    // The SDK lives as long as the Runtime that holds it; the completion asks for it again.
    sw::Runtime* rt = &runtime();
    // Holds the Runtime rather than this component, which may be destroyed before the SDK has
    // started.
    network->initialize([rt] {
        if (auto* ready = rt->service<sw::SocialNetwork>()) {
            ready->activateApp();
        }
    });
}

sw::SocialNetwork* FacebookAnalyticsController::sdk() const {
    return runtime().service<sw::SocialNetwork>();
}

void FacebookAnalyticsController::logEvent(const std::string& name, float valueToSum) const {
    if (sw::SocialNetwork* network = sdk()) {
        network->logAppEvent(name, valueToSum, std::nullopt);
    }
}

void FacebookAnalyticsController::TrackBase() {}

void FacebookAnalyticsController::TrackScreen(const std::string& screenName) {
    logEvent(screenName, 1);
}

void FacebookAnalyticsController::TrackLogin(const std::string& /*socialNetwork*/) {
    logEvent("Login", 1);
}

void FacebookAnalyticsController::TrackInvite(std::int32_t amount,
                                              const std::string& /*socialNetwork*/) {
    // The amount is the value to sum: invitations of 3 and 5 friends add up to 8 over two events.
    logEvent("Friends_Invited", static_cast<float>(amount));
}

void FacebookAnalyticsController::TrackShare(const std::string& /*socialNetwork*/) {
    logEvent("Share", 1);
}

void FacebookAnalyticsController::TrackLevelProgression(std::int32_t currentLevel) {
    // The level is part of the name, so level 12 is sent as "Progress_Level_12" with value 1.
    logEvent("Progress_Level_" + std::to_string(currentLevel), 1);
}

void FacebookAnalyticsController::TrackMovesAdded() {
    logEvent("Moves_Added", 1);
}

void FacebookAnalyticsController::TrackRate(const std::string& /*origin*/) {
    logEvent("fb_mobile_rate", 1);
}

void FacebookAnalyticsController::TrackShowRatePopup(const std::string& /*origin*/) {
    logEvent("Rate_Popup", 1);
}

void FacebookAnalyticsController::TrackInterstitial() {
    logEvent("Ads_Interstitial", 1);
}

void FacebookAnalyticsController::TrackRewardedVideo() {
    logEvent("Ads_Rewarded", 1);
}
