/*
 * Carries the front's ad requests to the platform's ad network and brings the outcomes back as
 * AdResult values. The settings have to be applied before awake, which starts the network with the
 * id they hold and then joins the front's list. A show request stores its callback first, then
 * either hands the network a completion or answers NotReady before it returns. That completion
 * comes back through a handler, which converts the outcome and calls the stored callback.
 */
#include "ads/ad_network_manager.h"

#include "engine/runtime.h"

// An outcome without a row here is read as Failed by convert, so a new one that should count as
// anything else needs its own row.
AdNetworkManager::AdNetworkManager() {
    _conversionTable[sw::AdShowOutcome::Finished] = AdResult::Finished;
    _conversionTable[sw::AdShowOutcome::Skipped] = AdResult::Skipped;
    _conversionTable[sw::AdShowOutcome::Failed] = AdResult::Failed;
}

const sw::SettingFields<AdNetworkManager>& AdNetworkManager::settingFields() {
    // Built once, on the first call. settingMembers and applySettings share this table, so the
    // names listed and the names read stay the same.
    static const sw::SettingFields<AdNetworkManager> fields{
        "AdNetworkManager",
        {{"appleGameId", &AdNetworkManager::appleGameId},
         {"googleGameId", &AdNetworkManager::googleGameId},
         {"order", &AdNetworkManager::order},
         {"rewardedVideoPlacement", &AdNetworkManager::rewardedVideoPlacement}}};
    return fields;
}

std::vector<sw::SettingMember> AdNetworkManager::settingMembers() {
    return settingFields().members();
}

void AdNetworkManager::applySettings(const sw::Settings& settings) {
    settingFields().read(settings, *this);
}

sw::AdNetwork* AdNetworkManager::network() const {
    return runtime().service<sw::AdNetwork>();
}

void AdNetworkManager::awake() {
    if (gameObject().pendingDestroy()) {
        return;  // a duplicate front's object, on its way out
    }
    sw::AdNetwork* ads = network();
    if (ads == nullptr) {
        runtime().log().info("AdNetworkManager: no ad network on this platform");
        return;
    }
    ads->initialize(googleGameId);
    // Returning here leaves the front's list without this adapter, so no request reaches a network
    // that has not started.
    if (!ads->isInitialized()) {
        runtime().log().info("AdNetworkManager: the ad network did not start; no ads this run");
        return;
    }
    if (auto* front = gameObject().getComponent<AdvertisementManager>()) {
        front->RegisterAdManager(this);
    }
}

AdResult AdNetworkManager::convert(sw::AdShowOutcome result) const {
    auto found = _conversionTable.find(result);
    if (found == _conversionTable.end()) {
        runtime().log().info("AdNetworkManager: unknown show outcome " +
                             std::to_string(static_cast<int>(result)) + ", taken as failed");
        return AdResult::Failed;
    }
    return found->second;
}

bool AdNetworkManager::isInterstitialReady() {
    sw::AdNetwork* ads = network();
    return ads != nullptr && ads->isReady();
}

bool AdNetworkManager::IsRewardedVideoReady() {
    // The query itself uses up the flag, and the network is not asked this time. The front's
    // ShowRewardedVideo queries too, so a new request can be the one that gets this no.
    if (wasNotReady) {
        wasNotReady = false;
        return false;
    }
    sw::AdNetwork* ads = network();
    return ads != nullptr && ads->isReady(rewardedVideoPlacement);
}

void AdNetworkManager::ShowRewardedVideo(RewardedAdCallback callback) {
    resultCallback = std::move(callback);
    sw::AdNetwork* ads = network();
    if (ads != nullptr && ads->isReady(rewardedVideoPlacement)) {
        // The ad can outlast this component. The weak reference then yields null and the outcome
        // is dropped.
        sw::Weak<AdNetworkManager> self(this);
        ads->show(rewardedVideoPlacement, {[self](sw::AdShowOutcome result) {
                      if (AdNetworkManager* alive = self.get()) {
                          alive->HandleShowResult(result);
                      }
                  }});
        return;
    }
    // Set before the callback runs, so a readiness query made from inside the callback already
    // gets the no.
    wasNotReady = true;
    resultCallback(AdResult::NotReady);
}

void AdNetworkManager::HandleShowResult(sw::AdShowOutcome result) {
    if (resultCallback) {
        resultCallback(convert(result));
    }
}

void AdNetworkManager::HandleInterstitialResult(sw::AdShowOutcome result) {
    if (resultInterstitialCallback) {
        resultInterstitialCallback(convert(result));
    }
}

void AdNetworkManager::ShowInterstitial(InterstitialCallback callback) {
    resultInterstitialCallback = std::move(callback);
    if (isInterstitialReady()) {
        sw::Weak<AdNetworkManager> self(this);
        // network() needs no null check here because isInterstitialReady has just returned true,
        // which it does only with a network present.
        network()->show({[self](sw::AdShowOutcome result) {
            if (AdNetworkManager* alive = self.get()) {
                alive->HandleInterstitialResult(result);
            }
        }});
        return;
    }
    resultInterstitialCallback(AdResult::NotReady);
    runtime().log().info("Interstitial ad not ready at the moment! Please try again later!");
}
