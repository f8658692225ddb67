/*
 * Shows a rewarded video and, from its callback, adds the reward to the hints left and saves. A
 * video that ends with any result but Finished pays nothing.
 */
#include "hints/video_reward.h"

#include "core/game_data.h"
#include "engine/runtime.h"
#include "hints/tarnel_game_settings.h"

namespace {
std::int32_t rewardAmount() {
    if (const TarnelGameSettings* settings = TarnelGameSettings::Instance()) {
        return settings->VideoRewardAmount();
    }
    // Without the settings object the reward is still paid, at the usual amount.
    return TarnelGameSettings().videoRewardAmount;
}
}  // namespace

void requestVideoReward(bool logReward) {
    AdvertisementManager::ShowRewardedVideo([logReward](AdResult result) {
        if (result != AdResult::Finished) {
            return;
        }
        if (logReward) {
            sw::Runtime::current().log().info("Add reward");
        }
        // The game data and the amount are looked up when the video ends, so the callback carries
        // just the log flag.
        GameData& data = GameData::getInstance();
        data.tipRemain += rewardAmount();
        data.saveData();
    });
}
