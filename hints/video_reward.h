#pragma once

#include "ads/advertisement_manager.h"

// Asks the ad front for a rewarded video whose end adds TarnelGameSettings' reward to the hints
// and saves them at once. The reward refers to no screen object, so it still counts when the
// panel or popup that asked is gone; `logReward` writes "Add reward" when it is paid.
void requestVideoReward(bool logReward);
