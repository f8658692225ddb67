#pragma once

#include <cstdint>
#include <string>

// One analytics back end. AnalyticsManager forwards every event whose switch is on to each
// registered back end, in registration order.
class IAnalyticsController {
  public:
    virtual ~IAnalyticsController() = default;
    virtual void TrackBase() = 0;
    virtual void TrackScreen(const std::string& screenName) = 0;
    virtual void TrackLogin(const std::string& socialNetwork) = 0;
    virtual void TrackInvite(std::int32_t amount, const std::string& socialNetwork) = 0;
    virtual void TrackShare(const std::string& socialNetwork) = 0;
    virtual void TrackLevelProgression(std::int32_t currentLevel) = 0;
    virtual void TrackMovesAdded() = 0;
    virtual void TrackRate(const std::string& origin) = 0;
    virtual void TrackShowRatePopup(const std::string& origin) = 0;
    virtual void TrackInterstitial() = 0;
    virtual void TrackRewardedVideo() = 0;
};
