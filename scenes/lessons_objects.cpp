/*
 * Builds the pieces a board lesson shows and hands their pointers to the BoardLessons component on
 * the "Lessons" layer. Glows, trail and finger sit on that layer, while the caption sits directly
 * on the canvas, so its Skip button reaches the component by object name. The canvas must already
 * hold "lb_ins" when this runs, since the caption copies its position and the component keeps a
 * pointer to it.
 */
#include "scenes/lessons_objects.h"

#include <cmath>

#include "engine/runtime.h"
#include "puzzle/board_lessons.h"
#include "scenes/style.h"

namespace {

constexpr sw::Color kFingerFill{0.98f, 0.95f, 0.90f, 1};
constexpr sw::Color kFingerEdge{0.07f, 0.09f, 0.20f, 1};
constexpr sw::Color kCaptionFill{0.12f, 0.15f, 0.30f, 0.96f};

// A hand seen from above, its fingertip on the object's origin and the fist down to the right,
// with a ring that opens around the tip while it presses.
sw::GameObject& makeFinger(sw::Runtime& runtime, sw::GameObject& parent) {
    sw::GameObject& finger = style::makeObject(runtime, "lessonFinger", parent, {0, 0}, {1, 1});
    // The fill is fully transparent, so only the white outline is seen.
    sw::Image& ring = style::makeShape(runtime, "touch", finger, {0, 0}, {92, 92},
                                       sw::Shape::Circle, {1, 1, 1, 0});
    ring.outlineWidth = 5;
    ring.outlineColor = {1, 1, 1, 1};
    const float degrees = -62.0f;
    const float angle = degrees * 3.14159265f / 180.0f;
    // Unit vectors of the hand: along runs from the tip to the fist, about (0.47, -0.88), and
    // across is along turned a quarter counterclockwise, about (0.88, 0.47). Each part below is
    // placed as a distance on these two, so changing degrees turns the whole hand.
    const sw::Vec2 along{std::cos(angle), std::sin(angle)};
    const sw::Vec2 across{-along.y, along.x};
    // The centre lies 150 along and 8 back across, at about (63, -136). With a length of 120 the
    // fist covers 90 to 210 along, so the finger, which ends at 118, runs 28 into it.
    sw::Image& fist = style::makeShape(runtime, "fist", finger,
                                       {along.x * 150 - across.x * 8, along.y * 150 - across.y * 8},
                                       {120, 104}, sw::Shape::RoundedRect, kFingerFill);
    fist.cornerRadius = 42;
    fist.outlineWidth = 4;
    fist.outlineColor = kFingerEdge;
    fist.gameObject().setLocalRotation(degrees);
    // The thumb along the fist's side, and the pointing finger over both, in two layers so
    // its outline runs round the tip and down its sides.
    const sw::Vec2 thumbFrom{along.x * 118 + across.x * 44, along.y * 118 + across.y * 44};
    // The fist's side is at -8 + 52 = 44 across, so the thumb starts centred on that edge and
    // drifts outwards to 50.
    const sw::Vec2 thumbTo{along.x * 160 + across.x * 50, along.y * 160 + across.y * 50};
    // The dark bar must come before the light one. Widths 44 and 36 leave a rim of 4 on each side,
    // equal to the fist's outline; the finger's 46 and 38 do the same.
    style::makeBarBetween(runtime, "thumbEdge", finger, thumbFrom, thumbTo, 44, kFingerEdge);
    style::makeBarBetween(runtime, "thumb", finger, thumbFrom, thumbTo, 36, kFingerFill);
    style::makeBarBetween(runtime, "edge", finger, {0, 0}, {along.x * 118, along.y * 118}, 46,
                          kFingerEdge);
    style::makeBarBetween(runtime, "finger", finger, {0, 0}, {along.x * 118, along.y * 118}, 38,
                          kFingerFill);
    finger.setActive(false);
    return finger;
}

// A fixed set of 12 bars. The parent stays active and each bar is hidden by itself, so showing a
// trail means switching on the bars it needs.
sw::GameObject& makeTrail(sw::Runtime& runtime, sw::GameObject& parent) {
    sw::GameObject& trail = style::makeObject(runtime, "lessonTrail", parent, {0, 0}, {1, 1});
    for (int i = 0; i < 12; ++i) {
        style::makeShape(runtime, "bar", trail, {0, 0}, {12, 12}, sw::Shape::Bar, style::kAccent)
            .gameObject()
            .setActive(false);
    }
    return trail;
}

sw::GameObject& makeGlow(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent) {
    sw::Image& glow =
        style::makeShape(runtime, name, parent, {0, 0}, {98, 98}, sw::Shape::Circle, {0, 0, 0, 0});
    glow.outlineWidth = 7;
    glow.outlineColor = style::kStar;
    glow.gameObject().setActive(false);
    return glow.gameObject();
}

}  // namespace

void placeBoardLessons(sw::Runtime& runtime, sw::GameObject& canvas) {
    sw::GameObject& layer = style::makeObject(runtime, "Lessons", canvas, {0, 0}, {1, 1});
    BoardLessons& lessons = layer.addComponent<BoardLessons>();
    lessons.glowA = &makeGlow(runtime, "lessonGlow1", layer);
    lessons.glowB = &makeGlow(runtime, "lessonGlow2", layer);
    lessons.trail = &makeTrail(runtime, layer);
    // Made after the glows and the trail so that the hand lies over them.
    lessons.finger = &makeFinger(runtime, layer);

    // The caption stands where the first level's instruction does, on the message line under the
    // title row, and keeps to the top of a tall screen as it does.
    sw::GameObject* instruction = canvas.child("lb_ins");
    // Read once, so later moves of the instruction are not followed here. Without one the caption
    // goes to y 500 and lessons.instruction is set to null.
    const sw::Vec3 line =
        instruction != nullptr ? instruction->localPosition() : sw::Vec3{0, 500, 0};
    sw::Image& pill = style::makeShape(runtime, "lessonCaption", canvas, {line.x, line.y},
                                       {680, 58}, sw::Shape::RoundedRect, kCaptionFill);
    // Half the height of 58, which makes the ends full half circles.
    pill.cornerRadius = 29;
    pill.outlineWidth = 2;
    pill.outlineColor = {style::kStar.r, style::kStar.g, style::kStar.b, 0.8f};
    sw::GameObject& caption = pill.gameObject();
    caption.addComponent<sw::Anchor>(sw::Anchor::Edge::Top);
    // Shifted left to leave room for Skip: the text spans x -328 to 212 and the button 226 to 330,
    // inside a pill that reaches 340 each way.
    style::makeLabel(runtime, "Text", caption, {-58, 0}, {540, 58}, "", 30,
                     sw::Text::Weight::SemiBold);
    style::makeButton(runtime, "btnSkipLesson", caption, {278, 0}, {104, 46}, "Skip",
                      style::kButton, 28)
        .addListener([](sw::GameObject& self) {
            // A search through the parents would miss BoardLessons, because the caption is not
            // under its layer. The name must match the one given to the layer above; if the object
            // or component is not found, the tap does nothing.
            sw::GameObject* lessonsObject = self.runtime().find("Lessons");
            if (BoardLessons* owner = lessonsObject != nullptr
                                          ? lessonsObject->getComponent<BoardLessons>()
                                          : nullptr) {
                owner->skip();
            }
        });
    caption.addComponent<sw::KeepClear>();
    caption.setActive(false);
    lessons.caption = &caption;
    lessons.instruction = instruction;
}
