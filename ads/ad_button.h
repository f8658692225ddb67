#pragma once

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/weak.h"

// A button seen only while the ad front reports an ad ready. The check runs every 0.2 s of game
// time from a small helper on the button's parent, which stays active while the button is hidden.
class AdButton : public sw::ComponentOf<AdButton> {
  public:
    static constexpr double kCheckSeconds = 0.2;
    void start() override;
};

// Runs AdButton's check for one button; it ends when that button is gone.
class AdButtonCheck : public sw::ComponentOf<AdButtonCheck> {
  public:
    sw::Weak<sw::GameObject> button;
    sw::Routine CheckAvailable();
};
