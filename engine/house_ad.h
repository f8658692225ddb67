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

// The members of the settings file that the house-ad network reads (its "DesktopAdNetwork"
// object, named so since before the browser build).
inline std::vector<SettingMember> houseAdSettingMembers() {
    return {{"DesktopAdNetwork.firstReadySeconds", SettingKind::Number},
            {"DesktopAdNetwork.readyAgainSeconds", SettingKind::Number},
            {"DesktopAdNetwork.interstitialSeconds", SettingKind::Number},
            {"DesktopAdNetwork.rewardedSeconds", SettingKind::Number},
            {"DesktopAdNetwork.interstitialSpacingSeconds", SettingKind::Number},
            {"DesktopAdNetwork.firstInterstitialSeconds", SettingKind::Number},
            {"DesktopAdNetwork.neverReady", SettingKind::Bool},
            {"DesktopAdNetwork.failEveryShow", SettingKind::Bool}};
}

}  // namespace sw
