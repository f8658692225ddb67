/*
 * Renders single notes by adding them sample by sample into a track. Each player turns its times
 * into sample counts, then steps one or more phases, counted in cycles, while an envelope shapes
 * the level. Only playPad draws random numbers, so the order of its calls on a shared Rng changes
 * the sound. No player checks its indexes against the track's length; notes ringing past the end
 * are left to Track.
 */
#include "instruments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace sw::sounds {
namespace {

std::int64_t toSample(double seconds) {
    return std::llround(seconds * kSampleRate);
}

// Keeps a phase in cycles within 0 to 1, also for negative input (-0.25 becomes 0.75), so
// precision does not fade over a long note.
double wrapPhase(double phase) {
    return phase - std::floor(phase);
}

// Beyond a decay of about 7 time constants a partial is below -60 dB.
constexpr double kDecaysToSilence = 7.0;

}  // namespace

void playPad(Track& track, double start, double hold, double note, double gain, Rng& rng,
             const PadSound& sound) {
    const SwellEnvelope envelope{sound.attack, hold, sound.release};
    const double hz = midiToHz(note);
    // Three voices spread around the note; the slow beating between them is what makes it warm.
    const std::array<double, 3> cents{-sound.detuneCents + rng.symmetric() * 1.5,
                                      rng.symmetric() * 1.0,
                                      sound.detuneCents + rng.symmetric() * 1.5};
    std::array<double, 3> phases{};
    std::array<double, 3> increments{};
    for (std::size_t i = 0; i < phases.size(); ++i) {
        // Random starting points keep the voices from lining up at the start of every note.
        phases[i] = rng.uniform();
        increments[i] = hz * centsToRatio(cents[i]) / kSampleRate;
    }

    Biquad filter = Biquad::lowPass(sound.darkHz, 0.6);
    const std::int64_t first = toSample(start);
    const std::int64_t count = toSample(envelope.length());
    constexpr std::int64_t kFilterUpdate = 64;
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double level = envelope.at(t);
        // The cutoff follows the envelope in steps of 64 samples, which spares recomputing the
        // coefficients for each one. At level 0.5 the default sound is at 420 + 980 * 0.5 = 910
        // Hz.
        if (i % kFilterUpdate == 0) {
            filter.setLowPass(sound.darkHz + (sound.brightHz - sound.darkHz) * level, 0.6);
        }
        const double raw = 0.42 * triangleWave(phases[0]) + 0.42 * triangleWave(phases[2]) +
                           0.22 * softSawWave(phases[1], increments[1]);
        track.add(first + i, gain * level * filter.process(raw));
        for (std::size_t k = 0; k < phases.size(); ++k) {
            phases[k] = wrapPhase(phases[k] + increments[k]);
        }
    }
}

MalletSound softBell() {
    // Mostly the fundamental with quiet harmonics and a faint inharmonic ring.
    return MalletSound{{{1.0, 1.0, 0.95}, {2.0, 0.20, 0.45}, {3.0, 0.05, 0.22}, {4.07, 0.03, 0.12}},
                       0.005};
}

MalletSound woodMallet() {
    // The bar's first overtone sits near four times the fundamental and dies fast.
    return MalletSound{{{1.0, 1.0, 0.42}, {3.93, 0.10, 0.07}, {2.0, 0.06, 0.18}}, 0.004};
}

// The upper partials are louder than in softBell but die sooner than the fundamental, so a strike
// starts bright and mellows as it rings.
MalletSound brightBell() {
    return MalletSound{{{1.0, 1.0, 0.60},
                        {2.0, 0.38, 0.36},
                        {3.0, 0.16, 0.20},
                        {4.2, 0.08, 0.11},
                        {5.43, 0.03, 0.07}},
                       0.003};
}

void playMallet(Track& track, double start, double note, double gain, const MalletSound& sound) {
    const double hz = midiToHz(note);
    const std::int64_t first = toSample(start);
    for (const Partial& partial : sound.partials) {
        const double partialHz = hz * partial.ratio;
        // Partials close to half the sample rate are dropped, as beyond it they would fold back to
        // a wrong pitch. The rest of the note still sounds.
        if (partialHz > 0.45 * kSampleRate) {
            continue;
        }
        // Each partial runs for its own length: softBell's fundamental lasts 7 * 0.95 = 6.65 s,
        // its highest partial 0.84 s. The last value is capped at the partial's decay so that it
        // stays short beside a quick one.
        const StrikeEnvelope envelope{sound.attack, partial.decay, kDecaysToSilence * partial.decay,
                                      std::min(0.05, partial.decay)};
        const double increment = partialHz / kSampleRate;
        const std::int64_t count = toSample(envelope.length);
        double phase = 0.0;
        for (std::int64_t i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            track.add(first + i, gain * partial.level * envelope.at(t) * sineWave(phase));
            phase = wrapPhase(phase + increment);
        }
    }
}

void playBass(Track& track, double start, double hold, double note, double gain) {
    const SwellEnvelope envelope{0.08, hold, 0.9};
    const double increment = midiToHz(note) / kSampleRate;
    const std::int64_t first = toSample(start);
    const std::int64_t count = toSample(envelope.length());
    double phase = 0.0;
    for (std::int64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        // One phase serves all three tones because whole multiples also complete whole cycles when
        // it wraps. A fractional multiple would jump there and click.
        const double tone =
            sineWave(phase) + 0.16 * sineWave(2.0 * phase) + 0.04 * sineWave(3.0 * phase);
        // The extra decay takes a bass note to about 0.28 of its level after 3.6 s, even while it
        // is held.
        track.add(first + i, gain * envelope.at(t) * std::exp(-t / 2.8) * tone);
        phase = wrapPhase(phase + increment);
    }
}

}  // namespace sw::sounds
