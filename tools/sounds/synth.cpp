/*
 * Synthesis maths for building a sound sample by sample. Oscillators and envelopes depend only on
 * the phase or time passed in, while filters, echo and reverb carry history, so each signal needs
 * its own instance, fed in order. Echo and reverb run on ring buffers that read the oldest slot
 * before overwriting it. Tracks sum the results, and the level helpers measure or scale a finished
 * buffer.
 */
#include "synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace sw::sounds {

// Note 69 is 440 Hz and 12 steps double it, so 81 gives 880; fractional notes work too.
double midiToHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// An amplitude ratio, not a power ratio, hence the 20: -20 dB gives 0.1.
double dbToGain(double db) {
    return std::pow(10.0, db / 20.0);
}

double centsToRatio(double cents) {
    return std::pow(2.0, cents / 1200.0);
}

double smoothRamp(double t) {
    if (t <= 0.0) {
        return 0.0;
    }
    if (t >= 1.0) {
        return 1.0;
    }
    return 0.5 - 0.5 * std::cos(kPi * t);
}

std::uint64_t Rng::next() {
    // The state only ever moves by this odd step, wrapping modulo 2^64, so it visits every value
    // before repeating. The mixing below works on a copy.
    state_ += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::uniform() {
    // Keeps 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53 and
    // rounding cannot reach 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Rng::symmetric() {
    return 2.0 * uniform() - 1.0;
}

double sineWave(double phase) {
    return std::sin(2.0 * kPi * phase);
}

double triangleWave(double phase) {
    // Starts at 0 and rises, like a sine, so a note begun at phase 0 starts from silence.
    const double shifted = phase + 0.25;
    const double frac = shifted - std::floor(shifted);
    return 4.0 * std::abs(frac - 0.5) - 1.0;
}

double softSawWave(double phase, double increment) {
    double value = 2.0 * phase - 1.0;
    // The bare ramp jumps from 1 to -1 at the wrap. Within one increment of it, a parabola bends
    // both sides to meet at 0: at phase 0, x is 0 and -1 becomes -1 + 1 = 0.
    if (phase < increment) {
        const double x = phase / increment;
        value -= x + x - x * x - 1.0;
    } else if (phase > 1.0 - increment) {
        const double x = (phase - 1.0) / increment;
        value -= x * x + x + x + 1.0;
    }
    return value;
}

double SwellEnvelope::at(double seconds) const {
    if (seconds <= 0.0 || seconds >= length()) {
        return 0.0;
    }
    const double rise = smoothRamp(seconds / attack);
    // `hold` counts from the start of the note, attack included. Because the ramps multiply, a
    // release that begins before the attack ends causes no jump.
    const double fall = seconds < hold ? 1.0 : 1.0 - smoothRamp((seconds - hold) / release);
    return rise * fall;
}

double StrikeEnvelope::at(double seconds) const {
    if (seconds <= 0.0 || seconds >= length) {
        return 0.0;
    }
    const double onset = smoothRamp(seconds / attack);
    // Stays at 1 until `fade` seconds before the end. With decay 0.5 and length 2 the exponential
    // is still about 0.018 there, a step the fade removes.
    const double tail = 1.0 - smoothRamp((seconds - (length - fade)) / fade);
    return onset * std::exp(-seconds / decay) * tail;
}

Biquad Biquad::lowPass(double cutoffHz, double q) {
    Biquad filter;
    filter.setLowPass(cutoffHz, q);
    return filter;
}

Biquad Biquad::highPass(double cutoffHz, double q) {
    const double w0 = 2.0 * kPi * cutoffHz / kSampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    Biquad filter;
    filter.setCoefficients((1.0 + cosW) / 2.0, -(1.0 + cosW), (1.0 + cosW) / 2.0, 1.0 + alpha,
                           -2.0 * cosW, 1.0 - alpha);
    return filter;
}

Biquad Biquad::bandPass(double centreHz, double q) {
    const double w0 = 2.0 * kPi * centreHz / kSampleRate;
    const double alpha = std::sin(w0) / (2.0 * q);
    Biquad filter;
    // These coefficients give a gain of 1 at the centre whatever q is; q only sets the width.
    filter.setCoefficients(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * std::cos(w0), 1.0 - alpha);
    return filter;
}

void Biquad::setLowPass(double cutoffHz, double q) {
    const double w0 = 2.0 * kPi * cutoffHz / kSampleRate;
    const double cosW = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    setCoefficients((1.0 - cosW) / 2.0, 1.0 - cosW, (1.0 - cosW) / 2.0, 1.0 + alpha, -2.0 * cosW,
                    1.0 - alpha);
}

// Dividing by a0 here spares process() the division. Sample history is untouched, so setLowPass()
// can retune a running filter.
void Biquad::setCoefficients(double b0, double b1, double b2, double a0, double a1, double a2) {
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
}

double Biquad::process(double x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
}

void Track::add(std::int64_t index, double value) {
    const auto length = static_cast<std::int64_t>(samples_.size());
    if (length == 0) {
        return;
    }
    if (loops_) {
        // The remainder keeps the sign of the index: in a 100-sample loop, -1 stays -1 and is then
        // moved to 99.
        index %= length;
        if (index < 0) {
            index += length;
        }
    } else if (index < 0 || index >= length) {
        return;
    }
    samples_[static_cast<std::size_t>(index)] += value;
}

void Track::mix(const Track& other, double gain) {
    // Only the overlap is mixed; a longer `other` is cut off, not wrapped, even on a looping
    // track.
    const std::size_t count = std::min(samples_.size(), other.samples_.size());
    for (std::size_t i = 0; i < count; ++i) {
        samples_[i] += gain * other.samples_[i];
    }
}

EchoDelay::EchoDelay(std::size_t delaySamples, double feedback, double dampingHz)
    : line_(std::max<std::size_t>(delaySamples, 1), 0.0),
      feedback_(feedback),
      damping_(Biquad::lowPass(dampingHz, 0.707)) {}

double EchoDelay::process(double x) {
    const double delayed = line_[position_];
    // The input enters unfiltered, so the first echo keeps its brightness and each later repeat is
    // damped once more.
    line_[position_] = x + feedback_ * damping_.process(delayed);
    position_ = (position_ + 1) % line_.size();
    return delayed;
}

namespace {

std::size_t millisecondsToSamples(double ms) {
    return static_cast<std::size_t>(std::lround(ms * 0.001 * kSampleRate));
}

}  // namespace

Reverb::Reverb(double decaySeconds, double dampingHz)
    : dampingCoefficient_(1.0 - std::exp(-2.0 * kPi * dampingHz / kSampleRate)) {
    // Mutually prime-ish lengths so the combs do not ring together.
    constexpr std::array<double, 4> combMs{29.7, 37.1, 41.1, 43.7};
    constexpr std::array<double, 2> allpassMs{5.0, 1.7};
    for (double ms : combMs) {
        Comb comb;
        comb.line.assign(millisecondsToSamples(ms), 0.0);
        // The gain that makes this comb fall by 60 dB over the decay time.
        comb.feedback = std::pow(10.0, -3.0 * ms * 0.001 / decaySeconds);
        combs_.push_back(std::move(comb));
    }
    for (double ms : allpassMs) {
        Allpass allpass;
        allpass.line.assign(millisecondsToSamples(ms), 0.0);
        allpasses_.push_back(std::move(allpass));
    }
}

double Reverb::process(double x) {
    double sum = 0.0;
    for (Comb& comb : combs_) {
        const double out = comb.line[comb.position];
        // A one-pole low-pass inside the loop makes high frequencies die sooner than the decay
        // time; the sum below takes the undamped output.
        comb.lowState += dampingCoefficient_ * (out - comb.lowState);
        comb.line[comb.position] = x + comb.feedback * comb.lowState;
        comb.position = (comb.position + 1) % comb.line.size();
        sum += out;
    }
    double y = sum / static_cast<double>(combs_.size());
    constexpr double diffusion = 0.7;
    for (Allpass& allpass : allpasses_) {
        const double delayed = allpass.line[allpass.position];
        // The same factor feeds back here and forward below with opposite sign, which smears
        // echoes in time but leaves the level of each frequency unchanged.
        const double w = y + diffusion * delayed;
        allpass.line[allpass.position] = w;
        allpass.position = (allpass.position + 1) % allpass.line.size();
        y = delayed - diffusion * w;
    }
    return y;
}

double peakOf(const std::vector<double>& samples) {
    double peak = 0.0;
    for (double sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    return peak;
}

double rmsOf(const std::vector<double>& samples) {
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (double sample : samples) {
        sum += sample * sample;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

void normalisePeak(std::vector<double>& samples, double peakDb) {
    const double peak = peakOf(samples);
    // Silent or empty input has no peak to scale from, so it stays as it is.
    if (peak <= 0.0) {
        return;
    }
    const double gain = dbToGain(peakDb) / peak;
    for (double& sample : samples) {
        sample *= gain;
    }
}

}  // namespace sw::sounds
