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
    EnableButtonWhenAdIsReady();
}

// Every frame, but asking for none: a routine waiting for the end of each frame would keep a
// window from ever sleeping between frames.
void TipVideoPannel::update() {
    EnableButtonWhenAdIsReady();
}

void TipVideoPannel::EnableButtonWhenAdIsReady() {
    if (sw::Button* button = videoButton.get()) {
        button->interactable = AdvertisementManager::IsRewardedVideoReady();
    }
}

void TipVideoPannel::OnWatchVideoButtonClick() {
    requestVideoReward(true);
}
