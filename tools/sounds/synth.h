#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Building blocks of the sound maker: a seeded generator, oscillators, envelopes, filters, a
// track to mix into and two effects. Everything is plain double-precision arithmetic so a run
// always produces the same samples.
namespace sw::sounds {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;

double midiToHz(double note);
double dbToGain(double db);
double centsToRatio(double cents);

// A raised-cosine ramp from 0 to 1 over t in [0, 1]; flat outside. Onsets and endings built from
// it have no corners, so no clicks.
double smoothRamp(double t);

// splitmix64: small, fast and fully specified, unlike the standard distributions whose output
// may differ between library versions.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform();    // [0, 1)
    double symmetric();  // [-1, 1)

  private:
    std::uint64_t state_;
};

// Waveforms of a phase given in cycles, [0, 1).
double sineWave(double phase);
double triangleWave(double phase);
// Sawtooth with a polyBLEP correction at the wrap, so it does not alias into a hiss.
double softSawWave(double phase, double increment);

// Slow swell for sustained notes: rises over `attack`, holds until `hold`, falls over `release`.
struct SwellEnvelope {
    double attack = 1.0;
    double hold = 1.0;
    double release = 1.0;

    double at(double seconds) const;
    double length() const { return hold + release; }
};

// Struck or plucked note: a short smooth onset, then exponential decay with time constant
// `decay`, faded to exact silence at `length`.
struct StrikeEnvelope {
    double attack = 0.004;
    double decay = 0.5;
    double length = 2.0;
    double fade = 0.05;

    double at(double seconds) const;
};

// Second-order filter after the well-known audio EQ cookbook formulas.
class Biquad {
  public:
    static Biquad lowPass(double cutoffHz, double q);
    static Biquad highPass(double cutoffHz, double q);
    static Biquad bandPass(double centreHz, double q);

    void setLowPass(double cutoffHz, double q);
    double process(double x);

  private:
    void setCoefficients(double b0, double b1, double b2, double a0, double a1, double a2);

    double b0_ = 1.0, b1_ = 0.0, b2_ = 0.0, a1_ = 0.0, a2_ = 0.0;
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

// A mono mix bus. A looping track wraps writes past its end round to its start, so the tails of
// the last notes sound under the first ones and the loop has no seam.
class Track {
  public:
    Track(std::size_t samples, bool loops) : samples_(samples, 0.0), loops_(loops) {}

    void add(std::int64_t index, double value);
    std::size_t size() const { return samples_.size(); }
    bool loops() const { return loops_; }
    std::vector<double>& samples() { return samples_; }
    const std::vector<double>& samples() const { return samples_; }
    void mix(const Track& other, double gain);

  private:
    std::vector<double> samples_;
    bool loops_;
};

// Echo with a darkening feedback path; returns only the echoes.
class EchoDelay {
  public:
    EchoDelay(std::size_t delaySamples, double feedback, double dampingHz);
    double process(double x);

  private:
    std::vector<double> line_;
    std::size_t position_ = 0;
    double feedback_;
    Biquad damping_;
};

// A small room: four damped feedback combs in parallel into two allpass diffusers. Returns only
// the reverberant part.
class Reverb {
  public:
    Reverb(double decaySeconds, double dampingHz);
    double process(double x);

  private:
    struct Comb {
        std::vector<double> line;
        std::size_t position = 0;
        double feedback = 0.0;
        double lowState = 0.0;
    };
    struct Allpass {
        std::vector<double> line;
        std::size_t position = 0;
    };

    std::vector<Comb> combs_;
    std::vector<Allpass> allpasses_;
    double dampingCoefficient_;
};

// Runs a stateful effect over a track in place. On a looping track the effect first runs once over
// the whole loop to warm up, so the echoes of the end arrive at the start as they will when the
// loop repeats.
template <typename Effect>
void applyEffect(Track& track, Effect&& effect, double wet, double dry = 1.0) {
    std::vector<double>& samples = track.samples();
    if (track.loops()) {
        for (double sample : samples) {
            effect(sample);
        }
    }
    for (double& sample : samples) {
        sample = dry * sample + wet * effect(sample);
    }
}

double peakOf(const std::vector<double>& samples);
double rmsOf(const std::vector<double>& samples);
// Scales so the highest peak sits at `peakDb` dBFS.
void normalisePeak(std::vector<double>& samples, double peakDb);

}  // namespace sw::sounds
