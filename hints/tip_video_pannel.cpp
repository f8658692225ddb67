#include "hints/tip_video_pannel.h"

#include <string>

#include "ads/advertisement_manager.h"
#include "engine/runtime.h"
#include "hints/tarnel_game_settings.h"
#include "hints/video_reward.h"

void TipVideoPannel::start() {
    if (sw::Text* label = videoRewardAmountText.get()) {
        const TarnelGameSettings* settings = TarnelGameSettings::Instance();
        label->text = std::to_string(settings != nullptr ? settings->VideoRewardAmount()
                                                         : TarnelGameSettings().videoRewardAmount);
    }
    runtime().startRoutine(*this, EnableButtonWhenAdIsReady());
}

sw::Routine TipVideoPannel::EnableButtonWhenAdIsReady() {
    while (true) {
        if (sw::Button* button = videoButton.get()) {
            button->interactable = AdvertisementManager::IsRewardedVideoReady();
        }
        co_await sw::endOfFrame();
    }
}

void TipVideoPannel::OnWatchVideoButtonClick() {
    requestVideoReward(true);
}
