#include "pieces.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "instruments.h"
#include "synth.h"

namespace sw::sounds {
namespace {

std::size_t samplesFor(double seconds) {
    return static_cast<std::size_t>(std::llround(seconds * kSampleRate));
}

// Smooth fades at both ends so a one-shot starts and stops at exact silence.
void fadeEnds(std::vector<double>& samples, double fadeInSeconds, double fadeOutSeconds) {
    const std::size_t fadeIn = samplesFor(fadeInSeconds);
    const std::size_t fadeOut = samplesFor(fadeOutSeconds);
    const std::size_t count = samples.size();
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (i < fadeIn) {
            gain *= smoothRamp(static_cast<double>(i) / static_cast<double>(fadeIn));
        }
        if (count - 1 - i < fadeOut) {
            gain *= smoothRamp(static_cast<double>(count - 1 - i) / static_cast<double>(fadeOut));
        }
        samples[i] *= gain;
    }
}

// --- Background music -------------------------------------------------------------------------

// 64 beats a minute, eight bars of four: exactly 30 s, a whole number of samples per bar.
constexpr double kBeat = 60.0 / 64.0;
constexpr int kBars = 8;
constexpr double kLoopSeconds = kBars * 4 * kBeat;

struct Chord {
    double startBeat;
    double beats;
    std::array<int, 4> pad;  // voicing, low to high
    int bass;
};

// I - vi - IV - V, then a second round that lifts (I - iii - IV - V7) and leads back to the top.
constexpr std::array<Chord, 9> kChords{{
    {0, 4, {53, 60, 64, 69}, 41},   // Fmaj7
    {4, 4, {50, 57, 60, 65}, 38},   // Dm7
    {8, 4, {46, 53, 57, 62}, 34},   // Bbmaj7
    {12, 4, {48, 55, 62, 64}, 36},  // Cadd9
    {16, 4, {53, 57, 64, 67}, 41},  // Fmaj9
    {20, 4, {52, 57, 60, 67}, 45},  // Am7
    {24, 4, {50, 57, 60, 65}, 46},  // Bbmaj9
    {28, 2, {48, 55, 60, 65}, 48},  // Csus4
    {30, 2, {48, 55, 58, 64}, 48},  // C7, falls back into Fmaj7
}};

struct MelodyNote {
    double beat;
    int note;
    double velocity;
};

// F major pentatonic only (F G A C D), so every note sits well over every chord.
constexpr std::array<MelodyNote, 22> kMelody{{
    {0.0, 69, 0.85},  {1.0, 72, 0.80},  {2.5, 77, 0.95},                     // rises
    {4.5, 74, 0.85},  {6.0, 72, 0.75},  {7.0, 69, 0.70},                     // and settles
    {8.0, 77, 0.90},  {9.5, 74, 0.80},  {11.0, 72, 0.70},                    //
    {12.0, 67, 0.75}, {13.0, 74, 0.85}, {14.5, 72, 0.70},                    // open question
    {16.0, 72, 0.80}, {17.0, 77, 0.90}, {18.5, 81, 1.00},                    // higher this time
    {20.5, 79, 0.90}, {22.0, 74, 0.80}, {23.0, 72, 0.70},                    //
    {24.0, 77, 0.90}, {25.0, 74, 0.80}, {26.0, 72, 0.75}, {27.5, 69, 0.70},  // stepping down
}};

// The last phrase ends early and leaves bar eight to the chords, so the loop can breathe.

const Chord& chordAt(double beat) {
    for (const Chord& chord : kChords) {
        if (beat >= chord.startBeat && beat < chord.startBeat + chord.beats) {
            return chord;
        }
    }
    return kChords.front();
}

void playChords(Track& pads, Track& bass, Rng& rng) {
    for (const Chord& chord : kChords) {
        const double start = chord.startBeat * kBeat;
        // Held a little past the change so each chord melts into the next.
        const double hold = chord.beats * kBeat + 0.35;
        for (int note : chord.pad) {
            playPad(pads, start, hold, note, 0.060 * (0.9 + 0.1 * rng.uniform()), rng);
        }
        if (chord.startBeat == 30) {
            continue;  // the C bass rings on through both halves of bar eight
        }
        const double bassBeats = chord.startBeat == 28 ? 4.0 : chord.beats;
        playBass(bass, start, bassBeats * kBeat - 0.15, chord.bass, 0.10);
    }
}

// A quiet three-note figure in a 3+3+2 rhythm on the upper chord tones.
void playArpeggio(Track& arpeggio, Rng& rng) {
    constexpr std::array<double, 3> offsets{0.0, 1.5, 3.0};
    const MalletSound mallet = woodMallet();
    for (int bar = 0; bar < kBars; ++bar) {
        for (std::size_t step = 0; step < offsets.size(); ++step) {
            const double beat = bar * 4 + offsets[step];
            const Chord& chord = chordAt(beat);
            // Odd bars climb, even bars turn at the top.
            constexpr std::array<std::array<std::size_t, 3>, 2> order{{{1, 2, 3}, {2, 3, 1}}};
            const int note = chord.pad[order[static_cast<std::size_t>(bar % 2)][step]];
            const double nudge = 0.006 * rng.symmetric();  // not quite on the grid
            const double velocity = (step == 0 ? 1.0 : 0.8) * (0.9 + 0.1 * rng.uniform());
            playMallet(arpeggio, beat * kBeat + nudge, note, 0.10 * velocity, mallet);
        }
    }
}

void playMelody(Track& melody, Rng& rng) {
    const MalletSound bell = softBell();
    for (const MelodyNote& note : kMelody) {
        const double nudge = 0.008 * rng.symmetric();
        playMallet(melody, note.beat * kBeat + nudge, note.note, 0.20 * note.velocity, bell);
    }
}

// --- One-shots ----------------------------------------------------------------------------------

constexpr double kClickSeconds = 0.06;
constexpr double kWinSeconds = 1.4;

}  // namespace

std::vector<double> renderBackgroundMusic() {
    Rng rng(0x5750'4B45'5749'5345ull);
    const std::size_t length = samplesFor(kLoopSeconds);
    Track pads(length, true);
    Track bass(length, true);
    Track arpeggio(length, true);
    Track melody(length, true);

    playChords(pads, bass, rng);
    playArpeggio(arpeggio, rng);
    playMelody(melody, rng);

    // A dotted-quarter echo on the bell line only, darker with every repeat.
    EchoDelay echo(samplesFor(1.5 * kBeat), 0.30, 2200.0);
    applyEffect(
        melody, [&echo](double x) { return echo.process(x); }, 0.35);

    Track room(length, true);
    room.mix(pads, 1.0);
    room.mix(arpeggio, 1.0);
    room.mix(melody, 1.0);
    Reverb reverb(2.8, 3200.0);
    applyEffect(
        room, [&reverb](double x) { return reverb.process(x); }, 0.9, 0.0);

    Track mix(length, true);
    mix.mix(pads, 1.0);
    mix.mix(bass, 1.0);
    mix.mix(arpeggio, 1.0);
    mix.mix(melody, 1.0);
    mix.mix(room, 1.0);

    // Nothing useful lives below 30 Hz; taking it out keeps small speakers calm.
    Biquad rumble = Biquad::highPass(30.0, 0.707);
    applyEffect(
        mix, [&rumble](double x) { return rumble.process(x); }, 1.0, 0.0);

    std::vector<double> samples = std::move(mix.samples());
    normalisePeak(samples, -6.0);
    return samples;
}

std::vector<double> renderClick() {
    Rng rng(0x434C'4943'4Bull);
    Track track(samplesFor(kClickSeconds), false);

    // A rounded "tok": a sine whose pitch drops fast, over a low body and a breath of noise
    // for the touch itself.
    const StrikeEnvelope toneEnvelope{0.0012, 0.011, kClickSeconds, 0.015};
    const StrikeEnvelope bodyEnvelope{0.0015, 0.016, kClickSeconds, 0.015};
    const StrikeEnvelope touchEnvelope{0.0005, 0.002, 0.02, 0.008};
    Biquad touchBand = Biquad::bandPass(2600.0, 1.2);
    double tonePhase = 0.0;
    double bodyPhase = 0.0;
    for (std::size_t i = 0; i < track.size(); ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double toneHz = 760.0 + 900.0 * std::exp(-t / 0.006);
        const double tone = toneEnvelope.at(t) * sineWave(tonePhase);
        const double body = 0.45 * bodyEnvelope.at(t) * sineWave(bodyPhase);
        const double touch = 0.30 * touchEnvelope.at(t) * touchBand.process(rng.symmetric());
        track.add(static_cast<std::int64_t>(i), tone + body + touch);
        tonePhase += toneHz / kSampleRate;
        tonePhase -= std::floor(tonePhase);
        bodyPhase += 330.0 / kSampleRate;
        bodyPhase -= std::floor(bodyPhase);
    }

    Biquad soften = Biquad::lowPass(6000.0, 0.707);
    applyEffect(
        track, [&soften](double x) { return soften.process(x); }, 1.0, 0.0);
    std::vector<double> samples = std::move(track.samples());
    fadeEnds(samples, 0.0, 0.005);
    normalisePeak(samples, -8.0);
    return samples;
}

std::vector<double> renderWin() {
    Rng rng(0x5749'4Eull);
    Track bells(samplesFor(kWinSeconds), false);
    Track warmth(samplesFor(kWinSeconds), false);

    // F major rising to the top F: C5 F5 A5 C6, then F6 rings out.
    constexpr std::array<int, 5> notes{72, 77, 81, 84, 89};
    constexpr double kStep = 0.085;
    const MalletSound bell = brightBell();
    for (std::size_t i = 0; i + 1 < notes.size(); ++i) {
        playMallet(bells, static_cast<double>(i) * kStep, notes[i],
                   0.22 + 0.03 * static_cast<double>(i), bell);
    }
    MalletSound lastBell = bell;
    for (Partial& partial : lastBell.partials) {
        partial.decay *= 1.4;
    }
    const double lastStart = 4.0 * kStep + 0.02;
    playMallet(bells, lastStart, notes.back(), 0.30, lastBell);
    // A quiet octave-and-fifth shimmer on top of the last note.
    playMallet(bells, lastStart + 0.01, notes.back() + 7, 0.05, softBell());

    // A soft F major chord underneath keeps the chime from sounding thin.
    const PadSound quickPad{0.06, 0.9, 5.0, 600.0, 2200.0};
    for (int note : {65, 69, 72}) {
        playPad(warmth, 0.0, 0.45, note, 0.05, rng, quickPad);
    }

    Track mix(samplesFor(kWinSeconds), false);
    mix.mix(bells, 1.0);
    mix.mix(warmth, 1.0);
    Reverb reverb(1.1, 4500.0);
    applyEffect(
        mix, [&reverb](double x) { return reverb.process(x); }, 0.35);

    std::vector<double> samples = std::move(mix.samples());
    fadeEnds(samples, 0.0, 0.3);
    normalisePeak(samples, -4.0);
    return samples;
}

}  // namespace sw::sounds
