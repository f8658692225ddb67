#include "engine/render.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

// A broken bar: short bars along the bar's own axis, spread so that both ends are dashes.
void drawDashes(const ImageDraw& bar, float dash, float gap, Renderer& renderer) {
    const float length = std::abs(bar.size.x);
    gap = std::max(gap, 0.0f);
    const int count = std::max(1, static_cast<int>((length + gap) / (dash + gap)));
    const float piece = (length - gap * static_cast<float>(count - 1)) / static_cast<float>(count);
    if (count == 1 || piece <= 0) {
        renderer.drawImage(bar);
        return;
    }
    const float turn = bar.rotation * 3.14159265358979f / 180.0f;
    const Vec2 along{std::cos(turn), std::sin(turn)};
    ImageDraw part = bar;
    part.size = {piece, bar.size.y};
    for (int i = 0; i < count; ++i) {
        const float offset = -length * 0.5f + piece * 0.5f + static_cast<float>(i) * (piece + gap);
        part.centre = {bar.centre.x + along.x * offset, bar.centre.y + along.y * offset};
        renderer.drawImage(part);
    }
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
            if (image->shape == Shape::Bar && image->dashLength > 0) {
                drawDashes(draw, image->dashLength * scale.x, image->dashGap * scale.x, renderer);
            } else {
                renderer.drawImage(draw);
            }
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

// FNV-1a over the bytes of every draw call: a renderer that draws nothing and remembers a hash.
class SignatureRenderer final : public Renderer {
  public:
    std::uint64_t signature() const { return hash_; }

    void beginFrame(Color margin) override { beginFrameWithMargins({margin, margin}); }
    void beginFrameWithMargins(const WindowMargins& margins) override {
        hash_ = kOffset;
        add(margins.bottom);
        add(margins.top);
    }
    void drawImage(const ImageDraw& image) override {
        add('i');
        add(image.centre);
        add(image.size);
        add(image.rotation);
        add(static_cast<int>(image.shape));
        add(image.color);
        add(image.color2);
        add(image.cornerRadius);
        add(image.outlineWidth);
        add(image.outlineColor);
        if (image.sprite != nullptr) {
            addText(*image.sprite);
        }
    }
    void drawText(const TextDraw& text) override {
        add('t');
        add(text.centre);
        add(text.size);
        add(text.rotation);
        add(text.fontSize);
        add(static_cast<int>(text.weight));
        add(static_cast<int>(text.align));
        add(text.color);
        if (text.text != nullptr) {
            addText(*text.text);
        }
    }
    void endFrame() override {}
    std::string screenshot(const std::string& /*path*/) override { return "nothing is drawn"; }

  private:
    static constexpr std::uint64_t kOffset = 14695981039346656037ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;

    void addBytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ bytes[i]) * kPrime;
        }
    }
    // Field by field: structs may hold padding bytes of no fixed value.
    void add(float value) { addBytes(&value, sizeof value); }
    void add(int value) { addBytes(&value, sizeof value); }
    void add(char value) { addBytes(&value, sizeof value); }
    void add(Vec2 value) {
        add(value.x);
        add(value.y);
    }
    void add(const Color& value) {
        add(value.r);
        add(value.g);
        add(value.b);
        add(value.a);
    }
    void addText(const std::string& text) {
        add(static_cast<int>(text.size()));
        addBytes(text.data(), text.size());
    }

    std::uint64_t hash_ = kOffset;
};

}  // namespace

std::uint64_t sceneSignature(Runtime& runtime) {
    SignatureRenderer signature;
    drawScene(runtime, signature);
    return signature.signature();
}

WindowMargins windowMargins(Runtime& runtime) {
    WindowMargins margins{runtime.marginColor, runtime.marginColorTop};
    runtime.visitActive([&margins](GameObject& object) {
        const Image* image = object.getComponent<Image>();
        if (image == nullptr || !image->enabled() || !image->dimsWindow) {
            return;
        }
        // A gradient (a full-screen backdrop) goes on into the margins with its own two colours.
        const bool gradient = image->shape == Shape::VerticalGradient;
        const std::pair<Color*, const Color*> layers[] = {
            {&margins.bottom, &image->color},
            {&margins.top, gradient ? &image->color2 : &image->color}};
        for (const auto& [margin, over] : layers) {
            const float a = std::clamp(over->a, 0.0f, 1.0f);
            *margin = {over->r * a + margin->r * (1 - a), over->g * a + margin->g * (1 - a),
                       over->b * a + margin->b * (1 - a), margin->a};
        }
    });
    return margins;
}

void drawScene(Runtime& runtime, Renderer& renderer) {
    renderer.beginFrameWithMargins(windowMargins(runtime));
    for (std::size_t i = 0; i < runtime.roots().size(); ++i) {
        GameObject& root = *runtime.roots()[i];
        drawObject(root, renderer, dimming(root));
    }
    renderer.endFrame();
}

}  // namespace sw
