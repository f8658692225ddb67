#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/object.h"

namespace sw {

enum class Shape {
    Rect,
    RoundedRect,       // corners of `cornerRadius`
    Circle,            // an ellipse filling the rectangle
    Bar,               // a rectangle with round caps at both short ends
    VerticalGradient,  // a rectangle from `color` at the bottom to `color2` at the top
    Sprite,            // the image file `sprite` from the assets folder
    Star,              // a five-pointed star, point up, its tips on the circle of the shorter side
};

// How far in a star's five inner corners lie, as a share of its tips' radius.
inline constexpr float kStarInnerRatio = 0.45f;

// A visible rectangle of the object's size: a shape or a sprite, tinted by its colour and turned
// with its object. It also catches taps unless it is marked as a decoration.
class Image : public ComponentOf<Image> {
  public:
    Color color{1, 1, 1, 1};
    Color color2{1, 1, 1, 1};
    Shape shape = Shape::Rect;
    float cornerRadius = 0;
    std::string sprite;
    bool raycastTarget = true;
    // Extra margin around the rectangle that still counts as a hit: small dots for big fingers.
    float hitPadding = 0;
    // Outline drawn inside the shape's edge; 0 for none.
    float outlineWidth = 0;
    Color outlineColor{1, 1, 1, 1};
    // A Bar drawn broken: dashes of about this length along its width with gaps of `dashGap`
    // between, a dash at each end; 0 for a solid bar.
    float dashLength = 0;
    float dashGap = 0;
    // A dim behind a card or sheet (or a full-screen backdrop): besides its own rectangle it
    // covers the window's margins around the canvas with its colour (a vertical gradient with
    // its two), so the whole window is dimmed alike.
    bool dimsWindow = false;
};

enum class TextAlign { Left, Center, Right };

class Text : public ComponentOf<Text> {
  public:
    std::string text;
    float fontSize = 36;
    Color color{1, 1, 1, 1};
    TextAlign align = TextAlign::Center;
    enum class Weight { Regular, SemiBold, Bold } weight = Weight::Regular;
};

// Press listeners get the button's own object, so a cloned button calls into its own copy.
using ControlListener = std::function<void(GameObject&)>;

class Button : public ComponentOf<Button> {
  public:
    bool interactable = true;
    std::vector<ControlListener> onClick;
    void addListener(ControlListener listener) { onClick.push_back(std::move(listener)); }
    void press();  // what a tap does: the listeners run if the button is interactable
    // Shown while disabled: the object's images are dimmed to this alpha factor.
    float disabledAlpha = 0.4f;
    // A drag that starts on a button with this set presses it as it leaves, then each such button
    // it enters, as taps would (the dots of a board drawn in one stroke).
    bool pressOnSlide = false;
};

class Toggle : public ComponentOf<Toggle> {
  public:
    bool interactable = true;
    std::vector<ControlListener> onValueChanged;
    void addListener(ControlListener listener) { onValueChanged.push_back(std::move(listener)); }
    bool isOn() const { return isOn_; }
    // Setting a different value reports the change to the listeners; the same value does not.
    void setIsOn(bool value);
    void setIsOnWithoutNotify(bool value);
    void press();  // a tap flips it
    // The child shown while the toggle is on (its tick).
    std::string graphicName = "Checkmark";
    void onEnable() override { showGraphic(); }

  private:
    void showGraphic();
    bool isOn_ = false;
};

// The root of a screen: a rectangle 720 units wide that the platform fits to the window. Screens
// are laid out for a height of 1280 (9:16); on a taller screen (up to 9:21, 1680) the canvas grows
// with it, so a phone shows no band above or below the game. A root canvas takes the runtime's
// canvas height (Runtime::canvasHeight) and keeps its foot at y = 0; what hangs under it keeps
// its place relative to the canvas's middle unless an Anchor ties it to an edge.
class Canvas : public ComponentOf<Canvas> {
  public:
    static constexpr float referenceWidth = 720;
    static constexpr float referenceHeight = 1280;
    static constexpr float tallestHeight = 1680;
    // The canvas height for an output of this shape: 720 wide, as tall as the output's aspect
    // asks, from 1280 to 1680. A wider output keeps 1280 (margins beside the canvas), a taller
    // one 1680 (margins above and below).
    static float heightFor(float outputWidth, float outputHeight);
    void onEnable() override;
    // The canvas height this object's rectangle was last laid out for.
    float laidOutFor = referenceHeight;
};

// Keeps an object laid out for the 1280-unit canvas in place on a taller one: at the same
// distance from the top or the foot of the screen, or (Fill) grown by the extra height about its
// middle, as a dim or a board area does. The object's parents must be centred on the canvas's
// middle (as a screen's panels are), or anchored themselves.
class Anchor : public ComponentOf<Anchor> {
  public:
    enum class Edge { Top, Bottom, Fill };
    Anchor() = default;
    explicit Anchor(Edge edge) : edge(edge) {}
    Edge edge = Edge::Top;
    void onEnable() override;
    float laidOutFor = Canvas::referenceHeight;
};

// Lays an object out for a canvas `height` tall: a root canvas takes the whole height (its middle
// at height / 2); an anchor moves or grows its object from the height it was laid out for before,
// so an object already laid out for that height stays as it is.
void layOutForCanvasHeight(GameObject& object, float height);

// Receives horizontal and vertical drags that start on its object (or a child without a control).
class SwipeArea : public ComponentOf<SwipeArea> {
  public:
    std::function<void(GameObject&, float dx, float dy)> onSwipe;
    float minimumDistance = 60;
};

// Named triggers start named animations; each animation is a function of the animated object
// (usually a few tweens).
class Animator : public ComponentOf<Animator> {
  public:
    std::map<std::string, std::function<void(GameObject&)>> animations;
    void setTrigger(const std::string& trigger);
    const std::vector<std::string>& firedTriggers() const { return fired_; }

  private:
    std::vector<std::string> fired_;
};

class Runtime;

// Marks what a note or banner must never cover besides the controls: a screen's title, its clock.
class KeepClear : public ComponentOf<KeepClear> {};

// Where a note `height` tall and `width` wide (centred across the screen) goes: the centre height
// (canvas units from the foot) of the band nearest an edge of the screen that covers no control
// and nothing marked KeepClear, leaving out the objects under `except`. Where no band is free, the
// one that covers the least: a dot of the board rather than a button, a title or a clock.
// Between two bands as near their edges, the foot wins when `preferFoot` is set, else the top.
float clearBandCentre(const Runtime& runtime, const GameObject& except, float width, float height,
                      bool preferFoot);

}  // namespace sw
