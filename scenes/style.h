#pragma once

#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/types.h"
#include "engine/ui.h"

namespace sw {
class Runtime;
}

// The look shared by every screen: a calm night-blue gradient, white ink, one accent colour, and
// the small builders that put labels, buttons and panels together the same way everywhere.
namespace style {

inline constexpr sw::Color kBackgroundBottom{0.07f, 0.09f, 0.20f, 1};
inline constexpr sw::Color kBackgroundTop{0.20f, 0.27f, 0.48f, 1};
inline constexpr sw::Color kInk{1, 1, 1, 1};
inline constexpr sw::Color kInkSoft{1, 1, 1, 0.65f};
inline constexpr sw::Color kAccent{0.15f, 0.82f, 0.67f, 1};  // the colour of a walked dot
inline constexpr sw::Color kPanel{0.12f, 0.15f, 0.30f, 1};
inline constexpr sw::Color kButton{1, 1, 1, 0.14f};
inline constexpr sw::Color kButtonStrong{0.15f, 0.82f, 0.67f, 1};
inline constexpr sw::Color kStar{1.0f, 0.82f, 0.30f, 1};
inline constexpr sw::Color kStarEmpty{1, 1, 1, 0.18f};

// The root of a screen: "Canvas", 720 x 1280, centred on the canvas, with the background gradient
// as its first child ("Background").
sw::GameObject& makeCanvas(sw::Runtime& runtime);

// A plain object under a parent at a local position.
sw::GameObject& makeObject(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                           sw::Vec2 position, sw::Vec2 size);

sw::Text& makeLabel(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                    sw::Vec2 position, sw::Vec2 size, const std::string& text, float fontSize,
                    sw::Text::Weight weight = sw::Text::Weight::Regular, sw::Color color = kInk);

// A rounded button with a label child "Text"; the caller adds the press listener.
sw::Button& makeButton(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                       sw::Vec2 position, sw::Vec2 size, const std::string& label,
                       sw::Color fill = kButton, float fontSize = 34);

// A decoration image that does not catch taps.
sw::Image& makeShape(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                     sw::Vec2 position, sw::Vec2 size, sw::Shape shape, sw::Color color);

// The full-screen black fade overlay, last child of the canvas, shown opaque until the screen's
// start begins the fade from black, so no frame shows the screen before it is complete. It does
// not catch taps: a press during a fade still reaches its control, whose fade request is then
// dropped.
sw::Image& makeFadeMask(sw::Runtime& runtime, sw::GameObject& canvas);

// A bar with round caps from one local point to another, as the board draws its links.
sw::Image& makeBarBetween(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                          sw::Vec2 from, sw::Vec2 to, float thickness, sw::Color color);

// A crisp five-pointed star `size` across, point up: the object's own image. Decoration only.
sw::GameObject& makeStarIcon(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                             sw::Vec2 position, float size, sw::Color color);

// A padlock about `size` wide: the body is the object's own image, with a shackle ring and a
// keyhole as children. Decoration only.
sw::GameObject& makeLockIcon(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                             sw::Vec2 position, float size, sw::Color color, sw::Color keyhole);

// An arrow head ("<" or ">") of two bars, about `size` tall, under a plain object.
sw::GameObject& makeChevron(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                            sw::Vec2 position, float size, bool pointsLeft, sw::Color color);

// The game's emblem: a house drawn in one stroke (a square, both diagonals and a roof), as dots
// "figureDot<i>" and bars "figureBar<k>" under one object, `unit` being the square's side. Bar k
// joins the dots path[k] and path[k + 1], so the bars stand in stroke order.
struct StrokeFigure {
    sw::GameObject* root = nullptr;
    std::vector<int> path;
};
StrokeFigure makeStrokeFigure(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                              sw::Vec2 position, float unit, sw::Color barColor,
                              sw::Color dotColor);

}  // namespace style
