#pragma once

#include "engine/object.h"
#include "engine/weak.h"

// Tells the player that the stroke broke: while an attempt has failed (and until the player
// retries or leaves), a short line under the title row says what to do and the retry button
// pulses gently. The rules stay as they are: the board ignores taps and the clock runs on.
class FailureCue : public sw::ComponentOf<FailureCue> {
  public:
    // The line shown over the board ("Stroke broken: tap Retry"), inactive until a failure.
    sw::Weak<sw::GameObject> message;
    // The retry button that pulses, and a soft halo behind it that breathes with it.
    sw::Weak<sw::GameObject> retry;
    sw::Weak<sw::GameObject> halo;
    // The first level's instruction shares the message's place: hidden while the message shows.
    sw::Weak<sw::GameObject> instruction;
    // The free-hint countdown shares the place too: it shows only while neither the message nor
    // the instruction does.
    sw::Weak<sw::GameObject> countdown;
    float pulseScale = 0.07f;   // how much larger the button grows at the top of a pulse
    float pulseSeconds = 1.4f;  // one pulse, in real seconds
    float haloAlpha = 0.45f;    // the halo's alpha at the top of a pulse

    void update() override;

    // Whether the failure is being told (for tests and the dump).
    bool telling() const { return telling_; }

  private:
    void tell(bool failed);
    void showCountdown();

    bool telling_ = false;
    bool instructionWasShown_ = false;
    double since_ = 0;
};
