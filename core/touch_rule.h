#pragma once

#include <optional>
#include <span>
#include <vector>

// Which dot of a board a finger means. A tap or press goes to the nearest dot it reaches; during
// a drag the stroke moves on only when the finger comes close to a dot, or heads straight for a
// dot joined to the head, so a finger sliding along a bar past another dot does not walk that
// dot's bars. Plain geometry in canvas units (the 720-wide canvas, y up), with no engine, so the
// game's input and the level tool's layout check use the same rule.
namespace TouchRule {

struct Point {
    float x = 0;
    float y = 0;
};

// A bar between two dots, as indices into the board's dots.
struct Link {
    int a = 0;
    int b = 0;
};

struct Board {
    std::span<const Point> dots;  // the dots' centres
    std::span<const Link> links;
};

// A tap or press reaches a dot this far from its centre: a circle 96 units wide, 52 CSS px on a
// 390-px phone, more than the 44 px a fingertip needs.
inline constexpr float kTouchRadius = 48;
// The 44 CSS px a fingertip needs, in canvas units on a 390-px phone (81.2).
inline constexpr float kFingerWidth = 44.0f * 720.0f / 390.0f;
// A drag enters a dot when the finger comes this close to its centre (the dot's own radius).
inline constexpr float kEnterRadius = 30;
// Inside a dot's touch area a drag also enters it when the finger moves toward its centre within
// this angle, if the dot is joined to the head: the stroke turns the corner the finger turns.
inline constexpr float kHeadingDegrees = 30;
// A move shorter than this says nothing of the finger's direction.
inline constexpr float kMinHeadingStep = 2;

// The dot a tap or press at the point goes to: the nearest centre among the dots whose touch
// area holds the point; none when it holds none.
std::optional<int> tapTarget(const Board& board, Point at);

// How wide the part of the board that taps give to this dot is, at its narrowest through its
// centre: the touch circle, less what lies nearer another dot. Dots farther than two touch radii
// apart keep the whole circle; two neighbours 80 apart on either side leave 80.
float tapAreaWidth(const Board& board, int dot);

// Where a drag moves on to.
struct Entry {
    int dot = 0;
    Point at;  // where on the move the dot was entered
};

// The first dot a drag enters as the finger moves from `from` to `to`, with the stroke's head
// at `head` (none before the first dot) and `last` the dot the drag entered last, which is not
// entered again until another one is. Along the move, a dot is entered where the finger first
// comes within kEnterRadius of it (from farther out); failing that, at `to`, the nearest dot
// joined to the head that the finger heads for inside its touch area.
std::optional<Entry> dragTarget(const Board& board, std::optional<int> head,
                                std::optional<int> last, Point from, Point to);

// The dots that a straight drag from one dot's centre to another's enters in order, moving at
// most `step` units at a time, when each dot entered that is joined to the head becomes the head.
// A drag along a bar should enter exactly its far end.
std::vector<int> straightDrag(const Board& board, int fromDot, int toDot, float step);

// The bars that a straight drag along them, either way, in moves of at most `step` units, does
// not walk alone: each as {the dot the drag started from, the dot it was meant for}. Empty for a
// board whose every bar a finger can draw (what the level tool's layout check asks).
std::vector<Link> barsNotWalkedAlone(const Board& board, float step);

}  // namespace TouchRule
