#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/ad_network.h"
#include "engine/settings.h"
#include "engine/weak.h"

namespace sw {
class Button;
class GameObject;
class Image;
class Runtime;
class Text;
}  // namespace sw

namespace sw::platform {

// The desktop stand-in for a phone's video-ad network: its ads are house ads for Strokewise,
// drawn by our own renderer over the game. Written on the engine alone, so the browser build can
// use it too.
struct DesktopAdSettings {
    double firstReadySeconds = 3;    // real seconds from start-up to the first ready ad
    double readyAgainSeconds = 8;    // real seconds from the end of a show to the next ready ad
    double interstitialSeconds = 5;  // the countdown before an interstitial can be closed
    double rewardedSeconds = 15;     // a rewarded video's length
    // Real seconds from the end of an interstitial to the next one being ready, as a network caps
    // how often its interstitials come; rewarded videos do not wait for it.
    double interstitialSpacingSeconds = 150;
    bool neverReady = false;     // for testing: no ad is ever ready
    bool failEveryShow = false;  // for testing: every show reports failed
};

inline std::vector<SettingMember> desktopAdSettingMembers() {
    return {{"DesktopAdNetwork.firstReadySeconds", SettingKind::Number},
            {"DesktopAdNetwork.readyAgainSeconds", SettingKind::Number},
            {"DesktopAdNetwork.interstitialSeconds", SettingKind::Number},
            {"DesktopAdNetwork.rewardedSeconds", SettingKind::Number},
            {"DesktopAdNetwork.interstitialSpacingSeconds", SettingKind::Number},
            {"DesktopAdNetwork.neverReady", SettingKind::Bool},
            {"DesktopAdNetwork.failEveryShow", SettingKind::Bool}};
}
// The "DesktopAdNetwork" settings; a missing member keeps its default, a negative time is 0.
DesktopAdSettings desktopAdSettings(const Settings& settings);

// The parts of one house ad the network drives: the root (full screen, catching every tap), the
// countdown label, the close button (its label child "Text" says Skip or Close) and a progress bar
// that fills from its left end.
struct HouseAdParts {
    GameObject* root = nullptr;
    Text* countdown = nullptr;
    Button* close = nullptr;
    GameObject* progress = nullptr;
};
enum class HouseAdKind { Interstitial, RewardedVideo };
// Builds the look of a house ad (the game's scenes supply it, in the game's style).
using HouseAdBuilder = std::function<HouseAdParts(Runtime&, HouseAdKind)>;

class DesktopAdNetwork final : public AdNetwork {
  public:
    DesktopAdNetwork(Runtime& runtime, DesktopAdSettings settings, HouseAdBuilder builder);
    ~DesktopAdNetwork() override;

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
    DesktopAdSettings settings_;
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
