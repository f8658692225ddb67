#pragma once

#include "engine/house_ad.h"

namespace sw {
class Runtime;
}

// The ad front and its network adapter on the persistent object "AdvertisementManager", set from
// the settings; the win panel's interstitial hook; the "ads" member of the dump.
void placeAdsObjects(sw::Runtime& runtime);

// A house ad in the game's own look, on its own top canvas "HouseAd", with the close button
// "btnAdClose".
sw::HouseAdParts buildHouseAd(sw::Runtime& runtime, sw::HouseAdKind kind);
