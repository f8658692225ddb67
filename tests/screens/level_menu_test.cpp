// Level selection played as a player would: which levels are open, their stars, the pages and
// how they turn (arrows, dots, swipes), and the ways into a level and back.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "core/level_packs.h"
#include "scenes/scenes.h"
#include "screens/level_menu.h"
#include "tests/audio/recording_audio.h"
#include "tests/support/play.h"

namespace {

using testing_support::PlayFixture;
using testing_support::RecordingAudio;

// The map keys are zero-based, while the tests' helpers take level numbers from 1: stars {2, 7}
// belong to level 3. The defaults describe a fresh install.
struct Progress {
    int levelPassed = 0;
    std::map<int, int> stars;   // level index -> stars
    std::map<int, int> scores;  // level index -> best score
};

// The level menu opened on saved progress, loaded as the main menu loads it, with the music
// object in place so that clicks can be heard.
class LevelMenuRun {
  public:
    // The order matters: the saved values are written before GameManager's init and before the
    // scene loads, so both work from them. Just one frame runs afterwards, which lets a test still
    // see the opening page move under way.
    explicit LevelMenuRun(const Progress& progress = {})
        : audio(testing_support::installRecordingAudio(game.runtime())) {
        makeMusicObject(game.runtime());
        game.frames(1);
        game.prefs().setInt("levelPassed", progress.levelPassed);
        for (const auto& [index, stars] : progress.stars) {
            game.prefs().setInt("levelStar_" + std::to_string(index), stars);
        }
        for (const auto& [index, score] : progress.scores) {
            game.prefs().setInt("levelScore_" + std::to_string(index), score);
        }
        GameManager::getInstance().init();
        game.runtime().loadSceneNow("LevelMenu");
        game.frames(1);
    }

    // Looked up afresh on each call and dereferenced unchecked, so this and the helpers built on
    // it work only while the LevelMenu scene is loaded.
    LevelMenu& menu() { return *game.find("LevelMenu")->getComponent<LevelMenu>(); }
    // The common parent of the page containers. Turning a page moves this object, while the
    // containers keep their places inside it.
    sw::GameObject& holder() { return *menu().gContainer.front()->parent(); }
    float holderX() { return holder().localPosition().x; }
    // Measured inside the holder: a page is on screen when holderX() equals -pageX(page).
    float pageX(int page) {
        return menu().gContainer[static_cast<std::size_t>(page)]->localPosition().x;
    }

    // The buttons of a page, in level order (the inactive template is not one).
    std::vector<sw::GameObject*> buttonsOf(int page) {
        std::vector<sw::GameObject*> buttons;
        for (const auto& child : menu().gContainer[static_cast<std::size_t>(page)]->children()) {
            if (child->activeSelf()) {
                buttons.push_back(child.get());
            }
        }
        return buttons;
    }
    sw::GameObject& button(int level) {
        // Twenty-five levels a page: level 27 gives 26 / 25 = page 1 and 26 % 25 = index 1, its
        // second button. The at() call throws if the page holds fewer buttons than expected.
        return *buttonsOf((level - 1) / 25).at(static_cast<std::size_t>((level - 1) % 25));
    }
    sw::GameObject& label(int level) {
        // The true argument takes in inactive children; a locked button's label is hidden and
        // would not be found otherwise.
        return button(level).getComponentInChildren<sw::Text>(true)->gameObject();
    }
    // Not simply the opposite of isLocked: a half-built button, such as one with its label shown
    // but no click handler, fails both checks.
    bool isOpen(int level) {
        return label(level).activeSelf() && !button(level).child("lock")->activeSelf() &&
               !button(level).getComponent<sw::Button>()->onClick.empty();
    }
    // A locked button answers a press (it shakes and says what opens it), but shows no number
    // label of its own: only the small one above its lock.
    bool isLocked(int level) {
        return !label(level).activeSelf() && button(level).child("lock")->activeSelf() &&
               button(level).child("lockedNumber")->getComponent<sw::Text>()->text ==
                   std::to_string(level);
    }
    std::string textOf(const std::string& name) {
        sw::GameObject* object = game.find(name);
        sw::Text* text = object != nullptr ? object->getComponentInChildren<sw::Text>() : nullptr;
        return text != nullptr ? text->text : std::string("<none>");
    }
    std::string headerText(int page, const char* piece) {
        sw::GameObject* header = game.find("pageHeader_" + std::to_string(page));
        sw::GameObject* found = header != nullptr ? header->findDescendant(piece) : nullptr;
        return found != nullptr ? found->getComponent<sw::Text>()->text : std::string("<none>");
    }
    // Counts the active stars without regard to which they are, so a test that cares about their
    // order must look at the children itself.
    int starsShown(int level) {
        int shown = 0;
        for (int s = 1; s <= 3; ++s) {
            shown += button(level).child("star" + std::to_string(s))->activeSelf() ? 1 : 0;
        }
        return shown;
    }
    // 1 for the dot of the current page, 0.5 for the others.
    float dotAlpha(int page) {
        return game.find("dot_" + std::to_string(page))->getComponent<sw::Image>()->color.a;
    }
    // The mask reference may be empty before any fade, which counts as not shown.
    bool overlayShown() {
        const sw::Image* mask = menu().mask.get();
        return mask != nullptr && mask->gameObject().activeInHierarchy();
    }
    // Presses through the input path at the button's place on the canvas, so the level's page must
    // be the one in view.
    void tapLevel(int level) {
        const sw::Vec3 centre = button(level).position();
        game.tapAt(centre.x, centre.y);
    }

    // Must stay declared before audio: members are initialised in declaration order, and audio is
    // bound to a recorder installed in this game's runtime.
    PlayFixture game;
    RecordingAudio& audio;
};

TEST(LevelMenu, AFreshInstallOpensLevelOneOnlyOnTheFirstPage) {
    LevelMenuRun run;
    for (int level = 1; level <= 260; ++level) {
        EXPECT_EQ(run.label(level).getComponent<sw::Text>()->text, std::to_string(level));
        if (level == 1) {
            EXPECT_TRUE(run.isOpen(level));
        } else {
            // ASSERT rather than EXPECT, so that one broken rule stops the loop instead of
            // reporting hundreds of levels.
            ASSERT_TRUE(run.isLocked(level)) << "level " << level;
        }
        ASSERT_EQ(run.starsShown(level), 0) << "level " << level;
    }
    // Longer than a page move takes, so a move started by mistake would have shown in the page or
    // the holder's place.
    run.game.seconds(0.5);
    EXPECT_EQ(run.menu().page, 0);
    // The index of the last page, not the number of pages: 260 levels fill ten pages of 25 and
    // leave ten levels for page 10, which makes 11 containers.
    EXPECT_EQ(run.menu().pages, 10);
    EXPECT_EQ(run.holderX(), 0);
    EXPECT_EQ(run.game.runtime().tweener().runningCount(run.holder()), 0) << "no page move";
    EXPECT_EQ(run.game.find("txtScore")->getComponent<sw::Text>()->text, "Total Score:0");
}

TEST(LevelMenu, PagesAndDotsArePlacedAsTheScreenIsBuilt) {
    LevelMenuRun run;
    ASSERT_EQ(run.menu().gContainer.size(), 11u);
    EXPECT_EQ(run.pageX(0), 0);
    for (int page = 1; page <= 10; ++page) {
        // Page 0 stands at 0, outside this formula. Page 1 is at 140 * 26 = 3640 and page 2 at 140
        // * 51 = 7140, so the first step is 3640 and the later ones are 3500.
        EXPECT_FLOAT_EQ(run.pageX(page), 140.0f * static_cast<float>(25 * page + 1)) << page;
        EXPECT_FLOAT_EQ(run.menu().gContainer[static_cast<std::size_t>(page)]->localPosition().y,
                        61);
        EXPECT_EQ(run.buttonsOf(page).size(), page < 10 ? 25u : 10u);
    }
    EXPECT_FLOAT_EQ(run.pageX(1), 3640);
    EXPECT_FLOAT_EQ(run.pageX(2), 7140);

    ASSERT_EQ(run.menu().pageDots.size(), 11u);
    for (int page = 0; page <= 10; ++page) {
        ASSERT_TRUE(run.menu().pageDots[static_cast<std::size_t>(page)]);
        EXPECT_EQ(run.menu().pageDots[static_cast<std::size_t>(page)]->name(),
                  "dot_" + std::to_string(page));
        // A fresh install opens on page 0, so its dot alone is lit.
        EXPECT_FLOAT_EQ(run.dotAlpha(page), page == 0 ? 1.0f : 0.5f);
    }
    const float firstDot = run.game.find("dot_0")->position().x;
    const float lastDot = run.game.find("dot_10")->position().x;
    EXPECT_LT(firstDot, lastDot) << "the dots stand in a row";
    EXPECT_NEAR((firstDot + lastDot) / 2, 360, 0.01) << "centred";
}

TEST(LevelMenu, TheButtonsOfAPageStandInAFiveByFiveGrid) {
    LevelMenuRun run;
    const auto centre = [&](int level) { return run.button(level).position(); };
    EXPECT_EQ(run.button(1).worldScale().x, 2);
    EXPECT_EQ(run.button(1).size().x * run.button(1).worldScale().x, 104) << "on screen";
    // Columns and rows are 128 apart: 104 + 4 * 128 = 616 for the fifth column and 957 - 4 * 128 =
    // 445 for the fifth row. The buttons are 104 wide, which leaves a gap of 24.
    EXPECT_FLOAT_EQ(centre(1).x, 104);
    EXPECT_FLOAT_EQ(centre(1).y, 957);
    EXPECT_FLOAT_EQ(centre(5).x, 616);
    EXPECT_FLOAT_EQ(centre(5).y, 957);
    EXPECT_FLOAT_EQ(centre(21).x, 104);
    EXPECT_FLOAT_EQ(centre(21).y, 445);
    EXPECT_FLOAT_EQ(centre(25).x, 616);
    EXPECT_FLOAT_EQ(centre(7).x - centre(6).x, 128) << "a button and its gap";

    // The last page fills its top two rows.
    const auto last = run.buttonsOf(10);
    EXPECT_EQ(run.label(251).getComponent<sw::Text>()->text, "251");
    EXPECT_EQ(run.label(260).getComponent<sw::Text>()->text, "260");
    // Inside its container the grid runs from -256 to 256. Level 260 is the tenth button, so it
    // stands in the second row (y 128) and the fifth column (x 256).
    EXPECT_FLOAT_EQ(last.front()->localPosition().y, 256);
    EXPECT_FLOAT_EQ(last.back()->localPosition().y, 128);
    EXPECT_FLOAT_EQ(last.back()->localPosition().x, 256);
}

// The next level's zero-based index equals levelPassed, and dividing it by 25 gives the page: 24
// stays on page 0, 25 goes to page 1, 60 to page 2 and 259 to page 10. A value past the end, 300,
// behaves like the last level.
TEST(LevelMenu, TheScreenOpensOnThePageOfTheNextLevel) {
    struct Case {
        int levelPassed;
        int page;
        int lastOpen;
    };
    for (const Case& c : {Case{24, 0, 25}, Case{25, 1, 26}, Case{60, 2, 61}, Case{259, 10, 260},
                          Case{300, 10, 260}}) {
        SCOPED_TRACE("levelPassed " + std::to_string(c.levelPassed));
        LevelMenuRun run({c.levelPassed});
        EXPECT_TRUE(run.isOpen(c.lastOpen));
        EXPECT_TRUE(run.isOpen(1));
        // Level 260 has no successor to look at.
        if (c.lastOpen < 260) {
            EXPECT_TRUE(run.isLocked(c.lastOpen + 1));
        }
        EXPECT_EQ(run.menu().page, c.page);
        // Page 0 needs no opening move, so input is free at once; for other pages canmove stays
        // false until the slide ends.
        EXPECT_EQ(run.menu().canmove, c.page == 0);
        EXPECT_FLOAT_EQ(run.dotAlpha(0), 1) << "the dots follow when the move is over";
        // Just over the 0.3 s that a page move lasts.
        run.game.seconds(0.35);
        EXPECT_FLOAT_EQ(run.holderX(), -run.pageX(c.page));
        EXPECT_TRUE(run.menu().canmove);
        EXPECT_FLOAT_EQ(run.dotAlpha(c.page), 1);
        if (c.page > 0) {
            EXPECT_FLOAT_EQ(run.dotAlpha(0), 0.5f);
        }
    }
}

TEST(LevelMenu, OpenLevelsShowTheirStars) {
    Progress progress;
    progress.levelPassed = 5;
    // Three edge cases sit among the plain ones: a stored 7 shows as three stars, level 6 is open
    // with nothing stored and shows none, and index 10 is level 11, which is still locked and
    // shows none despite its saved 3.
    progress.stars = {{0, 3}, {1, 0}, {2, 7}, {3, 2}, {10, 3}};
    LevelMenuRun run(progress);
    const std::vector<std::pair<int, int>> shown = {{1, 3}, {2, 0}, {3, 3},
                                                    {4, 2}, {6, 0}, {11, 0}};
    for (const auto& [level, stars] : shown) {
        EXPECT_EQ(run.starsShown(level), stars) << "level " << level;
    }
    // Two stars fill from the left; the count alone would not tell.
    EXPECT_TRUE(run.button(4).child("star1")->activeSelf());
    EXPECT_TRUE(run.button(4).child("star2")->activeSelf());
    EXPECT_FALSE(run.button(4).child("star3")->activeSelf());
    EXPECT_TRUE(run.isLocked(11)) << "stars stored for a locked level do not open it";
}

TEST(LevelMenu, TheTotalScoreIsTheSumOfTheBestScores) {
    Progress progress;
    // Both scores belong to levels that are still locked at levelPassed 0, and they count all the
    // same: 95 + 40 = 135.
    progress.scores = {{3, 95}, {10, 40}};
    LevelMenuRun run(progress);
    EXPECT_EQ(run.game.find("txtScore")->getComponent<sw::Text>()->text, "Total Score:135");
}

TEST(LevelMenu, TheArrowsStopAtTheFirstAndLastPages) {
    LevelMenuRun run;
    // Called directly in the first frames. At the edge the press must neither start a tween nor
    // leave canmove false, since no finished move would come to set it true again.
    run.menu().GoLeft();
    EXPECT_EQ(run.menu().page, 0);
    EXPECT_TRUE(run.menu().canmove);
    EXPECT_EQ(run.game.runtime().tweener().runningCount(run.holder()), 0);

    // Waits out the opening fade before playing on, as most tests here do: a press during it can
    // have its own fade request dropped.
    run.game.seconds(1.1);
    ASSERT_TRUE(run.game.tap("dot_10"));
    run.game.seconds(0.4);
    ASSERT_EQ(run.menu().page, 10);
    ASSERT_TRUE(run.game.tap("btnRight"));
    EXPECT_EQ(run.menu().page, 10);
    EXPECT_TRUE(run.menu().canmove);
    EXPECT_EQ(run.game.runtime().tweener().runningCount(run.holder()), 0);
    EXPECT_FLOAT_EQ(run.holderX(), -run.pageX(10));
}

TEST(LevelMenu, ArrowPressesDuringAPageMoveAreDroppedButDotPressesAreNot) {
    LevelMenuRun run;
    run.game.seconds(1.1);
    ASSERT_TRUE(run.game.tap("btnRight"));
    ASSERT_TRUE(run.game.tap("btnRight"));
    // The page number changes at the press, while the dots and the holder's final place follow
    // when the slide ends.
    EXPECT_EQ(run.menu().page, 1) << "two presses within 0.3 s turn one page";
    EXPECT_FLOAT_EQ(run.dotAlpha(0), 1) << "until the move is over";
    run.game.seconds(0.3);
    EXPECT_FLOAT_EQ(run.holderX(), -3640);
    EXPECT_FLOAT_EQ(run.dotAlpha(1), 1);
    EXPECT_FLOAT_EQ(run.dotAlpha(0), 0.5f);

    // The arrow starts a move to page 2 and the dot pressed during it takes over, so the holder
    // comes to rest at page 5 and dot 2 ends up dim.
    run.game.tap("btnRight");
    run.game.tap("dot_5");
    EXPECT_EQ(run.menu().page, 5);
    run.game.seconds(0.4);
    EXPECT_FLOAT_EQ(run.holderX(), -run.pageX(5));
    EXPECT_FLOAT_EQ(run.dotAlpha(5), 1);
    EXPECT_FLOAT_EQ(run.dotAlpha(2), 0.5f);
    EXPECT_TRUE(run.menu().canmove);

    // An arrow works again once canmove is back, and counts from the page the dot chose.
    run.game.tap("btnLeft");
    EXPECT_EQ(run.menu().page, 4);
}

TEST(LevelMenu, APageMoveSlidesTheContentOverThreeTenthsOfASecond) {
    LevelMenuRun run;
    run.game.seconds(1.1);
    run.game.tap("btnRight");  // the move shows its start in this frame
    run.game.frames(9);        // half of 0.3 s
    // Halfway in time the slide has just 1/32 of the way left, which is one half to the fifth
    // power: it starts fast and eases out. That puts the holder near -3526.25.
    EXPECT_NEAR(run.holderX(), -3640 * (1 - 1.0f / 32), 0.05);
    EXPECT_FLOAT_EQ(run.holder().localPosition().y, 0) << "only sideways";
    // Nine more frames complete the 18 that make up 0.3 s at 60 frames a second.
    run.game.frames(9);
    EXPECT_FLOAT_EQ(run.holderX(), -3640);
    EXPECT_FLOAT_EQ(run.pageX(1) + run.holderX(), 0) << "the page stands where page 0 stood";
}

TEST(LevelMenu, ASwipeAcrossThePagesTurnsThem) {
    LevelMenuRun run;
    run.game.seconds(1.1);
    // The finger travels 450 to the left along a level line; the pause after each swipe lets the
    // slide finish before the next one.
    run.game.swipe(600, 700, 150, 700);
    EXPECT_EQ(run.menu().page, 1) << "swiping left shows the next page";
    run.game.seconds(0.4);
    run.game.swipe(150, 700, 600, 700);
    EXPECT_EQ(run.menu().page, 0);
    run.game.seconds(0.4);
    // 20 sideways against 450 downwards: the drag is mainly vertical.
    run.game.swipe(360, 900, 380, 450);
    EXPECT_EQ(run.menu().page, 0) << "an up-and-down drag turns nothing";

    // A swipe that starts on an open level turns the page and does not choose the level.
    GameData::getInstance().cLevel = 42;
    const sw::Vec3 first = run.button(1).position();
    run.game.swipe(first.x, first.y, first.x + 400, first.y);
    // Page 0 has no page before it, so this swipe could only have shown up as a wrongly chosen
    // level.
    EXPECT_EQ(run.menu().page, 0) << "swiping right on the first page stays";
    run.game.seconds(0.4);
    run.game.swipe(first.x, first.y, first.x - 300, first.y);
    EXPECT_EQ(run.menu().page, 1);
    EXPECT_EQ(GameData::getInstance().cLevel, 42);
    EXPECT_FALSE(run.overlayShown());
}

TEST(LevelMenu, AnOpenLevelStartsItBehindTheFade) {
    // With 30 levels passed the menu opens on page 1, which brings level 27 into view for the
    // press.
    LevelMenuRun run({30});
    run.game.seconds(1.1);
    ASSERT_EQ(run.menu().page, 1);
    run.tapLevel(27);
    // cLevel is zero-based, so level 27 is stored as 26, and it is set at the press, before the
    // scene changes.
    EXPECT_EQ(GameData::getInstance().cLevel, 26);
    EXPECT_EQ(run.audio.startCount("click"), 0) << "choosing a level makes no click";
    EXPECT_TRUE(run.overlayShown());
    // The scene is still the menu after 59 frames and has changed two frames later: the fade takes
    // about one second.
    run.game.frames(59);
    EXPECT_EQ(run.game.runtime().sceneName(), "LevelMenu");
    run.game.frames(2);
    EXPECT_EQ(run.game.runtime().sceneName(), "Game");
}

// A locked level does not start, but its button shakes and comes back to its place, and a line
// says what opens it, then fades.
TEST(LevelMenu, ALockedLevelShakesAndSaysWhatOpensItButDoesNotStart) {
    LevelMenuRun run({.levelPassed = 5});
    run.game.seconds(1.1);
    // No press on a locked level may change this marker.
    GameData::getInstance().cLevel = 42;
    // Taken before the shake, so that the exact comparison below catches any drift the animation
    // leaves behind.
    const sw::Vec3 home = run.button(10).localPosition();
    run.tapLevel(10);
    run.game.frames(3);
    EXPECT_GT(std::abs(run.button(10).localRotation()), 1) << "the button shakes";
    // Level 6 is the next to play, so levels 6 to 9 stand between the player and level 10.
    EXPECT_EQ(run.textOf("txtLocked"), "Win levels 6\u20139 to open level 10");
    run.game.seconds(0.5);
    EXPECT_EQ(run.button(10).localRotation(), 0) << "and comes back to rest";
    EXPECT_EQ(run.button(10).localPosition().x, home.x);
    EXPECT_EQ(run.button(10).localPosition().y, home.y);
    // A second locked level replaces the text of the first, and a single level in between gives
    // the singular wording.
    run.tapLevel(7);
    run.game.frames(1);
    EXPECT_EQ(run.textOf("txtLocked"), "Win level 6 to open level 7");
    run.game.seconds(3.5);
    // The object itself is gone from the lookup, not merely faded to transparent.
    EXPECT_EQ(run.game.find("txtLocked"), nullptr) << "the line has gone";
    EXPECT_EQ(GameData::getInstance().cLevel, 42);
    EXPECT_FALSE(run.overlayShown());
    EXPECT_EQ(run.game.runtime().sceneName(), "LevelMenu");
    EXPECT_EQ(run.audio.startCount("click"), 0);
}

// The run goes from levelPassed + 1 to level - 1, with the singular form when the two are equal:
// 25 passed and level 27 leave just level 26. A negative levelPassed counts as 0, so -7 gives
// levels 1 to 4. The function needs no scene, so it is called directly.
TEST(LevelMenu, WhatOpensALockedLevelIsTheRunOfLevelsBeforeIt) {
    struct Case {
        int level, levelPassed;
        const char* text;
    };
    for (const Case& c : {Case{2, 0, "Win level 1 to open level 2"},
                          Case{3, 0, "Win levels 1\u20132 to open level 3"},
                          Case{27, 25, "Win level 26 to open level 27"},
                          Case{260, 100, "Win levels 101\u2013259 to open level 260"},
                          Case{5, -7, "Win levels 1\u20134 to open level 5"}}) {
        EXPECT_EQ(LevelMenu::lockedText(c.level, c.levelPassed), c.text)
            << c.level << " with " << c.levelPassed;
    }
}

// Each page is a pack: its name, its levels, and the stars won in it out of three a level.
TEST(LevelMenu, EachPageNamesItsPackWithItsLevelsAndStars) {
    // Indices 24 and 25 lie on either side of the border between pages 0 and 1. Page 0 adds up to
    // 3 + 2 + 1 = 6, and page 1 to 3 + 3 = 6 because the 9 is capped.
    LevelMenuRun run({.levelPassed = 30, .stars = {{0, 3}, {1, 2}, {24, 1}, {25, 3}, {26, 9}}});
    // The expected names come from the same reader the game provides, so renaming a pack does not
    // break this test, but the number of packs must match the pages.
    const std::vector<LevelPacks::Pack> packs =
        LevelPacks::readPacks(run.game.runtime(), GameData::totalLevel);
    ASSERT_EQ(packs.size(), 11u);
    for (int page = 0; page < 11; ++page) {
        const LevelPacks::Pack& pack = packs[static_cast<std::size_t>(page)];
        EXPECT_EQ(run.headerText(page, "packName"), pack.name);
        EXPECT_EQ(run.headerText(page, "packRange"),
                  "Levels " + std::to_string(pack.first) + "\u2013" + std::to_string(pack.last));
        // The header slides with its page.
        EXPECT_EQ(run.game.find("pageHeader_" + std::to_string(page))->localPosition().x,
                  run.pageX(page));
    }
    EXPECT_EQ(run.headerText(0, "packStars"), "6/75");
    EXPECT_EQ(run.headerText(1, "packStars"), "6/75") << "a saved 9 counts as three";
    EXPECT_EQ(run.headerText(2, "packStars"), "0/75");
    // Three stars for each of ten levels, where a full pack has 3 * 25 = 75.
    EXPECT_EQ(run.headerText(10, "packStars"), "0/30") << "the last pack has ten levels";
}

TEST(LevelMenu, APressDuringTheOpeningFadeStillChoosesTheLevel) {
    LevelMenuRun run;
    // Early enough that the scene's opening fade is still running.
    run.game.frames(5);
    GameData::getInstance().cLevel = 42;
    run.tapLevel(1);
    // The marker 42 shows that this 0 comes from the press and was not there before.
    EXPECT_EQ(GameData::getInstance().cLevel, 0);
    run.game.seconds(2);
    EXPECT_EQ(run.game.runtime().sceneName(), "LevelMenu") << "the fade request was dropped";
}

// levelPassed is also the zero-based index of the next level, kept within 0 and 259: 12 starts
// index 12, 260 and 300 start the last level, and -4 starts the first.
TEST(LevelMenu, ContinueStartsTheNextLevelOrTheLastOne) {
    for (const auto& [passed, level] : std::vector<std::pair<int, int>>{
             {0, 0}, {12, 12}, {259, 259}, {260, 259}, {300, 259}, {-4, 0}}) {
        SCOPED_TRACE("levelPassed " + std::to_string(passed));
        LevelMenuRun run({passed});
        run.game.seconds(1.1);
        ASSERT_TRUE(run.game.tap("btnContinue"));
        EXPECT_EQ(GameData::getInstance().cLevel, level);
        // A second press while the fade runs must not keep the game from reaching the level. Its
        // result is not checked, since only the scene reached in the end matters.
        run.game.tap("btnContinue");
        run.game.seconds(1.1);
        EXPECT_EQ(run.game.runtime().sceneName(), "Game");
    }
}

TEST(LevelMenu, BackAndEscapeClickAndFadeToTheMainMenu) {
    for (const bool useEscape : {false, true}) {
        SCOPED_TRACE(useEscape ? "escape" : "back button");
        LevelMenuRun run;
        run.game.seconds(1.1);
        if (useEscape) {
            // A pushed key is handled in a frame, so one has to run before the click is counted.
            run.game.runtime().pushKey("escape");
            run.game.frames(1);
        } else {
            ASSERT_TRUE(run.game.tap("btnBack"));
        }
        // Exactly one click, since one press must not be heard twice.
        EXPECT_EQ(run.audio.startCount("click"), 1);
        EXPECT_TRUE(run.overlayShown());
        run.game.seconds(1.05);
        EXPECT_EQ(run.game.runtime().sceneName(), "MainMenu");
    }
}

}  // namespace

// Saved numbers from a damaged or edited file: the screen opens at once and shows them within
// the game's ranges (a star count of 2147483647 once looked for "star735110727" child by child).
TEST(LevelMenu, HostileSavedNumbersOpenTheScreenWithinRange) {
    // The level whose stars are checked counts from 1, so index 0 in the stars map goes with level
    // 1. The total is the whole text of the score line.
    struct Case {
        const char* what;
        Progress progress;
        int level;
        int stars;
        const char* total;
    };
    // Huge scores are capped one by one before they are added: two capped scores of 120 and a
    // plain 5 make 245, and the sum stays far from overflowing an int. A negative score adds
    // nothing, so -40 and 7 give 7.
    const int big = std::numeric_limits<int>::max();
    const Case cases[] = {
        {"a huge star count", {3, {{0, big}}, {}}, 1, 3, "Total Score:0"},
        {"a negative star count", {3, {{1, -big}}, {}}, 2, 0, "Total Score:0"},
        {"huge scores", {3, {}, {{0, big}, {1, big}, {2, 5}}}, 1, 0, "Total Score:245"},
        {"a negative score", {3, {}, {{0, -40}, {1, 7}}}, 1, 0, "Total Score:7"},
    };
    // Each case builds its own run, so no saved value is meant to carry over from one to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelMenuRun run(c.progress);
        EXPECT_EQ(run.starsShown(c.level), c.stars);
        EXPECT_EQ(run.game.find("txtScore")->getComponent<sw::Text>()->text, c.total);
    }
}

// The saved value is cut to the last index when it is loaded. Left as it was, adding 1 to it to
// get the next level would overflow an int.
TEST(LevelMenu, AHugeSavedLevelOpensEveryLevelAndTheLastPage) {
    Progress progress;
    progress.levelPassed = std::numeric_limits<int>::max();
    LevelMenuRun run(progress);
    EXPECT_EQ(GameData::getInstance().levelPassed, GameData::totalLevel - 1);
    EXPECT_TRUE(run.isOpen(260));
}
