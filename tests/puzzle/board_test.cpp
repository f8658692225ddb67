// Board construction from the level text: placement, scale, names, bars, order, labels, and the
// levels that must build no board at all.
#include <gtest/gtest.h>

#include <cmath>

#include "puzzle/board_lessons.h"
#include "tests/puzzle/puzzle_fixture.h"
#include "tests/support/held_http.h"

namespace {

using testing_support::HeldHttpClient;

using puzzle_testing::PuzzleFixture;

// Checks a dot's position relative to its parent. The assertion leaves only this helper, not the
// calling test, so a caller that uses the node afterwards needs its own null check.
void expectLocal(PuzzleFixture& game, int index, float x, float y) {
    sw::GameObject* node = game.node(index);
    ASSERT_NE(node, nullptr) << "node_" << index;
    EXPECT_NEAR(node->localPosition().x, x, 1e-3) << "node_" << index;
    EXPECT_NEAR(node->localPosition().y, y, 1e-3) << "node_" << index;
}

// The board's scale rule on a board area of 720 x 1280 (the puzzle screen's own area is smaller:
// see BoardArea below), built again by Retry.
void playOnAreaOf(PuzzleFixture& game, int index, const std::map<int, std::string>& levels,
                  sw::Vec2 area) {
    // The level has to be built once so that the panel exists. Resizing it moves no dots by
    // itself; the tap on Retry lays them out on the new area.
    game.play(index, levels);
    game.find("gamePanel")->setSize(area);
    game.tap("btnRetryB");
}

// Positions count from the board's centre. The usable width of 640 over a triangle 2 wide gives
// 320 a unit, so the lower dots sit 320 to either side.
TEST(Board, TheTriangleIsBuiltAsTheWorkedExample) {
    PuzzleFixture game;
    playOnAreaOf(game, 0, {}, {720, 1280});
    expectLocal(game, 1, -320, -320);
    expectLocal(game, 2, 320, -320);
    expectLocal(game, 3, 0, 320);
    EXPECT_EQ(game.data().nLink, 3);
    // Shows that the board was laid out on the overridden area and not on the screen's own.
    EXPECT_TRUE(game.logged("(720, 1280)"));

    sw::GameObject* link = game.find("linkLine_1_2");
    ASSERT_NE(link, nullptr);
    sw::GameObject* bar = link->child("mc");
    // The bar is the distance between the dots plus 14: 640 + 14 = 654. Its thickness stays 12.
    EXPECT_NEAR(bar->size().x, 654, 1e-3);
    EXPECT_NEAR(bar->size().y, 12, 1e-3);
    // atan2(0, -640) is 180 degrees: the same line as no turn.
    EXPECT_NEAR(std::fmod(bar->localRotation(), 180.0f), 0, 1e-3);
    // The link object sits midway between its dots, compared here in world positions; its child
    // "mc" carries the length and the turn.
    const sw::Vec3 a = game.node(1)->position();
    const sw::Vec3 b = game.node(2)->position();
    EXPECT_NEAR(link->position().x, (a.x + b.x) / 2, 1e-3);
    EXPECT_NEAR(link->position().y, (a.y + b.y) / 2, 1e-3);

    // The slanted link 2-3: from (320, -320) to (0, 320), turned by atan2(-640, 320).
    sw::GameObject* slanted = game.find("linkLine_2_3")->child("mc");
    // The length is about 715.5 + 14 = 729.5. The angle is taken from the second dot towards the
    // first, (320, -640), and 57.29578 turns radians into degrees: about -63.4.
    EXPECT_NEAR(slanted->size().x, std::hypot(320.0f, 640.0f) + 14, 1e-2);
    EXPECT_NEAR(slanted->localRotation(), std::atan2(-640.0f, 320.0f) * 57.29578f, 1e-3);

    const MainScript& main = game.main();
    // Both lists are flat text and end with an empty entry, so three links give seven entries, not
    // six. Code that counts them has to allow for the last one.
    EXPECT_EQ(main.lvLinkData, (std::vector<std::string>{"1", "2", "2", "3", "3", "1", ""}));
    EXPECT_EQ(main.lvAnswerData, (std::vector<std::string>{"1", "2", "3", "1", ""}));
}

TEST(Board, NodesComeFirstInIndexOrderThenLinksInFileOrderAndLinksAreDrawnBeneath) {
    PuzzleFixture game;
    // Nodes written out of order; links written with their larger end first.
    game.play(0, {{0, R"([[[3,1,2],[1,0,0],[2,2,0]],[[2,1],[3,2],[1,3]],[1,2,3,1]])"}});
    // `nodes` holds dots and links together. The dots are sorted by index, while the links keep
    // the file's order and only their names are turned smaller end first.
    const MainScript& main = game.main();
    ASSERT_TRUE(main.nodes.has_value());
    std::vector<std::string> names;
    for (const auto& object : *main.nodes) {
        names.push_back(object->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"node_1", "node_2", "node_3", "linkLine_1_2",
                                               "linkLine_2_3", "linkLine_1_3"}));
    // Siblings are drawn in order, so each link must have a lower index than every dot, or bars
    // would cover dots.
    const sw::GameObject& panel = *game.find("gamePanel");
    // Start values that any real index replaces. With no links `lastLink` would stay -1 and the
    // comparison would pass; the check that the first child is a link rules that out.
    int lastLink = -1;
    int firstNode = 1 << 30;
    for (const auto& child : panel.children()) {
        const std::string& name = child->name();
        // `rfind` with position 0 can match only at the start, so this is a prefix test.
        if (name.rfind("linkLine_", 0) == 0) {
            lastLink = std::max(lastLink, child->siblingIndex());
        } else if (name.rfind("node_", 0) == 0) {
            firstNode = std::min(firstNode, child->siblingIndex());
        }
    }
    EXPECT_LT(lastLink, firstNode);
    EXPECT_EQ(panel.children().front()->name(), "linkLine_1_3");  // the last one made goes first
}

// The file says [7,3] and the object is linkLine_3_7, so a lookup by name has to put the smaller
// index first.
TEST(Board, ALinkWrittenLargerFirstIsNamedSmallerFirst) {
    PuzzleFixture game;
    game.play(0, {{0, R"([[[1,0,0],[2,1,0],[3,2,0],[4,0,1],[5,1,1],[6,2,1],[7,1,2]],)"
                      R"([[1,2],[7,3],[2,3]],[1,2,3,7]])"}});
    EXPECT_NE(game.find("linkLine_3_7"), nullptr);
    EXPECT_EQ(game.find("linkLine_7_3"), nullptr);
}

// With 640 x 920 usable, sx is 640 / width and sy is 920 / height. If both are above 1 the smaller
// is used, if both are below 1 the larger, and if just one is below 1 that one. An axis with no
// spread gives infinity and leaves the choice to the other.
TEST(Board, TheScaleRuleCoversEveryCase) {
    struct Case {
        const char* what;
        std::string level;
        // Half the spread times the scale, as the board is centred: for (0, 3), 1.5 x 306.67 =
        // 460.
        float node2x, node2y;  // node 2's expected local position
    };
    // Node 1 is at the origin, so node 2's coordinates are the board's width and height.
    const auto twoNodes = [](int x2, int y2) {
        return "[[[1,0,0],[2," + std::to_string(x2) + "," + std::to_string(y2) +
               "]],[[1,2]],[1,2]]";
    };
    const std::vector<Case> cases = {
        // One shared x: sx is infinite, so the scale comes from sy: 920 / 3.
        {"infinite sx, sy above 1", twoNodes(0, 3), 0, 460},
        // 920 / 2000 = 0.46 is below 1 and taken alone.
        {"infinite sx, sy below 1", twoNodes(0, 2000), 0, 1000 * 0.46f},
        // Twice as wide (0.5) and 1.5 times as high (0.667): the milder, 0.667, overflows x.
        {"both below 1", twoNodes(1280, 1380), 640 * (920.0f / 1380), 690 * (920.0f / 1380)},
        // 640 / 4 = 160 and 920 / 2 = 460: the smaller enlarges.
        {"both above 1", twoNodes(4, 2), 2 * 160, 1 * 160},
        // sx = 640 / 1000 is below 1, sy = 460 above: sx alone.
        {"only sx below 1", twoNodes(1000, 2), 500 * 0.64f, 1 * 0.64f},
    };
    for (const Case& c : cases) {
        PuzzleFixture game;
        playOnAreaOf(game, 0, {{0, c.level}}, {720, 1280});
        SCOPED_TRACE(c.what);
        // Stops the test here, since the assertion inside `expectLocal` would only leave the
        // helper.
        ASSERT_NE(game.node(2), nullptr);
        expectLocal(game, 2, c.node2x, c.node2y);
        // With two dots the centre is midway between them, so node 1 mirrors node 2.
        expectLocal(game, 1, -c.node2x, -c.node2y);
    }
}

// The usual margin of 80 would leave 60 - 80 = -20 and turn the board inside out. The height alone
// would allow 460 a unit, so the width's 19.8 decides, and it scales both axes.
TEST(Board, ANarrowCanvasUsesTwoThirdsOfItsWidth) {
    PuzzleFixture game;
    playOnAreaOf(game, 0, {}, {60, 1280});
    // 0.66 x 60 = 39.6 wide, so s = 39.6 / 2 = 19.8 (not a negative width of -20).
    EXPECT_TRUE(game.logged("(60, 1280)"));
    expectLocal(game, 1, -19.8f, -19.8f);
    expectLocal(game, 3, 0, 19.8f);
    // The extra 14 does not shrink with the board: 39.6 + 14 = 53.6.
    EXPECT_NEAR(game.find("linkLine_1_2")->child("mc")->size().x, 2 * 19.8f + 14, 1e-3);
}

TEST(Board, TheLevelLabelAndTheInstructionFollowTheLevel) {
    {
        PuzzleFixture game;
        // Set before `play`, because the screen is built there.
        game.prefs().setInt(BoardLessons::strokeKey, 1);  // past the first start's lesson
        game.play(0);
        EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 1");
        EXPECT_NE(game.find("lb_ins"), nullptr);
    }
    {
        PuzzleFixture game;
        // Levels are indexed from 0 and shown from 1, so index 4 reads "LEVEL 5". The check on
        // node 3 shows that the board was built and only the instruction is absent.
        game.play(4);
        EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 5");
        EXPECT_EQ(game.find("lb_ins"), nullptr);
        EXPECT_NE(game.node(3), nullptr);
    }
}

// Every kind of bad level: one log line naming the level, no board (not even part of one), and
// the screen says so instead.
TEST(Board, ABadLevelBuildsNoBoardAndSaysWhy) {
    struct Case {
        const char* what;
        std::string level;
        std::string logPart;
    };
    // Some rules are easy to miss: a path over n links needs n + 1 entries, indexes are compared
    // as text, so "01" is not "1", and 99999999999 does not fit a 32-bit integer.
    const std::vector<Case> cases = {
        {"four parts", R"([[[1,0,0],[2,2,0]],[[1,2]],[1,2],[9]])", "4 parts instead of 3"},
        {"a decimal point", R"([[[1,0,0],[2,2.5,0]],[[1,2]],[1,2]])", "not an integer"},
        {"a word", R"([[[1,0,0],[2,"two",0]],[[1,2]],[1,2]])", "not an integer"},
        {"a link to no node", R"([[[1,0,0],[2,2,0]],[[1,2],[2,3]],[1,2,3]])",
         "link 2-3 names no node"},
        {"a path entry naming no node", R"([[[1,0,0],[2,2,0]],[[1,2]],[1,5]])",
         "answer path entry \"5\" names no node"},
        {"a node index out of range", R"([[[1,0,0],[4,2,0]],[[1,2]],[1,2]])",
         "node index 4 is outside 1 to 2"},
        {"a node listed twice", R"([[[1,0,0],[1,2,0]],[[1,2]],[1,2]])",
         "node index 1 appears twice"},
        {"a short answer path", R"([[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3]],[1,2]])",
         "the answer path has 2 entries for 2 links"},
        {"an empty answer path", R"([[[1,0,0],[2,2,0]],[[1,2]],[]])",
         "the answer path has 0 entries for 1 links"},
        {"a half link", R"([[[1,0,0],[2,2,0]],[1,2,1],[1,2]])",
         "the link list is not a list of pairs"},
        {"all nodes at one point", R"([[[1,3,3],[2,3,3]],[[1,2]],[1,2]])",
         "every node is at one point"},
        {"a padded index", R"([[[1,0,0],[2,2,0]],[["01",2]],[1,2]])", "link 01-2 names no node"},
        {"a huge number", R"([[[1,0,0],[2,99999999999,0]],[[1,2]],[1,2]])", "not three integers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PuzzleFixture game;
        game.play(0, {{0, c.level}});
        // Exactly one line, even when a level breaks several rules: where node 1 is listed twice,
        // link 1-2 also names a missing node, yet only the first fault is logged.
        int lines = 0;
        for (const auto& line : game.runtime().log().captured()) {
            if (line.text.find("Level 1 (index 0)") != std::string::npos) {
                ++lines;
                EXPECT_NE(line.text.find(c.logPart), std::string::npos) << line.text;
            }
        }
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(game.node(1), nullptr);
        EXPECT_EQ(game.find("linkLine_1_2"), nullptr);
        // The list must exist and be empty; reading through the optional relies on it having been
        // set.
        EXPECT_TRUE(game.main().nodes->empty());
        EXPECT_NE(game.find("lb_noLevel"), nullptr);
        // The screen stays usable: taps anywhere and time passing do nothing bad.
        game.tapAt(360, 640);
        game.seconds(2);
        EXPECT_EQ(game.runtime().sceneName(), "Game");
    }
}

TEST(Board, LevelsBeyondTheFileOrWithoutAFileBuildNoBoard) {
    {
        PuzzleFixture game;
        game.writeLevels("[" + puzzle_testing::kTriangle + "]");
        // Index 3 is asked of a file that holds one level.
        game.open(3);
        EXPECT_TRUE(game.logged("Level 4 (index 3): not in the level file, which holds 1 levels"));
        EXPECT_EQ(game.node(1), nullptr);
        EXPECT_NE(game.find("lb_noLevel"), nullptr);
    }
    {
        PuzzleFixture game;  // no levels.json at all
        game.open(0);
        // The missing file is logged once as an error for the file and again for the level that
        // could not be built.
        const auto& lines = game.runtime().log().captured();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const sw::LogLine& line) {
            return line.level == sw::LogLevel::Error && line.text == "Cannot load game data!";
        }));
        EXPECT_TRUE(game.logged("Level 1 (index 0): no level file is loaded"));
        EXPECT_NE(game.find("lb_noLevel"), nullptr);
        EXPECT_EQ(game.node(1), nullptr);
    }
    {
        PuzzleFixture game;
        game.writeLevels("[[[[1,0,0]],");  // cut short
        game.open(0);
        // The text written above is 12 bytes long, so byte 12 is its end: the parser ran out of
        // input.
        EXPECT_TRUE(
            game.logged("Cannot parse game data: the level file is not valid JSON (byte 12)"));
        EXPECT_NE(game.find("lb_noLevel"), nullptr);
        EXPECT_EQ(game.node(1), nullptr);
    }
}

TEST(Board, ALevelFileReadByHttpIsWaitedFor) {
    PuzzleFixture game;
    auto http = std::make_unique<HeldHttpClient>();
    // The runtime takes ownership of the client below, so a reference is kept to answer the
    // request later.
    HeldHttpClient& client = *http;
    game.runtime().setHttp(std::move(http));
    // With an http address as the assets path the level file is requested through the held client,
    // so nothing arrives until `answer` is called.
    game.runtime().files().setAssetsPath("http://127.0.0.1:8123/assets");
    game.open(0);
    game.frames(10);
    EXPECT_EQ(game.node(1), nullptr);
    // The clock must not run while the player waits for the file: ten frames on, it still shows
    // the full 120.
    EXPECT_EQ(game.main().timeCount, 120);
    client.answer(puzzle_testing::levelFile({}));
    game.frames(1);
    EXPECT_NE(game.node(1), nullptr);
    EXPECT_EQ(game.find("lb_level")->getComponent<sw::Text>()->text, "LEVEL 1");
    EXPECT_EQ(game.find("lb_noLevel"), nullptr);
    // The countdown starts once the board is there, so one second later it has lost one.
    game.seconds(1);
    EXPECT_EQ(game.main().timeCount, 119);
}

// Counterpart to the failure tests: a screen that showed the message every time would pass those,
// but not this one.
TEST(Board, AGoodLevelHidesTheMessage) {
    PuzzleFixture game;
    game.play(0);
    EXPECT_EQ(game.find("lb_noLevel"), nullptr);
    EXPECT_NE(game.node(1), nullptr);
}

}  // namespace
