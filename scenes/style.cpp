#include "scenes/style.h"

#include "engine/runtime.h"

namespace style {

sw::GameObject& makeObject(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                           sw::Vec2 position, sw::Vec2 size) {
    sw::GameObject& object = runtime.createObject(name, &parent);
    object.setLocalPosition({position.x, position.y, 0});
    object.setSize(size);
    return object;
}

sw::GameObject& makeCanvas(sw::Runtime& runtime) {
    sw::GameObject& canvas = runtime.createObject("Canvas");
    canvas.addComponent<sw::Canvas>();
    canvas.setLocalPosition({sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
    canvas.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    sw::Image& background = makeShape(runtime, "Background", canvas, {0, 0},
                                      {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight},
                                      sw::Shape::VerticalGradient, kBackgroundBottom);
    background.color2 = kBackgroundTop;
    runtime.marginColor = kBackgroundBottom;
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
    sw::Image& image = object.addComponent<sw::Image>();
    image.shape = sw::Shape::RoundedRect;
    image.cornerRadius = size.y / 2;
    image.color = fill;
    sw::Button& button = object.addComponent<sw::Button>();
    if (!label.empty()) {
        makeLabel(runtime, "Text", object, {0, 0}, size, label, fontSize, sw::Text::Weight::SemiBold);
    }
    return button;
}

sw::Image& makeShape(sw::Runtime& runtime, const std::string& name, sw::GameObject& parent,
                     sw::Vec2 position, sw::Vec2 size, sw::Shape shape, sw::Color color) {
    sw::GameObject& object = makeObject(runtime, name, parent, position, size);
    sw::Image& image = object.addComponent<sw::Image>();
    image.shape = shape;
    image.color = color;
    image.raycastTarget = false;
    return image;
}

sw::Image& makeFadeMask(sw::Runtime& runtime, sw::GameObject& canvas) {
    sw::Image& mask = makeShape(runtime, "mask", canvas, {0, 0},
                                {sw::Canvas::referenceWidth, sw::Canvas::referenceHeight},
                                sw::Shape::Rect, {0, 0, 0, 1});
    mask.gameObject().setActive(false);
    return mask;
}

}  // namespace style
