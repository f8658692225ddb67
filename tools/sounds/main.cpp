// strokewise-sounds OUTDIR: renders the game's music and effects into OUTDIR. The music and the
// win tune are written as Ogg Vorbis; the click stays a WAV file, since at a tenth of a second the
// Vorbis headers alone would outweigh its samples. Each compressed clip is decoded again and
// compared with what was rendered, so a lossy step that became audible shows in the output.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "compare.h"
#include "ogg_file.h"
#include "pieces.h"
#include "synth.h"
#include "wav_file.h"

namespace {

enum class Format { Wav, OggVorbis };

struct Clip {
    const char* fileName;
    Format format;
    std::function<std::vector<double>()> render;
};

// libvorbis quality 0.6 (about 66 kbit/s for this mono music): transparent for these synthesised
// clips, at a tenth of the WAV size.
constexpr float kVorbisQuality = 0.6f;

double toDb(double gain) {
    return gain > 0.0 ? 20.0 * std::log10(gain) : -HUGE_VAL;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace sw::sounds;
    if (argc != 2) {
        std::fprintf(stderr, "usage: strokewise-sounds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(outDir, error);
    if (error) {
        std::fprintf(stderr, "strokewise-sounds: cannot create %s: %s\n", outDir.string().c_str(),
                     error.message().c_str());
        return 1;
    }

    const std::vector<Clip> clips{{"bgmusic.ogg", Format::OggVorbis, renderBackgroundMusic},
                                  {"click.wav", Format::Wav, renderClick},
                                  {"win.ogg", Format::OggVorbis, renderWin}};
    for (const Clip& clip : clips) {
        const std::vector<double> samples = clip.render();
        const std::filesystem::path path = outDir / clip.fileName;
        auto failure = clip.format == Format::Wav
                           ? writeWav(path, samples, kSampleRate)
                           : writeOggVorbis(path, samples, kSampleRate, kVorbisQuality);
        if (failure) {
            std::fprintf(stderr, "strokewise-sounds: %s\n", failure->c_str());
            return 1;
        }
        std::printf("%s: %.3f s, peak %.1f dBFS, rms %.1f dBFS, %ju bytes\n", clip.fileName,
                    static_cast<double>(samples.size()) / kSampleRate, toDb(peakOf(samples)),
                    toDb(rmsOf(samples)),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(path, error)));
        if (clip.format != Format::OggVorbis) {
            continue;
        }
        int decodedRate = 0;
        auto decoded = readOggVorbis(path, decodedRate);
        if (!decoded || decodedRate != kSampleRate) {
            std::fprintf(stderr, "strokewise-sounds: %s does not decode again\n",
                         path.string().c_str());
            return 1;
        }
        const Comparison c = compareClips(samples, *decoded, kSampleRate);
        std::printf(
            "  decoded: peak %.1f dBFS, rms %.2f dBFS (was %.2f), length %+ld samples\n"
            "  difference: rms %.1f dB below the clip, peak %.1f dBFS; "
            "worst octave band %+.2f dB\n",
            c.decodedPeakDb, c.decodedRmsDb, c.rmsDb, c.lengthDifference, c.errorRmsDb,
            c.errorPeakDb, c.worstBandDb);
    }
    return 0;
}
