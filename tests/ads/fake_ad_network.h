#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ads/advertisement_manager.h"
#include "engine/ad_network.h"

namespace ads_test {

// An adapter whose readiness a test sets; it keeps the callbacks of its shows for the test to
// answer.
struct FakeAdapter final : IAdManager {
    explicit FakeAdapter(int place = 0) : place(place) {}
    int place;
    bool interstitialReady = true;
    bool rewardedReady = true;
    int interstitialReadyAsked = 0;
    int rewardedReadyAsked = 0;
    std::vector<InterstitialCallback> interstitials;
    std::vector<RewardedAdCallback> rewarded;

    int Order() const override { return place; }
    bool isInterstitialReady() override {
        ++interstitialReadyAsked;
        return interstitialReady;
    }
    bool IsRewardedVideoReady() override {
        ++rewardedReadyAsked;
        return rewardedReady;
    }
    void ShowInterstitial(InterstitialCallback callback) override {
        interstitials.push_back(std::move(callback));
    }
    void ShowRewardedVideo(RewardedAdCallback callback) override {
        rewarded.push_back(std::move(callback));
    }
};

// A network whose start-up and readiness a test sets; shows wait for the test to report them.
struct FakeAdNetwork final : sw::AdNetwork {
    bool startsUp = true;
    bool defaultReady = true;
    bool placementReady = true;
    std::vector<std::string> initializedWith;
    mutable std::vector<std::string> readyAsked;  // "" for the default placement
    std::vector<std::pair<std::string, sw::AdShowOptions>> shows;

    void initialize(const std::string& gameId) override { initializedWith.push_back(gameId); }
    bool isInitialized() const override { return startsUp && !initializedWith.empty(); }
    bool isReady() const override {
        readyAsked.emplace_back();
        return defaultReady;
    }
    bool isReady(const std::string& placementId) const override {
        readyAsked.push_back(placementId);
        return placementReady;
    }
    void show(const sw::AdShowOptions& options) override { shows.emplace_back("", options); }
    void show(const std::string& placementId, const sw::AdShowOptions& options) override {
        shows.emplace_back(placementId, options);
    }
    // The last show ends with this outcome.
    void report(sw::AdShowOutcome outcome) {
        sw::AdShowOptions options = shows.back().second;
        options.resultCallback(outcome);
    }
};

}  // namespace ads_test
