// strokewise-sounds OUTDIR: renders bgmusic.wav, click.wav and win.wav into OUTDIR.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "pieces.h"
#include "synth.h"
#include "wav_file.h"

namespace {

struct Clip {
    const char* fileName;
    std::function<std::vector<double>()> render;
};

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

    const std::vector<Clip> clips{
        {"bgmusic.wav", renderBackgroundMusic}, {"click.wav", renderClick}, {"win.wav", renderWin}};
    for (const Clip& clip : clips) {
        const std::vector<double> samples = clip.render();
        const std::filesystem::path path = outDir / clip.fileName;
        if (auto failure = writeWav(path, samples, kSampleRate)) {
            std::fprintf(stderr, "strokewise-sounds: %s\n", failure->c_str());
            return 1;
        }
        std::printf("%s: %.3f s, peak %.1f dBFS, rms %.1f dBFS\n", clip.fileName,
                    static_cast<double>(samples.size()) / kSampleRate, toDb(peakOf(samples)),
                    toDb(rmsOf(samples)));
    }
    return 0;
}
