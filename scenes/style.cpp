/*
 * Makes the interface pieces the scenes are put together from: plain objects, labels, buttons,
 * shapes, and the icons and stroke figure composed of them. Each builder creates its object
 * through makeObject, directly or by way of another builder, and then adds components; only
 * makeCanvas creates a root. Positions are relative to the parent's centre with y upward, so a
 * builder's parts move with the object it returns. Later siblings are drawn over earlier ones,
 * which makes the order of calls part of the look. The results belong to the scene tree, and
 * callers only adjust them.
 */
#include "scenes/style.h"

#include <cmath>

#include "engine/runtime.h"
#include "scenes/emblem_figure.h"

namespace style {

sw::GameObject& makeObject(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                           sw::Vec2 position, sw::Vec2 size) {
    sw::GameObject& object = runtime.createObject(name, &parent);
    object.setLocalPosition({position.x, position.y, 0});
    object.setSize(size);
    return object;
}

sw::GameObject& makeCanvas(sw::Runtime& runtime) {
    // Other code finds this root by the name "Canvas", as DrawnOnTop does in
    // scenes/online_objects.cpp. Placing it at half the reference size makes {0, 0} the middle of
    // the screen for its children.
    sw::GameObject& canvas = runtime.createObject("Canvas");
    canvas.addComponent<sw::Canvas>();
    canvas.setLocalPosition({sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
    canvas.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    // Made first, so that whatever a scene adds later lies over it.
    sw::Image& background = makeShape(runtime, "Background", canvas, {0, 0},
                                      {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight},
                                      sw::Shape::VerticalGradient, kBackgroundBottom);
    background.color2 = kBackgroundTop;
    background.gameObject().addComponent<sw::Anchor>(sw::Anchor::Edge::Fill);
    // The margins around the canvas take the gradient's two end colours, so the background seems
    // to run on past the canvas.
    runtime.marginColor = kBackgroundBottom;
    runtime.marginColorTop = kBackgroundTop;
    return canvas;
}

sw::Text& makeLabel(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                    sw::Vec2 position, sw::Vec2 size, const std::string& text, float fontSize,
                    sw::Text::Weight weight, sw::Color color) {
    sw::GameObject& object = makeObject(runtime, name, parent, position, size);
    sw::Text& label = object.addComponent<sw::Text>();
    label.text = text;
    label.fontSize = fontSize;
    label.weight = weight;
    label.color = color;
    return label;
}

sw::Button& makeButton(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                       sw::Vec2 position, sw::Vec2 size, const std::string& label, sw::Color fill,
                       float fontSize) {
    sw::GameObject& object = makeObject(runtime, name, parent, position, size);
    // The Image is added directly and not through makeShape, which would switch raycastTarget off
    // and leave the button without taps.
    sw::Image& image = object.addComponent<sw::Image>();
    image.shape = sw::Shape::RoundedRect;
    // Fully round ends: a button 72 high gets a radius of 36, and a square one becomes a circle.
    image.cornerRadius = size.y / 2;
    image.color = fill;
    sw::Button& button = object.addComponent<sw::Button>();
    // An empty label adds no child at all, for buttons that carry an icon instead. Otherwise the
    // text box is as large as the button.
    if (!label.empty()) {
        makeLabel(runtime, "Text", object, {0, 0}, size, label, fontSize,
                  sw::Text::Weight::SemiBold);
    }
    return button;
}

sw::Image& makeShape(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                     sw::Vec2 position, sw::Vec2 size, sw::Shape shape, sw::Color color) {
    sw::GameObject& object = makeObject(runtime, name, parent, position, size);
    sw::Image& image = object.addComponent<sw::Image>();
    image.shape = shape;
    image.color = color;
    // Shapes are decoration unless the caller says otherwise, so they do not block the controls
    // beneath them. A backdrop or a tappable row has to switch this on again.
    image.raycastTarget = false;
    return image;
}

// The mask covers only the siblings made before it, so call this after the rest of the canvas is
// built. DrawnOnTop looks it up as the canvas's direct child "mask", so keep both the name and the
// parent.
sw::Image& makeFadeMask(sw::Runtime& runtime, sw::GameObject& canvas) {
    sw::Image& mask = makeShape(runtime, "mask", canvas, {0, 0},
                                {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight},
                                sw::Shape::Rect, {0, 0, 0, 1});
    mask.gameObject().addComponent<sw::Anchor>(sw::Anchor::Edge::Fill);
    // A screen is built covered: a frame drawn between its build and its start (where its
    // controller fills its labels and builds its board, and the fade from black begins) shows
    // black, never a screen half made.
    return mask;
}

sw::Image& makeBarBetween(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                          sw::Vec2 from, sw::Vec2 to, float thickness, sw::Color color) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::hypot(dx, dy);
    // The bar is centred between the points and longer than their distance by one thickness, so it
    // reaches half a thickness past each end and bars sharing a point overlap there. From {0, 0}
    // to {30, 40} with thickness 10, it is 60 long, centred at {15, 20} and turned about 53
    // degrees. Equal points give a square of one thickness, unturned.
    sw::Image& bar = makeShape(runtime, name, parent, {(from.x + to.x) / 2, (from.y + to.y) / 2},
                               {length + thickness, thickness}, sw::Shape::Bar, color);
    bar.gameObject().setLocalRotation(std::atan2(dy, dx) * 180.0f / 3.14159265f);
    return bar;
}

sw::GameObject& makeStarIcon(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                             sw::Vec2 position, float size, sw::Color color) {
    return makeShape(runtime, name, parent, position, {size, size}, sw::Shape::Star, color)
        .gameObject();
}

sw::GameObject& makeLockIcon(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                             sw::Vec2 position, float size, sw::Color color, sw::Color keyhole) {
    // The body is the object returned, with the shackle and keyhole as its children, so moving or
    // hiding it takes the whole lock. The arch rises above the body, so the icon is taller than
    // size and not centred on position.
    sw::Image& body = makeShape(runtime, name, parent, position, {size, size * 0.78f},
                                sw::Shape::RoundedRect, color);
    body.cornerRadius = size * 0.18f;
    sw::GameObject& lock = body.gameObject();
    // The ring's lower half lies on the body in the same colour, so only the arch shows.
    sw::Image& ring = makeShape(runtime, "shackle", lock, {0, size * 0.42f},
                                {size * 0.66f, size * 0.74f}, sw::Shape::Circle, {0, 0, 0, 0});
    ring.outlineWidth = size * 0.14f;
    ring.outlineColor = color;
    makeShape(runtime, "keyhole", lock, {0, -size * 0.02f}, {size * 0.2f, size * 0.2f},
              sw::Shape::Circle, keyhole);
    return lock;
}

sw::GameObject& makeChevron(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                            sw::Vec2 position, float size, bool pointsLeft, sw::Color color) {
    sw::GameObject& chevron = makeObject(runtime, name, parent, position, {size, size});
    // Flips every x: the tip lies on the side pointed to and the two open ends on the other. For
    // size 26 pointing left, the tip is at {-5.2, 0} and the ends are at {5.2, 9.88} and {5.2,
    // -9.88}.
    const float side = pointsLeft ? 1.0f : -1.0f;
    const sw::Vec2 tip{-side * size * 0.2f, 0};
    const float thickness = size * 0.16f;
    // Both bars start at the tip, where the extra half thickness from makeBarBetween closes the
    // corner.
    makeBarBetween(runtime, "upper", chevron, tip, {side * size * 0.2f, size * 0.38f}, thickness,
                   color);
    makeBarBetween(runtime, "lower", chevron, tip, {side * size * 0.2f, -size * 0.38f}, thickness,
                   color);
    return chevron;
}

StrokeFigure makeStrokeFigure(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                              sw::Vec2 position, float unit, sw::Color barColor,
                              sw::Color dotColor) {
    // The square's centre sits on the figure's position.
    StrokeFigure figure;
    // The path lists indices into emblem::kDots in drawing order. It is copied into the result so
    // that a caller can hand it on, as the logo scene does to StrokeReveal.
    figure.path.assign(emblem::kStroke.begin(), emblem::kStroke.end());
    figure.root = &makeObject(runtime, name, parent, position,
                              {unit * emblem::kBox.x, unit * emblem::kBox.y});
    // Scales a dot from emblem units to canvas units. The index is not checked here, so each entry
    // of the path must be a valid index into kDots.
    const auto at = [&](int index) {
        const sw::Vec2 dot = emblem::kDots[static_cast<std::size_t>(index)];
        return sw::Vec2{dot.x * unit, dot.y * unit};
    };
    // One bar for each pair of neighbours in the path, so n entries give n - 1 bars. Comparing k +
    // 1 with the size keeps an empty path from wrapping the unsigned count.
    for (std::size_t k = 0; k + 1 < figure.path.size(); ++k) {
        makeBarBetween(runtime, "figureBar" + std::to_string(k), *figure.root, at(figure.path[k]),
                       at(figure.path[k + 1]), unit * emblem::kBarWidth, barColor);
    }
    const float dotSize = unit * (2 * emblem::kDotRadius);
    // Dots come after the bars so that they cover the joints. Their number in the name is the
    // dot's index, while a bar's number is its place in the path.
    for (int i = 0; i < static_cast<int>(emblem::kDots.size()); ++i) {
        sw::Image& dot = makeShape(runtime, "figureDot" + std::to_string(i), *figure.root, at(i),
                                   {dotSize, dotSize}, sw::Shape::Circle, dotColor);
        dot.outlineWidth = unit * emblem::kDotOutline;
        // The background's colour makes the outline look like a gap between a dot and the bars
        // that meet under it.
        dot.outlineColor = kBackgroundBottom;
    }
    return figure;
}

}  // namespace style
