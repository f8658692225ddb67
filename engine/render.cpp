#include "engine/render.h"

#include "engine/runtime.h"

namespace sw {

namespace {

// A control that cannot be pressed is drawn dimmed, with everything on it.
float dimming(const GameObject& object) {
    for (const GameObject* up = &object; up != nullptr; up = up->parent()) {
        if (const Button* button = up->getComponent<Button>()) {
            return button->interactable ? 1.0f : button->disabledAlpha;
        }
    }
    return 1.0f;
}

void drawObject(GameObject& object, Renderer& renderer, float inheritedDim) {
    if (!object.activeSelf()) {
        return;
    }
    float dim = inheritedDim;
    if (const Button* button = object.getComponent<Button>()) {
        dim = button->interactable ? 1.0f : button->disabledAlpha;
    }
    const Image* image = object.getComponent<Image>();
    const Text* text = object.getComponent<Text>();
    if ((image && image->enabled()) || (text && text->enabled())) {
        const Vec3 position = object.position();
        const Vec2 scale = object.worldScale();
        const Vec2 size{object.size().x * scale.x, object.size().y * scale.y};
        const float rotation = object.worldRotation();
        if (image && image->enabled()) {
            ImageDraw draw;
            draw.centre = {position.x, position.y};
            draw.size = size;
            draw.rotation = rotation;
            draw.shape = image->shape;
            draw.color = image->color;
            draw.color.a *= dim;
            draw.color2 = image->color2;
            draw.color2.a *= dim;
            draw.cornerRadius = image->cornerRadius * scale.x;
            draw.outlineWidth = image->outlineWidth * scale.x;
            draw.outlineColor = image->outlineColor;
            draw.outlineColor.a *= dim;
            draw.sprite = &image->sprite;
            renderer.drawImage(draw);
        }
        if (text && text->enabled() && !text->text.empty()) {
            TextDraw draw;
            draw.centre = {position.x, position.y};
            draw.size = size;
            draw.rotation = rotation;
            draw.text = &text->text;
            draw.fontSize = text->fontSize * scale.y;
            draw.weight = text->weight;
            draw.align = text->align;
            draw.color = text->color;
            draw.color.a *= dim;
            renderer.drawText(draw);
        }
    }
    for (std::size_t i = 0; i < object.children().size(); ++i) {
        drawObject(*object.children()[i], renderer, dim);
    }
}

}  // namespace

void drawScene(Runtime& runtime, Renderer& renderer) {
    renderer.beginFrame(runtime.marginColor);
    for (std::size_t i = 0; i < runtime.roots().size(); ++i) {
        GameObject& root = *runtime.roots()[i];
        drawObject(root, renderer, dimming(root));
    }
    renderer.endFrame();
}

}  // namespace sw
