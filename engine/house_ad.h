#pragma once

#include <functional>
#include <vector>

#include "engine/settings.h"

namespace sw {

class Button;
class GameObject;
class Runtime;
class Text;

// A house ad: an ad for Strokewise itself, which the stand-in ad network (the desktop's and the
// browser's, platform/stand_ins/house_ad_network.h) shows where a phone shows its ad network's
// videos. The game's scenes build its look; the network drives its parts.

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
// Builds the look of a house ad, in the game's style.
using HouseAdBuilder = std::function<HouseAdParts(Runtime&, HouseAdKind)>;

// How the house-ad network behaves, from the settings file.
struct HouseAdSettings {
    double firstReadySeconds = 3;    // real seconds from start-up to the first ready ad
    double readyAgainSeconds = 8;    // real seconds from the end of a show to the next ready ad
    double interstitialSeconds = 5;  // the countdown before an interstitial can be closed
    double rewardedSeconds = 15;     // a rewarded video's length
    // Real seconds from the end of an interstitial to the next one being ready, as a network caps
    // how often its interstitials come; rewarded videos do not wait for it.
    double interstitialSpacingSeconds = 150;
    // Real seconds from start-up before the first interstitial is ready, so a new player's first
    // minutes go without one; rewarded videos do not wait for it.
    double firstInterstitialSeconds = 0;
    bool neverReady = false;     // for testing: no ad is ever ready
    bool failEveryShow = false;  // for testing: every show reports failed
};

// The members of the settings file that the house-ad network reads (its "DesktopAdNetwork"
// object, named so since before the browser build) and the fields they fill.
inline const SettingFields<HouseAdSettings>& houseAdSettingFields() {
    static const SettingFields<HouseAdSettings> fields{
        "DesktopAdNetwork",
        {{"firstReadySeconds", &HouseAdSettings::firstReadySeconds},
         {"readyAgainSeconds", &HouseAdSettings::readyAgainSeconds},
         {"interstitialSeconds", &HouseAdSettings::interstitialSeconds},
         {"rewardedSeconds", &HouseAdSettings::rewardedSeconds},
         {"interstitialSpacingSeconds", &HouseAdSettings::interstitialSpacingSeconds},
         {"firstInterstitialSeconds", &HouseAdSettings::firstInterstitialSeconds},
         {"neverReady", &HouseAdSettings::neverReady},
         {"failEveryShow", &HouseAdSettings::failEveryShow}}};
    return fields;
}
inline std::vector<SettingMember> houseAdSettingMembers() {
    return houseAdSettingFields().members();
}

}  // namespace sw
