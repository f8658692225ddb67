/*
 * Measures how far a decoded clip has moved from its source, first in the time domain and then by
 * spectrum. compareClips turns the peaks, rms levels and sample-by-sample difference into
 * decibels, then lets bandEnergy sort both clips into octave bands by way of fft and keeps the
 * band that moved furthest. Both clips must be at the given sample rate, since it alone maps
 * transform bins to frequencies.
 */
#include "compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>

#include "synth.h"

namespace sw::sounds {
namespace {

constexpr std::size_t kFrame = 4096;
constexpr int kBands = 9;  // octaves centred on 63 Hz .. 16 kHz

// The floor of 1e-12 turns a gain of zero into -240 dB, so later subtractions never meet an
// infinity.
double toDb(double gain) {
    return 20.0 * std::log10(std::max(gain, 1e-12));
}

// In-place radix-2 transform; data.size() is a power of two.
void fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    // Puts the samples in bit-reversed order: j steps through the reversed values of i, so with n
    // = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped
    // back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(data[i], data[j]);
        }
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * kPi / static_cast<double>(length);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = data[start + k];
                const std::complex<double> odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
}

// Energy per octave band of the clip, summed over Hann-windowed frames.
std::array<double, kBands> bandEnergy(const std::vector<double>& samples, int sampleRate) {
    std::array<double, kBands> bands{};
    std::vector<std::complex<double>> frame(kFrame);
    // Frames overlap by half, so sound faded by the edge of one window is near the middle of the
    // next. The last frames are filled up with zeros.
    for (std::size_t start = 0; start < samples.size(); start += kFrame / 2) {
        for (std::size_t i = 0; i < kFrame; ++i) {
            const double window =
                0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / (kFrame - 1));
            const double sample = start + i < samples.size() ? samples[start + i] : 0.0;
            frame[i] = {sample * window, 0.0};
        }
        fft(frame);
        // Bin 0 is left out because the logarithm of 0 Hz has no band to convert to.
        for (std::size_t bin = 1; bin < kFrame / 2; ++bin) {
            const double hz = static_cast<double>(bin) * sampleRate / kFrame;
            // Rounds to the nearest octave: 1000 Hz is 16 times 62.5, so log2 gives 4 and the band
            // is 4.
            const int band = static_cast<int>(std::floor(std::log2(hz / 62.5) + 0.5));
            if (band >= 0 && band < kBands) {
                bands[static_cast<std::size_t>(band)] += std::norm(frame[bin]);
            }
        }
    }
    return bands;
}

}  // namespace

Comparison compareClips(const std::vector<double>& original, const std::vector<double>& decoded,
                        int sampleRate) {
    Comparison result;
    result.peakDb = toDb(peakOf(original));
    result.decodedPeakDb = toDb(peakOf(decoded));
    result.rmsDb = toDb(rmsOf(original));
    result.decodedRmsDb = toDb(rmsOf(decoded));
    result.lengthDifference =
        static_cast<long>(decoded.size()) - static_cast<long>(original.size());

    // The shorter clip counts as silence past its end, so missing or extra samples add to the
    // error.
    std::vector<double> error(std::max(original.size(), decoded.size()));
    for (std::size_t i = 0; i < error.size(); ++i) {
        const double a = i < original.size() ? original[i] : 0.0;
        const double b = i < decoded.size() ? decoded[i] : 0.0;
        error[i] = b - a;
    }
    result.errorRmsDb = toDb(rmsOf(error)) - result.rmsDb;
    result.errorPeakDb = toDb(peakOf(error));

    const auto before = bandEnergy(original, sampleRate);
    const auto after = bandEnergy(decoded, sampleRate);
    double total = 0.0;
    for (double energy : before) {
        total += energy;
    }
    for (int band = 0; band < kBands; ++band) {
        const double energy = before[static_cast<std::size_t>(band)];
        // The strict comparison also skips every band of a silent clip, where energy and total are
        // both 0, so the division below never has a zero divisor.
        if (energy > total * 1e-6) {
            const double gap =
                10.0 * std::log10(std::max(after[static_cast<std::size_t>(band)], 1e-300) / energy);
            // Compares sizes but keeps the sign: a band left with half its energy gives about -3
            // dB.
            result.worstBandDb =
                std::abs(gap) > std::abs(result.worstBandDb) ? gap : result.worstBandDb;
        }
    }
    return result;
}

}  // namespace sw::sounds
