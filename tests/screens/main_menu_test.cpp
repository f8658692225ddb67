// The main menu played as a player would: the mute toggles and what they store, music at
// launch, the start and rate buttons, the fades, and the music object across visits.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "screens/menu_hooks.h"
#include "screens/panel_main.h"
#include "tests/audio/recording_audio.h"
#include "tests/support/play.h"

namespace {

using testing_support::PlayFixture;
using testing_support::RecordingAudio;
using Stored = std::map<std::string, int>;

// One run of the game opened on the main menu, with what earlier runs stored.
class MenuRun {
  public:
    // The recorder goes in and the stored values are written before the scene loads, so the menu
    // finds both at its start and a sound begun at launch is counted. Loaded the other way round,
    // every run would open as a fresh install.
    explicit MenuRun(const Stored& stored = {})
        : audio(testing_support::installRecordingAudio(game.runtime())) {
        for (const auto& [key, value] : stored) {
            game.prefs().setInt(key, value);
        }
        game.runtime().loadSceneNow("MainMenu");
        game.frames(1);
    }

    // The name must belong to an object that has a Toggle, since both lookups are dereferenced
    // unchecked.
    sw::Toggle& toggle(const std::string& name) {
        return *game.find(name)->getComponent<sw::Toggle>();
    }
    bool ticked(const std::string& name) { return toggle(name).isOn(); }
    // A tick means muted, so this slash shows while the sound is off. A missing mark counts as not
    // shown.
    bool slashShown(const std::string& name) {
        const sw::GameObject* mark = game.find(name)->findDescendant("Checkmark");
        return mark != nullptr && mark->activeInHierarchy();
    }
    PanelMain& panel() { return *game.find("PanelMain")->getComponent<PanelMain>(); }
    // The overlay's alpha, none while it is hidden.
    std::optional<float> overlay() {
        sw::Image* mask = panel().mask.get();
        if (mask == nullptr || !mask->gameObject().activeInHierarchy()) {
            return std::nullopt;
        }
        return mask->color.a;
    }
    // Copies only the keys that exist, so a flag never changed stays absent for the next run too.
    // Reading it with getInt alone would turn "never stored" into a 0.
    Stored storedFlags() {
        Stored flags;
        for (const char* key : {"sound", "sfx"}) {
            if (game.prefs().hasKey(key)) {
                flags[key] = game.prefs().getInt(key);
            }
        }
        return flags;
    }
    // 66 frames, a few more than the fade takes. A press of btnStart before that clicks but does
    // not change the scene.
    void afterOpeningFade() { game.seconds(1.1); }

    // Must stay declared before audio, whose initialiser already uses the game's runtime.
    PlayFixture game;
    RecordingAudio& audio;
};

TEST(MainMenu, AFreshInstallHasMusicAndEffectsOnAndStartsTheMusicWithoutAClick) {
    MenuRun run;
    EXPECT_FALSE(run.ticked("ToggleMusic"));
    EXPECT_FALSE(run.ticked("ToggleSfx"));
    EXPECT_FALSE(run.slashShown("ToggleMusic"));
    EXPECT_FALSE(run.slashShown("ToggleSfx"));
    // Nothing was changed, so nothing is stored: both read as their default 0.
    EXPECT_FALSE(run.game.prefs().hasKey("sound"));
    EXPECT_FALSE(run.game.prefs().hasKey("sfx"));
    // Despite the names, 0 means audible and 1 means muted in both flags.
    EXPECT_EQ(GameData::getInstance().isSoundOn, 0);
    EXPECT_EQ(GameData::getInstance().isSfxOn, 0);
    EXPECT_TRUE(GameManager::inited());
    EXPECT_EQ(GameData::getInstance().cLevel, -1);
    EXPECT_TRUE(run.audio.sounding("bgmusic"));
    EXPECT_EQ(run.audio.startCount("bgmusic"), 1);
    EXPECT_EQ(GameManager::getInstance().musicName, "bgmusic");
    EXPECT_EQ(run.audio.startCount("click"), 0) << "the game's own start-up makes no click";
}

TEST(MainMenu, TheScreenFadesInFromBlackOverOneSecond) {
    MenuRun run;
    ASSERT_TRUE(run.overlay().has_value());
    EXPECT_FLOAT_EQ(*run.overlay(), 1) << "black in the first frame";
    run.game.frames(30);  // half a second of fading
    ASSERT_TRUE(run.overlay().has_value());
    // Half the time has covered 31/32 of the way: the fade is quick at first and slow at the end,
    // where a linear one would still show 0.5.
    EXPECT_NEAR(*run.overlay(), 1.0f / 32, 1e-4);
    // 61 frames after the first one, just past the 60 that make a second.
    run.game.frames(31);
    EXPECT_FALSE(run.overlay().has_value()) << "hidden once the fade is over";
}

TEST(MainMenu, TickingMusicStopsItAndTheNextStartStaysSilent) {
    // Carries the flags out of the inner block, which ends the first run before the next game is
    // built.
    Stored stored;
    {
        MenuRun run;
        run.afterOpeningFade();
        ASSERT_TRUE(run.game.tap("ToggleMusic"));
        EXPECT_TRUE(run.ticked("ToggleMusic"));
        EXPECT_TRUE(run.slashShown("ToggleMusic"));
        EXPECT_FALSE(run.audio.sounding("bgmusic"));
        EXPECT_EQ(GameData::getInstance().isSoundOn, 1);
        EXPECT_EQ(run.game.prefs().getInt("sound"), 1);
        EXPECT_EQ(GameManager::getInstance().musicName, "");
        EXPECT_EQ(run.audio.startCount("click"), 1) << "the player's tap clicks";
        stored = run.storedFlags();
    }
    MenuRun next(stored);
    next.game.frames(5);
    EXPECT_TRUE(next.ticked("ToggleMusic"));
    EXPECT_TRUE(next.slashShown("ToggleMusic"));
    EXPECT_FALSE(next.ticked("ToggleSfx"));
    EXPECT_EQ(GameData::getInstance().isSoundOn, 1);
    // A count of 0 also rules out music that was started and stopped at once, which the list of
    // playing clips would not reveal.
    EXPECT_EQ(next.audio.startCount("bgmusic"), 0);
    EXPECT_TRUE(next.audio.playingClips().empty());
    EXPECT_EQ(next.audio.startCount("click"), 1)
        << "the start-up ticks the toggle, which reports the change as a player's would";
}

TEST(MainMenu, UntickingMusicStartsItFromTheBeginningUnlessItIsAlreadyPlaying) {
    // Opening muted makes the count below meaningful: the one start of bgmusic comes from the tap,
    // not from the launch.
    MenuRun run({{"sound", 1}});
    run.afterOpeningFade();
    ASSERT_TRUE(run.game.tap("ToggleMusic"));
    EXPECT_FALSE(run.ticked("ToggleMusic"));
    EXPECT_EQ(run.audio.startCount("bgmusic"), 1);
    EXPECT_TRUE(run.audio.sounding("bgmusic"));
    // Unticking writes a 0 and keeps the key, unlike a fresh install, where there is none.
    EXPECT_EQ(run.game.prefs().getInt("sound"), 0);
    EXPECT_EQ(GameData::getInstance().isSoundOn, 0);

    // Coming back to the menu unticks the toggle again, but the music is already the current one.
    run.game.runtime().loadSceneNow("MainMenu");
    run.game.frames(1);
    EXPECT_FALSE(run.ticked("ToggleMusic"));
    EXPECT_EQ(run.audio.startCount("bgmusic"), 1) << "not restarted";
    EXPECT_TRUE(run.audio.sounding("bgmusic"));

    run.afterOpeningFade();
    // The first tap mutes and the second unmutes, which takes the start count from 1 to 2.
    run.game.tap("ToggleMusic");
    run.game.tap("ToggleMusic");
    EXPECT_EQ(run.audio.startCount("bgmusic"), 2) << "stopped, then from the beginning";
    EXPECT_TRUE(run.audio.sounding("bgmusic"));
}

TEST(MainMenu, TickingEffectsStopsItsOwnClickAndMutesEveryEffectUntilUnticked) {
    Stored stored;
    {
        MenuRun run;
        run.afterOpeningFade();
        ASSERT_TRUE(run.game.tap("ToggleSfx"));
        EXPECT_TRUE(run.ticked("ToggleSfx"));
        EXPECT_EQ(run.audio.startCount("click"), 1) << "the click starts";
        // The press starts the click while effects are still on, then the tick silences it, so
        // both the count and the sounding state are checked.
        EXPECT_FALSE(run.audio.sounding("click")) << "and is stopped at once";
        EXPECT_EQ(GameData::getInstance().isSfxOn, 1);
        EXPECT_EQ(run.game.prefs().getInt("sfx"), 1);
        EXPECT_TRUE(run.audio.sounding("bgmusic")) << "music is not an effect";

        run.game.tap("btnRate");
        run.game.tap("btnNotNow");  // the rate form it opened
        EXPECT_EQ(run.audio.startCount("click"), 1) << "muted";
        run.game.tap("ToggleSfx");
        EXPECT_EQ(run.audio.startCount("click"), 1) << "effects were off when it was pressed";
        EXPECT_EQ(run.game.prefs().getInt("sfx"), 0);
        run.game.tap("btnRate");
        run.game.tap("btnNotNow");  // the rate form it opened
        // Two taps but one more click: btnRate makes it and btnNotNow is silent, so 1 becomes 2.
        EXPECT_EQ(run.audio.startCount("click"), 2);
        // Leaves effects muted, so that the flags handed to the next run hold a 1 for sfx.
        run.game.tap("ToggleSfx");
        stored = run.storedFlags();
    }
    MenuRun next(stored);
    EXPECT_TRUE(next.ticked("ToggleSfx"));
    EXPECT_TRUE(next.slashShown("ToggleSfx"));
    EXPECT_EQ(GameData::getInstance().isSfxOn, 1);
    next.afterOpeningFade();
    next.game.tap("btnRate");
    next.game.tap("btnNotNow");  // the rate form it opened
    // Zero covers the start-up as well: restoring the effects tick makes no click, while restoring
    // the music tick makes one.
    EXPECT_EQ(next.audio.startCount("click"), 0);
}

TEST(MainMenu, StartDuringTheOpeningFadeClicksButChangesNothing) {
    MenuRun run;
    // Well inside the opening fade, which takes about 60 frames.
    run.game.frames(10);
    ASSERT_TRUE(run.game.tap("btnStart"));
    EXPECT_EQ(run.audio.startCount("click"), 1);
    // Long enough for the rest of this fade and a whole one to black, so a press that was merely
    // delayed would show up as a scene change.
    run.game.seconds(2);
    EXPECT_EQ(run.game.runtime().sceneName(), "MainMenu");
    EXPECT_FALSE(run.overlay().has_value());

    run.game.tap("btnStart");
    EXPECT_EQ(run.audio.startCount("click"), 2);
    run.game.frames(30);
    ASSERT_TRUE(run.overlay().has_value());
    // The opening curve run towards black: 31/32, about 0.969, after half a second.
    EXPECT_NEAR(*run.overlay(), 1 - 1.0f / 32, 1e-4) << "half way to black";
    EXPECT_EQ(run.game.runtime().sceneName(), "MainMenu");
    run.game.frames(31);
    EXPECT_EQ(run.game.runtime().sceneName(), "LevelMenu");
}

TEST(MainMenu, TwoQuickPressesOfStartLoadTheLevelMenuOnce) {
    MenuRun run;
    run.afterOpeningFade();
    run.game.tap("btnStart");
    run.game.tap("btnStart");
    EXPECT_EQ(run.audio.startCount("click"), 2) << "each press clicks";
    run.game.seconds(1.1);
    ASSERT_EQ(run.game.runtime().sceneName(), "LevelMenu");
    // The weak pointer empties if the screen is destroyed. A second load would put another screen
    // of the same name in its place, which the scene name alone could not tell apart.
    const sw::Weak<sw::GameObject> screen(run.game.find("LevelMenu"));
    ASSERT_TRUE(screen);
    // Time enough for a second one-second fade to end in another load.
    run.game.seconds(2);
    EXPECT_TRUE(screen) << "not loaded a second time";
}

TEST(MainMenu, RateClicksAndAsksForTheRateFormNow) {
    MenuRun run;
    run.afterOpeningFade();
    run.game.tap("btnRate");
    EXPECT_EQ(run.audio.startCount("click"), 1);
    EXPECT_NE(run.game.find("RateDialog(Clone)"), nullptr) << "the rate form, whatever its rules";
    ASSERT_TRUE(run.game.tap("btnNotNow"));

    int shown = 0;
    // With a counter in place of the hook, the press proves that the button goes through it, and
    // no form opens to cover the menu.
    run.game.runtime().singleton<MenuHooks>().showRateFormNow = [&] { ++shown; };
    run.game.tap("btnRate");
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(run.audio.startCount("click"), 2);
    EXPECT_FALSE(run.overlay().has_value()) << "no scene change";
}

TEST(MainMenu, EscapeAsksTheGameToQuit) {
    MenuRun run;
    // Checked first, so that the request seen later can only come from the key.
    EXPECT_FALSE(run.game.runtime().quitRequested());
    run.game.runtime().pushKey("escape");
    run.game.frames(1);
    EXPECT_TRUE(run.game.runtime().quitRequested());
}

TEST(MainMenu, OnlyTheFirstMusicObjectIsKeptAcrossVisits) {
    MenuRun run;
    sw::GameObject* first = run.game.find("music");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->persistent());
    // A value other than -1, so that the reset on the next visit can be seen.
    GameData::getInstance().cLevel = 7;

    run.game.runtime().loadSceneNow("LevelMenu");
    run.game.frames(1);
    EXPECT_EQ(run.game.runtime().findAll("music"), std::vector<sw::GameObject*>{first});

    run.game.runtime().loadSceneNow("MainMenu");
    run.game.frames(1);
    const auto copies = run.game.runtime().findAll("music");
    // The kept object and the one the scene brings along on this visit.
    ASSERT_EQ(copies.size(), 2u);
    // Picks the other object whatever order findAll lists them in.
    const sw::GameObject* later = copies[0] == first ? copies[1] : copies[0];
    EXPECT_FALSE(later->persistent());
    EXPECT_EQ(GameManager::getInstance().music.get(), first);
    EXPECT_EQ(GameData::getInstance().cLevel, -1) << "every visit resets the chosen level";
    EXPECT_EQ(run.audio.startCount("bgmusic"), 1) << "the music went on across the visits";

    run.game.runtime().loadSceneNow("LevelMenu");
    // The later copy is not persistent, so it goes with its scene. If it stayed, each visit would
    // add one more.
    EXPECT_EQ(run.game.runtime().findAll("music"), std::vector<sw::GameObject*>{first});
}

}  // namespace
