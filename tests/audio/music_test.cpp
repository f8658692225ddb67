// Music and effects on the one "music" object, played through the game's audio operations
// against silent audio that keeps the books.
#include <gtest/gtest.h>

#include <vector>

#include "audio/music_script.h"
#include "core/game_data.h"
#include "core/game_manager.h"
#include "scenes/scenes.h"
#include "tests/audio/recording_audio.h"
#include "tests/support/play.h"

namespace {

using testing_support::PlayFixture;
using testing_support::RecordingAudio;

// A game with the music object in place and started, before anything asks for GameManager (it
// looks the object up once, when it is made).
class MusicTest : public ::testing::Test {
  protected:
    // The members are built in the order they are declared, so the recording device is already in
    // the runtime when the music object is made. The frame then lets that object start, and
    // nothing here calls manager(), whose first call would fix what GameManager finds.
    MusicTest()
        : audio(testing_support::installRecordingAudio(game.runtime())),
          music(makeMusicObject(game.runtime())) {
        game.frames(1);
    }

    // Asked for at each use and not kept as a member, so that GameManager is first made inside a
    // test body, after the constructor has put the music object in place.
    GameManager& manager() { return GameManager::getInstance(); }
    GameData& data() { return GameData::getInstance(); }

    // Collects the sources under the music object that hold the named clip. The size of the result
    // tells a reused source (1) from a second one (2) and from none made (0). The pointers are
    // borrowed from the object.
    std::vector<sw::AudioSource*> sourcesFor(const std::string& clip) {
        std::vector<sw::AudioSource*> all;
        music.getComponentsInChildren<sw::AudioSource>(all, true);
        std::vector<sw::AudioSource*> matching;
        for (sw::AudioSource* source : all) {
            // A source may have no clip, so the pointer is tested before its name is read.
            if (source->clip && source->clip->name() == clip) {
                matching.push_back(source);
            }
        }
        return matching;
    }

    // Keep this order: both references below are initialised from game.runtime(), so the fixture
    // must come first. The runtime owns the device, and the reference is good only while that
    // device stays installed.
    PlayFixture game;
    RecordingAudio& audio;
    sw::GameObject& music;
};

// A second music object gets its frame to start but does not become persistent, so the scene load
// removes it and GameManager goes on holding the first.
TEST_F(MusicTest, TheFirstMusicObjectIsKeptAndALaterCopyIsNot) {
    EXPECT_TRUE(music.persistent());
    EXPECT_TRUE(musicScript::loaded());
    sw::GameObject& later = makeMusicObject(game.runtime());
    game.frames(1);
    EXPECT_FALSE(later.persistent());
    EXPECT_EQ(manager().music.get(), &music);
    game.runtime().loadSceneNow("LevelMenu");
    const auto left = game.runtime().findAll("music");
    ASSERT_EQ(left.size(), 1u) << "the copy goes with its scene";
    EXPECT_EQ(left[0], &music);
}

// Loading the saved progress starts the background music once, unless the saved mute flag says
// the music is off; a second load changes nothing.
TEST(MusicOnStart, LoadingTheProgressStartsItUnlessItIsSavedOff) {
    // The flag is a mute flag: 0 means the music is on, 1 that it is off.
    for (const int savedSound : {0, 1}) {
        SCOPED_TRACE(savedSound);
        // Each pass has its own game, so starts counted for one flag value cannot show up under
        // the other.
        PlayFixture fresh;
        RecordingAudio& heard = testing_support::installRecordingAudio(fresh.runtime());
        makeMusicObject(fresh.runtime());
        // Written before init(), which is where the saved flag takes effect.
        fresh.prefs().setInt("sound", savedSound);
        fresh.frames(1);
        EXPECT_EQ(heard.startCount("bgmusic"), 0) << "nothing plays before the progress is loaded";

        // Called twice on purpose: if the second load started the music again, the count would be
        // 2 where 1 is expected.
        GameManager::getInstance().init();
        GameManager::getInstance().init();
        fresh.frames(1);
        EXPECT_EQ(heard.startCount("bgmusic"), savedSound == 0 ? 1 : 0);
        EXPECT_EQ(heard.sounding("bgmusic"), savedSound == 0);
        EXPECT_EQ(GameManager::getInstance().musicName, savedSound == 0 ? "bgmusic" : "");
    }
}

// A muted effect must leave no trace: the call returns null, neither record gains an entry and no
// source is made. Clearing the flag to 0 lets the same call play, which shows that the flag alone
// held it back.
TEST_F(MusicTest, EffectsAreMutedByTheEffectFlag) {
    data().isSfxOn = 1;
    EXPECT_EQ(manager().playSfx("click"), nullptr);
    EXPECT_TRUE(manager().currentSFX.empty());
    EXPECT_TRUE(manager().sfxdic.empty());
    EXPECT_TRUE(sourcesFor("click").empty()) << "no source is made for a muted effect";
    EXPECT_EQ(audio.startCount("click"), 0);

    data().isSfxOn = 0;
    EXPECT_NE(manager().playSfx("click"), nullptr);
    EXPECT_TRUE(audio.sounding("click"));
}

// The first call makes the source and a later call for the same clip returns that very pointer.
// Two plays of "click" therefore give two starts, but one source and one entry in currentSFX,
// while "win" brings the entries to two.
TEST_F(MusicTest, AnEffectPlayedAgainRestartsItsOneSource) {
    sw::AudioSource* first = manager().playSfx("click");
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->loop);
    EXPECT_EQ(first->minDistance, 1);
    EXPECT_EQ(first->maxDistance, 50);
    EXPECT_EQ(first->rolloff, sw::RolloffMode::Linear);
    game.frames(3);
    sw::AudioSource* second = manager().playSfx("click");
    EXPECT_EQ(second, first);
    EXPECT_EQ(sourcesFor("click").size(), 1u);
    // The start count is needed here, since sounding() would be true for a restarted and for an
    // untouched source alike.
    EXPECT_EQ(audio.startCount("click"), 2) << "restarted, not left running";
    EXPECT_EQ(manager().currentSFX.size(), 1u) << "registered once";
    EXPECT_EQ(manager().sfxdic["click"], 1);

    sw::AudioSource* other = manager().playSfx("win");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first) << "each clip has a source of its own";
    EXPECT_EQ(manager().currentSFX.size(), 2u);
}

// The second argument forces a restart. Starts go 1 after the first call, still 1 after the
// unforced repeat, and 2 after the forced one, all on one source.
TEST_F(MusicTest, CurrentMusicIsNotRestartedUnlessForced) {
    manager().playMusic("bgmusic", false);
    const auto sources = sourcesFor("bgmusic");
    // Asserted, not just expected, because sources[0] is read next.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_TRUE(sources[0]->loop);
    EXPECT_EQ(manager().bgMusic.get(), sources[0]);
    EXPECT_EQ(manager().musicName, "bgmusic");
    EXPECT_EQ(audio.startCount("bgmusic"), 1);

    game.frames(10);
    manager().playMusic("bgmusic", false);
    EXPECT_EQ(audio.startCount("bgmusic"), 1) << "the current music goes on";

    manager().playMusic("bgmusic", true);
    EXPECT_EQ(audio.startCount("bgmusic"), 2) << "forced: stopped and started again";
    EXPECT_EQ(sourcesFor("bgmusic").size(), 1u);
    EXPECT_TRUE(audio.sounding("bgmusic"));
}

// Stopping clears the name but keeps the source pointer. With the name cleared, an unforced call
// for the same clip starts it again, giving two starts, where the same call during playback gives
// none.
TEST_F(MusicTest, StoppedMusicStartsAgainFromTheBeginning) {
    manager().playMusic("bgmusic", false);
    sw::AudioSource* source = manager().bgMusic.get();
    manager().stopBGMusic();
    EXPECT_FALSE(audio.sounding("bgmusic"));
    EXPECT_EQ(manager().musicName, "");
    EXPECT_EQ(manager().bgMusic.get(), source) << "the source is kept";

    manager().playMusic("bgmusic", false);
    EXPECT_EQ(audio.startCount("bgmusic"), 2);
    EXPECT_TRUE(audio.sounding("bgmusic"));
    EXPECT_EQ(manager().musicName, "bgmusic");
}

// The music must not be caught by the sweep over effects. Both effect records are emptied as well,
// so a clip played afterwards is entered once more and the count is 1.
TEST_F(MusicTest, StoppingAllEffectsLeavesTheMusicPlaying) {
    manager().playMusic("bgmusic", false);
    manager().playSfx("click");
    manager().playSfx("win");
    manager().stopAllSFX();
    EXPECT_FALSE(audio.sounding("click"));
    EXPECT_FALSE(audio.sounding("win"));
    EXPECT_TRUE(audio.sounding("bgmusic"));
    EXPECT_TRUE(manager().currentSFX.empty());
    EXPECT_TRUE(manager().sfxdic.empty());

    manager().playSfx("click");
    EXPECT_EQ(manager().currentSFX.size(), 1u) << "registered afresh";
}

// The flag is checked at two moments. Muted from the outset, a call starts nothing and sets
// neither name nor source; muted while music plays, a call leaves the name, the source and the
// sound as they were.
TEST_F(MusicTest, MutedMusicPlaysNothingAndKeepsTheRecord) {
    data().isSoundOn = 1;
    manager().playMusic("bgmusic", false);
    EXPECT_EQ(audio.startCount("bgmusic"), 0);
    EXPECT_FALSE(manager().bgMusic);
    EXPECT_EQ(manager().musicName, "");

    data().isSoundOn = 0;
    manager().playMusic("bgmusic", false);
    sw::AudioSource* current = manager().bgMusic.get();
    data().isSoundOn = 1;
    // Forced and under another name, so neither the "already current" rule nor a missing force can
    // explain why nothing changes.
    manager().playMusic("bgother", true);
    EXPECT_EQ(manager().musicName, "bgmusic");
    EXPECT_EQ(manager().bgMusic.get(), current);
    EXPECT_TRUE(audio.sounding("bgmusic")) << "muting is the toggle's job, not playMusic's";
}

// The state left here is the reverse of stopBGMusic's: the source pointer is null while the name
// holds what was asked for. Code that reads musicName can therefore find a name with no music
// behind it. A missing effect gives null and no entry.
TEST_F(MusicTest, AMissingClipStopsTheMusicAndRecordsOnlyTheName) {
    manager().playMusic("bgmusic", false);
    manager().playMusic("bgnowhere", false);
    EXPECT_FALSE(audio.sounding("bgmusic"));
    EXPECT_FALSE(manager().bgMusic);
    EXPECT_EQ(manager().musicName, "bgnowhere");
    EXPECT_EQ(manager().playSfx("nowhere"), nullptr);
    EXPECT_TRUE(manager().currentSFX.empty());
}

// "win" is looped and sounds like any music, but lacks the "bg" prefix, so the name and source of
// the current music stay empty.
TEST_F(MusicTest, OnlyNamesBeginningWithBgBecomeTheCurrentMusic) {
    manager().playMusic("win", false);
    const auto sources = sourcesFor("win");
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_TRUE(sources[0]->loop);
    EXPECT_TRUE(audio.sounding("win"));
    EXPECT_FALSE(manager().bgMusic);
    EXPECT_EQ(manager().musicName, "");
}

// Stopping "click" by name sets its mark to 0 and leaves the music alone. The empty name then
// reaches "bgmusic", whose source was made first.
TEST_F(MusicTest, StopMusicStopsOneClipByNameAndUnmarksIt) {
    manager().playMusic("bgmusic", false);
    manager().playSfx("click");
    manager().stopMusic("click");
    EXPECT_FALSE(audio.sounding("click"));
    EXPECT_TRUE(audio.sounding("bgmusic"));
    EXPECT_EQ(manager().sfxdic["click"], 0);
    manager().stopMusic("");
    EXPECT_FALSE(audio.sounding("bgmusic")) << "an empty name stops the first source";
}

// Uses no fixture class, because MusicTest makes a music object each time. The assertion confirms
// that GameManager found none; after that each call must return without touching a null object.
TEST(MusicWithoutObject, EveryOperationDoesNothing) {
    PlayFixture game;
    RecordingAudio& audio = testing_support::installRecordingAudio(game.runtime());
    GameManager& manager = GameManager::getInstance();
    ASSERT_FALSE(manager.music);
    EXPECT_EQ(manager.playSfx("click"), nullptr);
    manager.playMusic("bgmusic", true);
    manager.stopBGMusic();
    manager.stopAllSFX();
    manager.stopMusic("");
    EXPECT_TRUE(audio.started.empty());
    EXPECT_EQ(manager.musicName, "");
}

}  // namespace
