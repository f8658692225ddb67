#pragma once

#include <vector>

#include "synth.h"

// The voices the pieces are played on. Each adds one note into a track; times are in seconds
// from the start of the track and notes are MIDI numbers (60 = middle C).
namespace sw::sounds {

// A warm sustained chord tone: detuned triangles and a soft saw under a low-pass that opens
// as the note swells.
struct PadSound {
    double attack = 1.6;
    double release = 2.6;
    double detuneCents = 7.0;
    double darkHz = 420.0;
    double brightHz = 1400.0;
};

void playPad(Track& track, double start, double hold, double note, double gain, Rng& rng,
             const PadSound& sound = {});

// One sine partial of a struck sound: frequency ratio to the note, level and decay time constant.
struct Partial {
    double ratio;
    double level;
    double decay;
};

// A struck sound made of a few partials, each dying away at its own rate.
struct MalletSound {
    std::vector<Partial> partials;
    double attack = 0.004;
};

MalletSound softBell();
MalletSound woodMallet();
MalletSound brightBell();

void playMallet(Track& track, double start, double note, double gain, const MalletSound& sound);

// A round low note: a sine with a touch of its first overtones, fading slowly while held.
void playBass(Track& track, double start, double hold, double note, double gain);

}  // namespace sw::sounds
