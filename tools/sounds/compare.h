#pragma once

#include <vector>

namespace sw::sounds {

// How far a decoded clip is from the samples it was encoded from.
struct Comparison {
    double peakDb = 0.0;         // of the original, dBFS
    double decodedPeakDb = 0.0;  // of the decoded clip, dBFS
    double rmsDb = 0.0;          // of the original, dBFS
    double decodedRmsDb = 0.0;   // of the decoded clip, dBFS
    double errorRmsDb = 0.0;     // of the difference, dB below the original's rms (negative)
    double errorPeakDb = 0.0;    // largest single-sample difference, dBFS
    // The worst gap, in dB, between the two average spectra over the octave bands from 63 Hz to
    // 16 kHz that hold more than a millionth of the clip's energy.
    double worstBandDb = 0.0;
    long lengthDifference = 0;  // decoded minus original, in samples
};

Comparison compareClips(const std::vector<double>& original, const std::vector<double>& decoded,
                        int sampleRate);

}  // namespace sw::sounds
