#pragma once

#include <functional>
#include <string>

namespace sw {

// How a video-ad network reports the end of one show. The numbers are the network's own.
enum class AdShowOutcome : int { Failed = 0, Skipped = 1, Finished = 2 };

using AdShowResultCallback = std::function<void(AdShowOutcome)>;

struct AdShowOptions {
    // Called once per show, on the main thread, when the ad has ended or could not be shown.
    AdShowResultCallback resultCallback;
};

// The client SDK of a video-ad network: a phone build wraps the network's own SDK, the desktop
// and browser builds show house ads (engine/house_ad.h, platform/stand_ins/house_ad_network.h),
// tests use a fake.
class AdNetwork {
  public:
    virtual ~AdNetwork() = default;
    // Starts the network for this game's id; no test mode is asked for.
    virtual void initialize(const std::string& gameId) = 0;
    virtual bool isInitialized() const = 0;
    // Whether an ad of the default placement (interstitials) can be shown now.
    virtual bool isReady() const = 0;
    // Whether an ad of the named placement can be shown now.
    virtual bool isReady(const std::string& placementId) const = 0;
    // Shows the default placement; the outcome arrives later through options.resultCallback.
    virtual void show(const AdShowOptions& options) = 0;
    // Shows the named placement.
    virtual void show(const std::string& placementId, const AdShowOptions& options) = 0;
};

}  // namespace sw
