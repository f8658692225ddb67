#pragma once

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/ui.h"
#include "engine/weak.h"

// A panel offering hints for a rewarded video: its label says how many, its button can be pressed
// exactly while a video is ready.
class TipVideoPannel : public sw::ComponentOf<TipVideoPannel> {
  public:
    sw::Weak<sw::Button> videoButton;
    sw::Weak<sw::Text> videoRewardAmountText;

    void start() override;
    void update() override;
    void EnableButtonWhenAdIsReady();
    void OnWatchVideoButtonClick();
};
