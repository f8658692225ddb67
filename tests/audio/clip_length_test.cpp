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

TEST(ClipLength, BrokenOggFilesHaveNoLength) {
    const std::string music = shipped("bgmusic.ogg");
    std::string notVorbis = music;
    notVorbis[29] = 'X';  // inside "vorbis" of the first packet
    const std::string cases[] = {"", "OggS", music.substr(0, 40), music.substr(0, 4000), notVorbis};
    for (const std::string& bytes : cases) {
        // A cut file whose last whole page is a header page still has no sound to measure, or
        // measures only what its whole pages hold; it never reads past the end.
        const auto length = sw::oggVorbisLength(bytes);
        EXPECT_TRUE(!length || *length < 30.0) << bytes.size() << " bytes";
    }
    EXPECT_FALSE(sw::oggVorbisLength(""));
    EXPECT_FALSE(sw::oggVorbisLength(music.substr(0, 40)));
    EXPECT_FALSE(sw::oggVorbisLength(notVorbis));
}

}  // namespace
