#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/ad_network.h"
#include "engine/house_ad.h"
#include "engine/settings.h"
#include "engine/weak.h"

namespace sw::platform {

// The stand-in for a phone's video-ad network, on the desktop and in a browser: its ads are house
// ads for Strokewise (engine/house_ad.h), drawn by our own renderer over the game. Written on the
// engine alone.
using sw::HouseAdSettings;

// The "DesktopAdNetwork" settings (engine/house_ad.h); a missing member keeps its default, a
// negative time is 0.
HouseAdSettings houseAdSettings(const Settings& settings);

class HouseAdNetwork final : public AdNetwork {
  public:
    HouseAdNetwork(Runtime& runtime, HouseAdSettings settings, HouseAdBuilder builder);
    ~HouseAdNetwork() override;

    void initialize(const std::string& gameId) override;
    bool isInitialized() const override { return initialized_; }
    bool isReady() const override { return isReady(std::string()); }
    bool isReady(const std::string& placementId) const override;
    void show(const AdShowOptions& options) override { show(std::string(), options); }
    void show(const std::string& placementId, const AdShowOptions& options) override;

    // The ad on screen, if any; the close button and Escape end it.
    bool showing() const { return showing_.has_value(); }
    double secondsLeft() const;
    void closePressed();
    // The view went away without a close (it was destroyed): the show reports failed.
    void viewGone();
    // Called by the view several times a second: the countdown, the close button, staying on top.
    void refreshView();
    // The dump's view of the network, as JSON text.
    std::string describe() const;

  private:
    struct Show {
        std::string placement;
        HouseAdKind kind = HouseAdKind::Interstitial;
        double endsAt = 0;
        AdShowResultCallback callback;
        HouseAdParts parts;
        Weak<GameObject> root;
        float progressWidth = 0;
        float progressLeft = 0;
    };
    void finish(AdShowOutcome outcome, bool destroyView);
    double now() const;
    double readyAt(const std::string& placementId) const;

    Runtime& runtime_;
    HouseAdSettings settings_;
    HouseAdBuilder builder_;
    bool initialized_ = false;
    std::string gameId_;
    double startedAt_ = 0;
    std::map<std::string, double> readyAt_;  // by placement, once a show of it has ended
    mutable std::set<std::string> asked_;    // placements asked about, for the dump
    std::optional<Show> showing_;
    int shows_ = 0;
};

}  // namespace sw::platform
