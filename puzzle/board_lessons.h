#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"

// The game teaches itself on the board, once each lesson:
// - the stroke: on a first start, level 1 shows a finger that taps the first dot of the answer
//   and slides along its bars, until the player's first move;
// - the start: the first level whose figure can only be drawn from one of two dots marks those
//   two dots with a glow ("Start at a glowing dot") until the first move.
// A lesson never catches a tap meant for the board (its pieces are decorations); its Skip button
// ends it for good. Each is remembered in the saved data once it has been learnt or skipped:
// "lessonStroke" at the first move, "lessonStart" at a first move from a glowing dot (a start
// elsewhere shows the glow again on the next attempt).
class BoardLessons : public sw::ComponentOf<BoardLessons> {
  public:
    enum class Lesson { None, Stroke, Start };

    // Set in the scene: the finger, the caption line (its text label is its first label), the
    // two glows, the Skip button, and the first level's instruction that the caption stands in for.
    sw::Weak<sw::GameObject> finger;
    sw::Weak<sw::GameObject> caption;
    sw::Weak<sw::GameObject> glowA;
    sw::Weak<sw::GameObject> glowB;
    // Bars that light up behind the finger as it slides, as the board's own bars do (inactive
    // children, one for each bar the finger walks; a longer answer lights only the first ones).
    sw::Weak<sw::GameObject> trail;
    sw::Weak<sw::GameObject> instruction;

    float fingerSecondsPerBar = 0.75f;  // how long the finger takes along one bar
    float glowPulseSeconds = 1.2f;

    static constexpr const char* strokeKey = "lessonStroke";
    static constexpr const char* startKey = "lessonStart";

    void update() override;
    void onDestroy() override;

    void skip();
    Lesson showing() const { return lesson_; }

    // The dots of a level text ("nodes%links%answer") that end an odd number of bars: a figure
    // with two of them can only be drawn from one of the two.
    static std::vector<std::string> oddDots(std::string_view levelText);
    // The index of the first level of the loaded level file that needs a chosen start, or -1.
    static std::int32_t firstLevelWithChosenStart(sw::Runtime& runtime);

  private:
    Lesson chooseLesson();
    void begin(Lesson lesson);
    void end(bool learnt);
    void showPieces(bool shown);
    void animateFinger(double t);
    void animateGlows(double t);
    void showTrail(std::size_t full, float partAlong, float alpha);
    bool boardReady() const;
    sw::GameObject* dotObject(const std::string& index) const;

    Lesson lesson_ = Lesson::None;
    bool decided_ = false;
    double elapsed_ = 0;
    std::vector<std::string> path_;   // the dots the finger visits, or the two glowing dots
    sw::Weak<sw::GameObject> board_;  // the first dot of this attempt's board
    bool instructionWasActive_ = false;
};
