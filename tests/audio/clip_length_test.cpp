// Clip lengths read from the bytes of a sound file, as the silent device of headless runs does.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/audio.h"
#include "engine/files.h"

namespace {

std::string shipped(const char* name) {
    auto bytes = sw::Files::readAll(std::string(STROKEWISE_SOURCE_DIR "/assets/sound/") + name);
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or("");
}

TEST(ClipLength, OggVorbisLengthIsTheLastGranuleOverTheRate) {
    const std::string music = shipped("bgmusic.ogg");
    ASSERT_TRUE(sw::oggVorbisLength(music));
    EXPECT_NEAR(*sw::oggVorbisLength(music), 30.0, 1e-6);
    EXPECT_NEAR(sw::oggVorbisLength(shipped("win.ogg")).value_or(0), 1.4, 1e-6);
    // Each format is read by its own reader only.
    EXPECT_FALSE(sw::waveLength(music));
    EXPECT_FALSE(sw::oggVorbisLength(shipped("click.wav")));
}

// The shipped music's pages: identification (58 bytes), comment and codebooks (3,939 bytes), then
// audio, the first audio page ending at byte 4,528 with 1,728 samples decoded.
TEST(ClipLength, CutOrForeignOggFilesMeasureOnlyWhatTheirWholePagesHold) {
    const std::string music = shipped("bgmusic.ogg");
    std::string notVorbis = music;
    notVorbis[29] = 'X';  // inside "vorbis" of the first packet
    const struct {
        const char* what;
        std::string bytes;
        std::optional<double> length;
    } cases[] = {
        {"nothing", "", std::nullopt},
        {"a bare capture pattern", "OggS", std::nullopt},
        {"cut inside the first page", music.substr(0, 40), std::nullopt},
        {"headers only", music.substr(0, 3997), 0.0},
        {"headers and one audio page", music.substr(0, 4528), 1728.0 / 44100},
        {"cut inside an audio page", music.substr(0, 4100), std::nullopt},
        {"another codec's stream", notVorbis, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto length = sw::oggVorbisLength(c.bytes);
        ASSERT_EQ(length.has_value(), c.length.has_value()) << c.what;
        if (length) {
            EXPECT_NEAR(*length, *c.length, 1e-9) << c.what;
        }
    }
}

}  // namespace
