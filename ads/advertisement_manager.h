#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "engine/settings.h"

// The outcome of one ad request.
enum class AdResult : int {
    Finished = 0,  // played to its end: the only outcome that earns a reward
    Skipped = 1,
    Failed = 2,  // could not be shown, also when no network had an ad ready
    NotReady = 3,
};

const char* adResultName(AdResult result);

// A callback that receives the outcome of one ad. Interstitial and rewarded requests take two
// distinct types of this shape, so one cannot be passed where the other is meant.
template <class Kind>
class AdCallback {
  public:
    AdCallback() = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, AdCallback> &&
                                                std::is_invocable_v<F&, AdResult>>>
    AdCallback(F call) : call_(std::move(call)) {}  // NOLINT: implicit, as a lambda is passed
    explicit operator bool() const { return static_cast<bool>(call_); }
    void operator()(AdResult result) const {
        if (call_) {
            call_(result);
        }
    }

  private:
    std::function<void(AdResult)> call_;
};

using InterstitialCallback = AdCallback<struct InterstitialKind>;
using RewardedAdCallback = AdCallback<struct RewardedKind>;

// An ad network adapter. Each show request ends with exactly one call of its callback: when the
// ad ends, or at once with NotReady when it has none.
class IAdManager {
  public:
    virtual ~IAdManager() = default;
    // The place in the front's list this adapter asks for; lower places are asked first.
    virtual int Order() const = 0;
    virtual bool isInterstitialReady() = 0;
    virtual bool IsRewardedVideoReady() = 0;
    virtual void ShowInterstitial(InterstitialCallback resultCallback) = 0;
    virtual void ShowRewardedVideo(RewardedAdCallback resultCallback) = 0;
};

// The one front through which the game asks for ads: the registered adapters in order of
// preference, the interstitial placement policy, and game time stopped while an ad is on screen.
// It lives on a persistent object with its adapter; a later duplicate destroys itself.
class AdvertisementManager : public sw::ComponentOf<AdvertisementManager> {
  public:
    static constexpr const char* ShowInterstitialMessageID =
        "AdvertisementManager.ShowInterstitial";
    static constexpr const char* ShowRewardedMessageID = "AdvertisementManager.ShowRewarded";

    // Adapters, not owned: they live on this manager's object.
    std::vector<IAdManager*> _adManagers;
    bool enableInterstitial = false;
    bool usePrimesSelector = true;
    // The first level index that gets interstitials, or, with the prime selector, the running
    // count of interstitial requests (starting from the configured value).
    std::int32_t level = 0;
    bool enableRewardedVideo = false;
    // Wall-clock seconds from the end of one interstitial to the next one being asked for; 0: no
    // gap. The end is saved, so the gap holds across a restart.
    double interstitialGapSeconds = 0;
    // Saved: the wall-clock second (epoch, decimal text) at which the last interstitial ended.
    static constexpr const char* kLastInterstitialEndKey =
        "AdvertisementManager::lastInterstitialEnd";

    // The settings this component reads, for the start-up check.
    static std::vector<sw::SettingMember> settingMembers();
    // The members of "AdvertisementManager" in the settings and the fields they fill.
    static const sw::SettingFields<AdvertisementManager>& settingFields();
    // Sets the fields from the "AdvertisementManager" settings; a missing member keeps its default.
    void applySettings(const sw::Settings& settings);

    // The registered instance of the current Runtime, or none.
    static AdvertisementManager* Instance();

    bool EnableInterstitial() const { return enableInterstitial; }
    bool UsePrimesSelector() const { return usePrimesSelector; }
    std::int32_t Level() const { return level; }
    bool EnableRewardedVideo() const { return enableRewardedVideo; }

    // Inserts the adapter at its Order, clamped into the list; the same one twice stands twice.
    void RegisterAdManager(IAdManager* adManager);

    // Whether any adapter has a rewarded video ready. The interstitial query asks the same
    // question: the ad button shows itself by it.
    static bool IsInterstitialReady();
    static bool IsRewardedVideoReady();
    // True when an adapter took the request. Refused by the policy or the gap since the last
    // interstitial: false, no callback, no pause.
    static bool ShowInterstitial(std::int32_t currentLevel, InterstitialCallback callback = {});
    static bool ShowRewardedVideo(RewardedAdCallback callback);

    // Ads on screen or asked for that have not yet reported; game time stands still meanwhile.
    int pendingAds() const { return pendingAds_; }
    // The dump's view of the front, as JSON text.
    std::string describe() const;

    void awake() override;

  private:
    bool IsPrimeNumber(std::int32_t number) const;
    // Seconds of the gap still to run; 0 when an interstitial may come now.
    double gapLeft() const;
    void interstitialEnded();
    bool anyRewardedVideoReady() const;
    // Stops game time for one more request; the first remembers the scale it found.
    void pauseGameTime(const char* operation);
    // One request has reported; the last one brings back the scale the first found.
    void resumeGameTime(const char* operation, const std::string& detail);
    template <class Callback>
    Callback completion(const char* operation, Callback callback);

    int pendingAds_ = 0;
    float scaleBeforeAds_ = 1;

    friend struct AdvertisementManagerTestAccess;
};
