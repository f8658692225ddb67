// Hit testing: a tap reaches the topmost control under the finger, and only one that can act.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/runtime.h"
#include "engine/script.h"
#include "engine/ui.h"

namespace {

// A runtime with two press counters and helpers to place buttons and tap. Each test makes its own
// board, so no object or count carries over from one to the next.
struct Board {
    sw::Runtime runtime;
    int pressedA = 0;
    int pressedB = 0;

    // The position is the middle of the button and each side is 100 long, so a button at {100,
    // 100} covers 50 to 150 both ways. A button made later lies over the earlier ones. The
    // listener keeps the pointer it is given, so the counter must stay in place for as long as the
    // button can be pressed.
    sw::Button& button(const std::string& name, sw::Vec2 at, int* counter) {
        sw::GameObject& object = runtime.createObject(name);
        object.setLocalPosition({at.x, at.y, 0});
        object.setSize({100, 100});
        object.addComponent<sw::Image>();
        sw::Button& button = object.addComponent<sw::Button>();
        button.addListener([counter](sw::GameObject&) { ++*counter; });
        return button;
    }
    // Both events only join a queue; runFrame then handles them in order, so a full press and
    // release fits into one frame.
    void tap(float x, float y) {
        runtime.pushPointer({sw::PointerEvent::Type::Down, {x, y}});
        runtime.pushPointer({sw::PointerEvent::Type::Up, {x, y}});
        runtime.runFrame(1.0 / 60);
    }
};

TEST(HitTest, TheTopmostOfTwoOverlappingControlsWins) {
    Board board;
    board.button("under", {100, 100}, &board.pressedA);
    board.button("over", {150, 100}, &board.pressedB);
    // The first button covers x from 50 to 150 and the second from 100 to 200, so 125 lies in both
    // and 60, further down, only in the first.
    board.tap(125, 100);
    EXPECT_EQ(board.pressedA, 0);
    EXPECT_EQ(board.pressedB, 1);
    board.tap(60, 100);
    EXPECT_EQ(board.pressedA, 1);
}

TEST(HitTest, ACoveredControlIsNotReachedButADecorationDoesNotCover) {
    Board board;
    board.button("target", {100, 100}, &board.pressedA);
    sw::GameObject& label = board.runtime.createObject("label");
    label.setLocalPosition({100, 100, 0});
    label.setSize({300, 300});
    label.addComponent<sw::Text>().text = "hello";
    sw::GameObject& decoration = board.runtime.createObject("sparkle");
    decoration.setLocalPosition({100, 100, 0});
    // An image normally catches taps; this flag lets them pass through it. The label above has
    // only a text and needs no flag.
    decoration.addComponent<sw::Image>().raycastTarget = false;
    board.tap(100, 100);
    EXPECT_EQ(board.pressedA, 1) << "labels and decorations let the tap through";

    sw::GameObject& overlay = board.runtime.createObject("overlay");
    overlay.setLocalPosition({360, 640, 0});
    // Centred on {360, 640}, this covers 0 to 720 across and 0 to 1280 down, the tap point
    // included. It has no control of its own, yet the tap stops at it.
    overlay.setSize({720, 1280});
    overlay.addComponent<sw::Image>();
    board.tap(100, 100);
    EXPECT_EQ(board.pressedA, 1) << "an active overlay catches the tap";
    overlay.setActive(false);
    board.tap(100, 100);
    EXPECT_EQ(board.pressedA, 2);
}

TEST(HitTest, InactiveAndNonInteractableControlsIgnoreTaps) {
    Board board;
    sw::Button& button = board.button("b", {100, 100}, &board.pressedA);
    button.interactable = false;
    board.tap(100, 100);
    EXPECT_EQ(board.pressedA, 0);
    // Interaction is switched back on before the object is hidden, so each missed tap has just one
    // cause.
    button.interactable = true;
    button.gameObject().setActive(false);
    board.tap(100, 100);
    EXPECT_EQ(board.pressedA, 0);
    button.gameObject().setActive(true);
    board.tap(100, 100);
    EXPECT_EQ(board.pressedA, 1);
}

TEST(HitTest, AChildImageReachesItsParentsControlAndTurnedShapesHitByTheirOwnRectangle) {
    Board board;
    sw::Button& button = board.button("parent", {300, 300}, &board.pressedA);
    sw::GameObject& bar = board.runtime.createObject("bar", &button.gameObject());
    bar.setSize({200, 10});
    // The bar is 200 by 10 around {300, 300}. Turned by 90 degrees it covers about 295 to 305
    // across and 200 to 400 down, while the parent's square ends at 350. The hit test must turn
    // the point into the bar's own frame and then look up the parents for a control.
    bar.setLocalRotation(90);
    bar.addComponent<sw::Image>();
    board.tap(300, 390);  // inside the turned bar, outside the parent's own square
    EXPECT_EQ(board.pressedA, 1);
    board.tap(390, 300);  // where the bar would be if it were not turned: nothing there
    EXPECT_EQ(board.pressedA, 1);
}

TEST(Input, AReleaseOnAnotherObjectIsNoTapAndAToggleFlipsAndReports) {
    Board board;
    board.button("b", {100, 100}, &board.pressedA);
    board.runtime.pushPointer({sw::PointerEvent::Type::Down, {100, 100}});
    // Nothing lies at {400, 400}. The press began on the button, but a tap needs the release there
    // as well.
    board.runtime.pushPointer({sw::PointerEvent::Type::Up, {400, 400}});
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.pressedA, 0);

    sw::GameObject& object = board.runtime.createObject("ToggleMusic");
    object.setLocalPosition({500, 500, 0});
    object.addComponent<sw::Image>();
    sw::Toggle& toggle = object.addComponent<sw::Toggle>();
    int changes = 0;
    toggle.addListener([&](sw::GameObject&) { ++changes; });
    board.tap(500, 500);
    // The toggle starts off, so one tap turns it on and reports once.
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(changes, 1);
    toggle.setIsOn(true);
    EXPECT_EQ(changes, 1) << "the same value reports nothing";
    // Setting a different value from code reports just as a tap does.
    toggle.setIsOn(false);
    EXPECT_EQ(changes, 2);
}

TEST(Input, ADragAcrossASwipeAreaIsASwipeNotATap) {
    Board board;
    sw::Button& button = board.button("level", {300, 300}, &board.pressedA);
    sw::GameObject& pages = board.runtime.createObject("pages");
    // The page image lets the press through to the button; the swipe area gets the drag as the
    // button's parent, not by being hit.
    pages.addComponent<sw::Image>().raycastTarget = false;
    float seen = 0;
    pages.addComponent<sw::SwipeArea>().onSwipe = [&](sw::GameObject&, float dx, float) {
        seen = dx;
    };
    // Re-parenting keeps the world position, so the button is still at {300, 300} for the press
    // below.
    button.gameObject().setParent(&pages);
    board.runtime.pushPointer({sw::PointerEvent::Type::Down, {300, 300}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Move, {250, 300}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Up, {200, 300}});
    board.runtime.runFrame(1.0 / 60);
    // The distance runs from press to release, 200 - 300 = -100, not just the last step of 50.
    EXPECT_FLOAT_EQ(seen, -100);
    EXPECT_EQ(board.pressedA, 0);
}

// Slides: a drag from a pressOnSlide button presses it as it leaves, then each such button it
// enters once per entry, never the one it pressed last again; other buttons are not slid onto.
TEST(Slide, EachButtonEnteredIsPressedOnceAndTheLastOneNotAgain) {
    Board board;
    int pressedC = 0;
    int plain = 0;
    board.button("a", {100, 100}, &board.pressedA).pressOnSlide = true;
    board.button("b", {300, 100}, &board.pressedB).pressOnSlide = true;
    board.button("c", {500, 100}, &pressedC).pressOnSlide = true;
    board.button("plain", {300, 300}, &plain);
    const sw::Vec2 path[] = {
        {110, 100},  // wobbling on a: no slide yet
        {200, 100},  // off a: a is pressed
        {120, 100},  // back onto a: not again
        {300, 110},  // b
        {380, 100},  // off b and straight back
        {300, 90},   //
        {300, 300},  // over a button that takes no slides
        {500, 100},  // c
        {300, 100},  // b again, after c: pressed
    };
    // The finger goes down once and stays down along the whole path, so all the moves belong to
    // one slide.
    board.runtime.pushPointer({sw::PointerEvent::Type::Down, {100, 100}});
    std::vector<int> afterEach;
    for (const sw::Vec2 point : path) {
        board.runtime.pushPointer({sw::PointerEvent::Type::Move, point});
        // One frame for each point, so the counts can be read after each step and not only at the
        // end.
        board.runtime.runFrame(1.0 / 60);
        // Packs three counts into one number, a in the hundreds, b in the tens, c in the ones.
        // This can be read back as long as each stays below ten.
        afterEach.push_back(board.pressedA * 100 + board.pressedB * 10 + pressedC);
    }
    // The last entry, 121, means a once, b twice and c once. Going off b to 380 and back leaves
    // 110 unchanged, and so does the plain button; b counts again only after c was pressed in
    // between.
    EXPECT_EQ(afterEach, (std::vector<int>{0, 100, 100, 110, 110, 110, 110, 111, 121}));
    board.runtime.pushPointer({sw::PointerEvent::Type::Up, {300, 100}});
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.pressedB, 2) << "letting go on the last one is no extra tap";
    EXPECT_EQ(plain, 0);
}

TEST(Slide, ADragFromElsewhereOrAPlainButtonSlidesOntoNothing) {
    Board board;
    board.button("a", {100, 100}, &board.pressedA).pressOnSlide = true;
    int plain = 0;
    board.button("plain", {300, 300}, &plain);
    // One drag starts on empty ground and the other on the plain button. Both end on a, which
    // accepts slides, but only from a drag that began on a button of its kind.
    for (const sw::Vec2 start : {sw::Vec2{100, 400}, sw::Vec2{300, 300}}) {
        board.runtime.pushPointer({sw::PointerEvent::Type::Down, start});
        board.runtime.pushPointer({sw::PointerEvent::Type::Move, {100, 100}});
        board.runtime.pushPointer({sw::PointerEvent::Type::Up, {100, 100}});
        board.runtime.runFrame(1.0 / 60);
    }
    EXPECT_EQ(board.pressedA, 0);
    EXPECT_EQ(plain, 0);
    // Pressed and let go on it without leaving: a tap.
    board.tap(100, 100);
    EXPECT_EQ(board.pressedA, 1);
}

// A board of its own rule: a press goes to the nearest of its buttons within 60 of the point; a
// slide enters a button as the pointer comes within 20 of its centre, first along the move.
class NearestBoard : public sw::PressBoard {
  public:
    std::unique_ptr<sw::Component> clone() const override {
        return std::make_unique<NearestBoard>(*this);
    }
    sw::Button* pressAt(sw::Vec2 point) override {
        sw::Button* best = nullptr;
        float nearest = 60;
        for (const auto& child : gameObject().children()) {
            const sw::Vec3 at = child->position();
            const float d = std::hypot(at.x - point.x, at.y - point.y);
            if (d <= nearest) {
                nearest = d;
                best = child->getComponent<sw::Button>();
            }
        }
        return best;
    }
    std::optional<Entry> slideEnters(sw::Vec2 from, sw::Vec2 to, const sw::Button* last) override {
        ++asked;
        constexpr int kSamples = 100;
        for (int i = 1; i <= kSamples; ++i) {
            const float t = static_cast<float>(i) / kSamples;
            const sw::Vec2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
            for (const auto& child : gameObject().children()) {
                const sw::Vec3 at = child->position();
                sw::Button* button = child->getComponent<sw::Button>();
                if (button != last && std::hypot(at.x - p.x, at.y - p.y) <= 20) {
                    return Entry{button, p};
                }
            }
        }
        return std::nullopt;
    }
    int asked = 0;
};

// Three board buttons 80 apart, each 100 wide (so their boxes overlap), under one board.
struct BoardOfThree : Board {
    NearestBoard* rule = nullptr;
    std::vector<std::string> presses;
    BoardOfThree() {
        sw::GameObject& parent = runtime.createObject("board");
        rule = &parent.addComponent<NearestBoard>();
        for (const char* name : {"a", "b", "c"}) {
            sw::GameObject& dot = runtime.createObject(name, &parent);
            dot.setLocalPosition({100.0f + 80.0f * static_cast<float>(presses.size()), 100, 0});
            presses.emplace_back();
            dot.setSize({100, 100});
            dot.addComponent<sw::Image>();
            sw::Button& button = dot.addComponent<sw::Button>();
            button.pressOnSlide = true;
            button.addListener([this](sw::GameObject& self) { order += self.name(); });
        }
    }
    std::string order;
};

TEST(PressBoard, ATapGoesWhereTheBoardSaysNotToTheTopmostBox) {
    BoardOfThree board;
    board.tap(125, 100);  // inside the boxes of a and b; b is drawn on top, a is nearer
    board.tap(225, 100);  // nearer c
    board.tap(100, 145);  // at the edge of a's box, 45 from it
    board.tap(100, 52);   // 48 from a
    board.tap(55, 55);    // in a's box, 64 from it: the board gives no button
    EXPECT_EQ(board.order, "acaa");
    // Pressed near a and let go near b, with no move between: a slide from a to b.
    board.runtime.pushPointer({sw::PointerEvent::Type::Down, {110, 100}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Up, {170, 100}});
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.order, "acaaab");
}

TEST(PressBoard, AMoveThatPassesTwoButtonsPressesBothInOrderAndOnlyOnce) {
    BoardOfThree board;
    board.runtime.pushPointer({sw::PointerEvent::Type::Down, {100, 100}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Move, {105, 100}});  // on a still
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.order, "");
    board.runtime.pushPointer({sw::PointerEvent::Type::Move, {270, 100}});  // past b onto c
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.order, "abc");
    board.runtime.pushPointer({sw::PointerEvent::Type::Move, {100, 100}});  // back over b to a
    board.runtime.pushPointer({sw::PointerEvent::Type::Up, {100, 100}});
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.order, "abcba");
}

TEST(PressBoard, AnOverlayOverTheBoardCatchesTapsAndSlides) {
    BoardOfThree board;
    sw::GameObject& overlay = board.runtime.createObject("mask");
    overlay.setLocalPosition({360, 640, 0});
    overlay.setSize({720, 1280});
    overlay.addComponent<sw::Image>();
    board.tap(100, 100);
    board.runtime.pushPointer({sw::PointerEvent::Type::Down, {100, 100}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Move, {260, 100}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Up, {260, 100}});
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.order, "");
    // A slide under way when the overlay comes: the board's next entries are not pressed.
    overlay.setActive(false);
    board.runtime.pushPointer({sw::PointerEvent::Type::Down, {100, 100}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Move, {180, 100}});
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.order, "ab");
    overlay.setActive(true);
    board.runtime.pushPointer({sw::PointerEvent::Type::Move, {260, 100}});
    board.runtime.pushPointer({sw::PointerEvent::Type::Up, {260, 100}});
    board.runtime.runFrame(1.0 / 60);
    EXPECT_EQ(board.order, "ab");
}

// The runner takes a tap's name as the words after "tap", however short: "tap a" is "a", not the
// rest of the line after the first "a" it finds.
TEST(ScriptTap, TheNameIsTheWordsAfterTheCommand) {
    Board board;
    std::map<std::string, int> presses;
    const char* const names[] = {"a", "p", "t", "ta", "a b"};
    float x = 60;
    for (const char* name : names) {
        // A map's entries stay where they are as others are added, so the pointers handed to the
        // earlier buttons remain good. The steps of 120 leave gaps of 20 between buttons 100 wide,
        // so no tap can reach a neighbour.
        board.button(name, {x, 100}, &presses[name]);
        x += 120;
    }
    // A tap takes effect only when a frame runs, so the runner is given a function that runs one.
    sw::ScriptRunner runner(board.runtime, {[&] { board.runtime.runFrame(1.0 / 60); }, {}});
    const std::pair<const char*, const char*> cases[] = {
        {"tap a", "a"},      {"tap p", "p"},     {"tap t", "t"},        {"tap ta", "ta"},
        {"  tap\ta  ", "a"}, {"tap a b", "a b"}, {"tap a b \r", "a b"},
    };
    for (const auto& [line, name] : cases) {
        SCOPED_TRACE(line);
        for (auto& [_, count] : presses) {
            count = 0;
        }
        std::ostringstream out;
        bool quit = false;
        int status = 2;
        // The returned text is the error message; an empty one means that the command was carried
        // out.
        EXPECT_EQ(runner.execute(line, out, quit, status), "");
        for (const auto& [other, count] : presses) {
            // All the other buttons must stay at zero too, so "tap a" reaching "ta" or "a b" would
            // show up here.
            EXPECT_EQ(count, other == name ? 1 : 0) << other;
        }
    }
    std::ostringstream out;
    bool quit = false;
    int status = 2;
    // The whole rest of the line is the name. It isn't shortened until something fits, even though
    // an object "a" exists.
    EXPECT_EQ(runner.execute("tap ap a", out, quit, status), "no active object named \"ap a\"");
    EXPECT_EQ(runner.execute("tap", out, quit, status), "tap takes an object name");
}

}  // namespace
