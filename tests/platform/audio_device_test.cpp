// The SDL_mixer device on SDL's dummy audio driver, which plays in real time into nowhere.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <thread>

#include "engine/runtime.h"
#include "platform/window.h"

namespace {

using namespace std::chrono_literals;

// Exercises the SDL_mixer device's clip loading, playback and voice numbers. Each test gets its
// own device and a loaded click clip from the set-up, which skips the test when no device can be
// opened, so test bodies use both without checking them again. A voice is a plain number, with 0
// for nothing started, and tests ask the device for its state because one-shot sounds end in real
// time.
class MixerDevice : public testing::Test {
  protected:
    void SetUp() override {
        // SDL picks its audio driver when audio is initialised, so the hint has to come before the
        // device is opened.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        std::string error;
        device = sw::platform::openAudioDevice(STROKEWISE_SOURCE_DIR "/assets", error);
        if (!device) {
            GTEST_SKIP() << "no dummy sound device here: " << error;
        }
        click = device->loadClip("sound/click");
        ASSERT_TRUE(click);
    }

    // Waits in real time until the voice has stopped; false if it never does.
    bool waitUntilSilent(int voice, std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (device->isPlaying(voice) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
        // Asks once more instead of reporting why the loop ended, so a voice that stops right at
        // the limit still counts as silent.
        return !device->isPlaying(voice);
    }

    std::unique_ptr<sw::AudioDevice> device;
    // Declared after the device and so destroyed before it: the fixture lets go of the clip while
    // the device still exists.
    std::shared_ptr<sw::AudioClip> click;
};

TEST_F(MixerDevice, LoadsClipsOnceByPathAndNothingForAMissingOne) {
    EXPECT_EQ(click->name(), "click");
    EXPECT_GT(click->length(), 0.01);
    EXPECT_LT(click->length(), 5.0);
    // Compares the pointers, so the second load must hand back the very same clip, not an equal
    // copy.
    EXPECT_EQ(device->loadClip("sound/click"), click);
    EXPECT_EQ(device->loadClip("sound/no_such_sound"), nullptr);
}

// The shipped clips in the formats they ship in (Ogg Vorbis music, a WAV click), with the lengths
// the sound maker rendered; the silent device of the headless runs reads the same lengths.
TEST_F(MixerDevice, LoadsEveryShippedClipWithItsLength) {
    sw::SilentAudioDevice silent(STROKEWISE_SOURCE_DIR "/assets");
    const struct {
        const char* path;
        double seconds;
    } clips[] = {{"sound/bgmusic", 30.0}, {"sound/win", 1.4}, {"sound/click", 0.06}};
    for (const auto& clip : clips) {
        auto mixed = device->loadClip(clip.path);
        ASSERT_TRUE(mixed) << clip.path;
        EXPECT_NEAR(mixed->length(), clip.seconds, 0.002) << clip.path;
        auto quiet = silent.loadClip(clip.path);
        ASSERT_TRUE(quiet) << clip.path;
        EXPECT_NEAR(quiet->length(), clip.seconds, 0.002) << clip.path;
    }
}

TEST_F(MixerDevice, PlaysAndStopsAVoiceAndKeepsTheBooks) {
    // Looped, because the click lasts about 0.06 seconds and a one-shot could end before the
    // checks below.
    const int voice = device->play(click, true, 0.5f);
    ASSERT_NE(voice, 0);
    EXPECT_TRUE(device->isPlaying(voice));
    EXPECT_EQ(device->playingClips(), std::vector<std::string>{"click"});
    device->stop(voice);
    EXPECT_FALSE(device->isPlaying(voice));
    EXPECT_TRUE(device->playingClips().empty());
    EXPECT_EQ(device->play(nullptr, false, 1), 0);
}

TEST_F(MixerDevice, AFinishedOrStoppedVoiceNeverStopsTheSoundThatReusedItsChannel) {
    const int first = device->play(click, false, 1);
    ASSERT_NE(first, 0);
    ASSERT_TRUE(waitUntilSilent(first, 10s)) << "a one-shot clip ends by itself";
    device->update(1.0);
    const int second = device->play(click, true, 1);
    ASSERT_NE(second, 0);
    // The number must be new even if the mixer hands out the same channel, or stopping the stale
    // first voice would silence the second.
    EXPECT_NE(second, first);
    device->stop(first);
    EXPECT_TRUE(device->isPlaying(second));
    EXPECT_FALSE(device->isPlaying(first));

    // The same rule for a voice ended by stop: its number is used again after a third sound has
    // started.
    device->stop(second);
    const int third = device->play(click, true, 1);
    device->stop(second);
    EXPECT_TRUE(device->isPlaying(third));
    device->stop(third);
}

TEST_F(MixerDevice, ALoopKeepsPlayingPastItsLengthAndManyVoicesSoundAtOnce) {
    const int loop = device->play(click, true, 1);
    // About 0.26 seconds for the 0.06 second click, so the loop has to start over several times.
    std::this_thread::sleep_for(std::chrono::duration<double>(click->length() + 0.2));
    EXPECT_TRUE(device->isPlaying(loop));

    // More voices than the mixer starts with channels.
    std::vector<int> voices;
    for (int i = 0; i < 40; ++i) {
        voices.push_back(device->play(click, true, 0.1f));
    }
    for (int voice : voices) {
        EXPECT_NE(voice, 0);
        EXPECT_TRUE(device->isPlaying(voice));
    }
    // The 40 voices and the first loop: the list has one entry for each voice, even though they
    // share one clip.
    EXPECT_EQ(device->playingClips().size(), 41u);
}

}  // namespace
