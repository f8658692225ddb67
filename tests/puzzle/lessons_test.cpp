// The lessons on the board: the finger on a first start, the glowing starting dots of the first
// level that needs a chosen start, and what ends them.
#include <string>
#include <vector>

#include "puzzle/board_lessons.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace {

using puzzle_testing::kTriangle;
using puzzle_testing::PuzzleFixture;

// A flag: a pole 4-3-1 with a pennant 1-2-3; dots 3 and 4 end an odd number of bars.
const std::string kFlag =
    R"([[[1,0,10],[2,6,8],[3,0,6],[4,0,0]],[[1,2],[1,3],[2,3],[3,4]],[4,3,1,2,3]])";

// Being both a gtest fixture and a PuzzleFixture, it lets the tests call play, tap and prefs
// directly, and each TEST_F gets a new object with its own level directory.
class Lessons : public ::testing::Test, public PuzzleFixture {
  protected:
    // Call this only after play has opened the board, because both the object and its component
    // are dereferenced unchecked.
    BoardLessons& lessons() { return *find("Lessons")->getComponent<BoardLessons>(); }
    // False covers two cases, no object of that name and one that is inactive, so a test that
    // needs the object to be absent compares find with nullptr instead.
    bool shown(const std::string& name) {
        sw::GameObject* object = find(name);
        return object != nullptr && object->activeInHierarchy();
    }
    std::string caption() {
        sw::GameObject* line = find("lessonCaption");
        return line != nullptr ? line->getComponentInChildren<sw::Text>()->text : "";
    }
    // The current node is the image on a "dot" object, and its parent carries the node_N name. An
    // empty string means no stroke has a head.
    std::string headDot() {
        const sw::Image* head = PyloNode::currentNode().get();
        return head != nullptr ? head->gameObject().parent()->name() : "";
    }
    // ASSERT_TRUE returns from this helper only, so after a failed tap the calling test still runs
    // on.
    void retry() {
        ASSERT_TRUE(tap("btnRetryB"));
        frames(2);
    }
};

TEST(LessonsOddDots, TheDotsThatEndAnOddNumberOfBars) {
    struct Case {
        const char* text;
        std::vector<std::string> odd;
    };
    // In the flag text the bars 1-2, 1-3, 2-3 and 3-4 give dots 1 and 2 two ends each, dot 3 three
    // and dot 4 one, hence 3 and 4. The case with 12 before 7 shows that the result is not in
    // numeric order. Text without a link part gives an empty list.
    const Case cases[] = {
        {"1_0_0_2_2_0_3_1_2_%1_2_2_3_3_1_%1_2_3_1_", {}},
        {"1_0_10_2_6_8_3_0_6_4_0_0_%1_2_1_3_2_3_3_4_%4_3_1_2_3_", {"3", "4"}},
        {"%1_2_1_3_1_4_2_3_2_4_3_4_%", {"1", "2", "3", "4"}},
        {"%12_7_%", {"12", "7"}},
        {"", {}},
        {"no links here", {}},
        {"%1_2_3_%", {"1", "2"}},  // a link without its other end is left out
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoardLessons::oddDots(c.text), c.odd) << c.text;
    }
}

TEST_F(Lessons, AFirstStartShowsAFingerOnLevelOneThatWalksTheAnswer) {
    play(0);
    seconds(0.1);
    EXPECT_EQ(lessons().showing(), BoardLessons::Lesson::Stroke);
    EXPECT_TRUE(shown("lessonFinger"));
    EXPECT_EQ(caption(), "Tap a dot and slide along the bars");
    EXPECT_FALSE(shown("lb_ins")) << "the caption stands in for the instruction";
    // It starts on the answer's first dot and later stands on the others in turn.
    std::vector<std::string> visited;
    // Sampling every frame catches the finger while it is on a dot; positions between dots match
    // none and are passed over.
    for (int frame = 0; frame < 300; ++frame) {
        frames(1);
        const sw::Vec3 at = find("lessonFinger")->position();
        for (int dot = 1; dot <= 3; ++dot) {
            const sw::Vec3 centre = node(dot)->position();
            // Within one canvas unit counts as standing on the dot. The comparison with the last
            // entry makes a finger that rests there for many frames count once.
            if (std::hypot(at.x - centre.x, at.y - centre.y) < 1 &&
                (visited.empty() || visited.back() != std::to_string(dot))) {
                visited.push_back(std::to_string(dot));
            }
        }
    }
    // This must stop the test when there are fewer than four stops, or begin() + 4 below would run
    // past the end.
    ASSERT_GE(visited.size(), 4u);
    // The answer is 1-2-3-1, so the fourth stop is the path closing on its first dot.
    EXPECT_EQ(std::vector<std::string>(visited.begin(), visited.begin() + 4),
              (std::vector<std::string>{"1", "2", "3", "1"}));
    EXPECT_TRUE(shown("lessonTrail")) << "the walked bars light up behind it";
}

// The finger is a decoration: a tap on the dot under it starts the stroke, and that first move
// ends the lesson for good.
TEST_F(Lessons, TheFirstMoveGoesThroughTheFingerAndEndsTheLessonForGood) {
    play(0);
    seconds(0.6);  // the finger presses the first dot
    const sw::Vec3 finger = find("lessonFinger")->position();
    const sw::Vec3 first = node(1)->position();
    // Without the finger really over dot 1, the tap below would prove nothing about passing
    // through it.
    ASSERT_LT(std::hypot(finger.x - first.x, finger.y - first.y), 1.0f);
    ASSERT_TRUE(tap("node_1"));
    EXPECT_EQ(headDot(), "node_1");
    frames(1);
    EXPECT_EQ(lessons().showing(), BoardLessons::Lesson::None);
    EXPECT_FALSE(shown("lessonFinger"));
    EXPECT_FALSE(shown("lessonCaption"));
    EXPECT_TRUE(shown("lb_ins"));
    // The default is 0, so reading 1 shows that the key was written.
    EXPECT_EQ(prefs().getInt(BoardLessons::strokeKey, 0), 1);
    // A new attempt has no move yet, so only the stored key can keep the lesson away here.
    retry();
    seconds(0.5);
    EXPECT_EQ(lessons().showing(), BoardLessons::Lesson::None);
}

TEST_F(Lessons, TheFingerShowsOnlyOnAFirstStartOfLevelOne) {
    struct Case {
        const char* name;
        int level, levelPassed, learnt;
    };
    // Each case spoils one condition of the first start: the stored key, the passed levels or the
    // level index. The other two values stay as a first start has them.
    for (const Case& c : {Case{"learnt", 0, 0, 1}, Case{"a player with progress", 0, 3, 0},
                          Case{"another level", 2, 0, 0}}) {
        // A separate game per case takes its preferences before play, so they are in place when
        // the board opens.
        PuzzleFixture game;
        game.prefs().setInt(BoardLessons::strokeKey, c.learnt);
        game.prefs().setInt("levelPassed", c.levelPassed);
        game.play(c.level);
        game.seconds(0.5);
        EXPECT_EQ(game.find("lessonFinger"), nullptr) << c.name;
        EXPECT_EQ(game.find("lessonCaption"), nullptr) << c.name;
    }
}

TEST_F(Lessons, TheFirstLevelThatNeedsAChosenStartMarksItsTwoOddDots) {
    prefs().setInt("levelPassed", 5);
    // Levels 3 and 7 both hold the flag and the others the triangle, whose dots all end two bars.
    // The answer 3 therefore shows that the lowest index is taken.
    play(3, {{3, kFlag}, {7, kFlag}});
    seconds(0.5);
    EXPECT_EQ(BoardLessons::firstLevelWithChosenStart(runtime()), 3);
    ASSERT_EQ(lessons().showing(), BoardLessons::Lesson::Start);
    EXPECT_EQ(caption(), "Start at a glowing dot");
    EXPECT_FALSE(shown("lessonFinger"));
    std::vector<std::string> glowing;
    // Each glow is matched to a dot by position, so the list also checks the order: lessonGlow1 on
    // dot 3, lessonGlow2 on dot 4.
    for (const char* glow : {"lessonGlow1", "lessonGlow2"}) {
        ASSERT_TRUE(shown(glow));
        const sw::Vec3 at = find(glow)->position();
        for (int dot = 1; dot <= 4; ++dot) {
            const sw::Vec3 centre = node(dot)->position();
            if (std::hypot(at.x - centre.x, at.y - centre.y) < 1) {
                glowing.push_back(std::to_string(dot));
            }
        }
    }
    EXPECT_EQ(glowing, (std::vector<std::string>{"3", "4"}));
    // An image that took raycasts here would catch the tap meant for the dot beneath it.
    EXPECT_FALSE(find("lessonGlow1")->getComponent<sw::Image>()->raycastTarget);
}

// A start away from the glow ends this attempt's lesson but not the lesson: it shows again after
// Retry, until a stroke starts at a glowing dot.
TEST_F(Lessons, TheStartIsLearntOnlyFromAGlowingDot) {
    prefs().setInt("levelPassed", 5);
    play(3, {{3, kFlag}});
    seconds(0.5);
    // Dot 1 ends two bars, so it has no glow; starting there hides the glow but leaves the key at
    // 0.
    ASSERT_TRUE(tap("node_1"));
    frames(1);
    EXPECT_FALSE(shown("lessonGlow1"));
    EXPECT_EQ(prefs().getInt(BoardLessons::startKey, 0), 0);
    retry();
    seconds(0.2);
    ASSERT_EQ(lessons().showing(), BoardLessons::Lesson::Start);
    // Dot 4 ends a single bar and is one of the two glowing dots, so this start is the one that
    // stores the key.
    ASSERT_TRUE(tap("node_4"));
    EXPECT_EQ(headDot(), "node_4") << "the glow lets the tap through";
    frames(1);
    EXPECT_EQ(prefs().getInt(BoardLessons::startKey, 0), 1);
    retry();
    seconds(0.2);
    EXPECT_EQ(lessons().showing(), BoardLessons::Lesson::None);
}

TEST_F(Lessons, SkipEndsALessonForGoodAndLeavesTheBoardAsItWas) {
    play(0);
    seconds(0.5);
    ASSERT_TRUE(tap("btnSkipLesson"));
    EXPECT_EQ(lessons().showing(), BoardLessons::Lesson::None);
    // An empty name shows that the tap on Skip did not also start a stroke on the board.
    EXPECT_EQ(headDot(), "");
    EXPECT_EQ(prefs().getInt(BoardLessons::strokeKey, 0), 1);
    EXPECT_FALSE(shown("lessonFinger"));
    EXPECT_TRUE(shown("lb_ins"));
}

TEST_F(Lessons, ALevelFileWithoutAChosenStartHasNoStartLesson) {
    // With the stroke lesson already learnt, a None below can only mean that there is no start
    // lesson either.
    prefs().setInt(BoardLessons::strokeKey, 1);
    play(0, {{0, kTriangle}});
    seconds(0.5);
    // Every level is the triangle, where each dot ends two bars, so the search finds nothing and
    // gives -1.
    EXPECT_EQ(BoardLessons::firstLevelWithChosenStart(runtime()), -1);
    EXPECT_EQ(lessons().showing(), BoardLessons::Lesson::None);
}

}  // namespace
