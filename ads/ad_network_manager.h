#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ads/advertisement_manager.h"
#include "engine/ad_network.h"
#include "engine/object.h"
#include "engine/settings.h"

// The game's adapter of its video-ad network (the platform's sw::AdNetwork) to the ad front. It
// lives on the front's object and registers there once the network reports itself started.
class AdNetworkManager : public sw::ComponentOf<AdNetworkManager>, public IAdManager {
  public:
    AdNetworkManager();

    std::string appleGameId;
    std::string googleGameId;
    std::int32_t order = 0;
    std::string rewardedVideoPlacement = "rewardedVideo";
    // A rewarded show found no ad: the next rewarded readiness query answers no, once.
    bool wasNotReady = false;
    // The callbacks of the latest request of each kind; an outcome goes to the latest one.
    RewardedAdCallback resultCallback;
    InterstitialCallback resultInterstitialCallback;

    static std::vector<sw::SettingMember> settingMembers();
    // The members of "AdNetworkManager" in the settings and the fields they fill.
    static const sw::SettingFields<AdNetworkManager>& settingFields();
    // Sets the fields from the "AdNetworkManager" settings; a missing member keeps its default.
    void applySettings(const sw::Settings& settings);

    int Order() const override { return order; }
    bool isInterstitialReady() override;
    bool IsRewardedVideoReady() override;
    void ShowInterstitial(InterstitialCallback callback) override;
    void ShowRewardedVideo(RewardedAdCallback callback) override;

    // Starts the network with the game's id and registers with the front when it has started.
    void awake() override;

  private:
    void HandleShowResult(sw::AdShowOutcome result);
    void HandleInterstitialResult(sw::AdShowOutcome result);
    AdResult convert(sw::AdShowOutcome result) const;
    sw::AdNetwork* network() const;

    std::map<sw::AdShowOutcome, AdResult> _conversionTable;
};
