#pragma once

#include "analytics/analytics_controller.h"
#include "engine/object.h"

namespace sw {
class SocialNetwork;
}

// The social network's analytics: each forwarded event becomes one app event of the network's
// SDK, and every return of the application to the front reports an app activation. Lives on the
// AnalyticsManager's object and registers with it when made.
class FacebookAnalyticsController : public sw::ComponentOf<FacebookAnalyticsController>,
                                    public IAnalyticsController {
  public:
    void awake() override;
    // The application starts in the front: the first activation.
    void start() override;
    void onApplicationPause(bool paused) override;

    void TrackBase() override;
    void TrackScreen(const std::string& screenName) override;
    void TrackLogin(const std::string& socialNetwork) override;
    void TrackInvite(std::int32_t amount, const std::string& socialNetwork) override;
    void TrackShare(const std::string& socialNetwork) override;
    void TrackLevelProgression(std::int32_t currentLevel) override;
    void TrackMovesAdded() override;
    void TrackRate(const std::string& origin) override;
    void TrackShowRatePopup(const std::string& origin) override;
    void TrackInterstitial() override;
    void TrackRewardedVideo() override;

  private:
    sw::SocialNetwork* sdk() const;
    void logEvent(const std::string& name, float valueToSum) const;
};
