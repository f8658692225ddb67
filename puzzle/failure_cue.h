#pragma once

#include "engine/object.h"
#include "engine/weak.h"

// Tells the player that the stroke broke: while an attempt has failed (and until the player
// retries or leaves), a short line on the board says what to do and the retry button pulses
// gently. The rules stay as they are: the board ignores taps and the clock runs on.
class FailureCue : public sw::ComponentOf<FailureCue> {
  public:
    // The line shown over the board ("Stroke broken: tap Retry"), inactive until a failure.
    sw::Weak<sw::GameObject> message;
    // The retry button that pulses, and a soft halo behind it that breathes with it.
    sw::Weak<sw::GameObject> retry;
    sw::Weak<sw::GameObject> halo;
    // The first level's instruction shares the message's place: hidden while the message shows.
    sw::Weak<sw::GameObject> instruction;
    // The board: where a dot, its ring or its step numbers reach into the line's place (between
    // the title row and the board), the line goes to the foot instead, over the free-hint
    // countdown, which makes way while it shows.
    sw::Weak<sw::GameObject> board;
    sw::Weak<sw::GameObject> footNote;
    float footY = -621;  // the line's height at the foot (under the row of controls)
    float footHeight = 34;
    float pulseScale = 0.07f;   // how much larger the button grows at the top of a pulse
    float pulseSeconds = 1.4f;  // one pulse, in real seconds
    float haloAlpha = 0.45f;    // the halo's alpha at the top of a pulse

    void update() override;

    // Whether the failure is being told (for tests and the dump).
    bool telling() const { return telling_; }

  private:
    void tell(bool failed);
    void place();
    bool boardReaches(float low, float high) const;
    void showFootNote(bool shown);

    bool telling_ = false;
    bool instructionWasShown_ = false;
    double since_ = 0;
    bool placed_ = false;
    sw::Vec3 home_{};
    sw::Vec2 homeSize_{};
    float homeFont_ = 0;
};
