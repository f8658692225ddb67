#pragma once

#include <cstdint>
#include <string>

#include "engine/types.h"
#include "engine/ui.h"

namespace sw {

class Runtime;

// One shape or sprite to draw, in canvas coordinates (720 x 1280, origin bottom-left, y up).
struct ImageDraw {
    Vec2 centre;
    Vec2 size;
    float rotation = 0;  // degrees, counter-clockwise
    Shape shape = Shape::Rect;
    Color color;
    Color color2;
    float cornerRadius = 0;
    float outlineWidth = 0;
    Color outlineColor;
    const std::string* sprite = nullptr;
};

struct TextDraw {
    Vec2 centre;
    Vec2 size;  // the label's box; text is aligned inside it
    float rotation = 0;
    const std::string* text = nullptr;
    float fontSize = 36;
    Text::Weight weight = Text::Weight::Regular;
    TextAlign align = TextAlign::Center;
    Color color;
};

// The window's margins around the canvas, as the canvas's background goes on into them: the
// colour at the canvas's foot (and below it) and at its head (and above it); beside the canvas a
// margin takes the blend of the two at that height.
struct WindowMargins {
    Color bottom;
    Color top;
};

// What the platform draws with. The scene is drawn in sibling order, so later calls cover earlier.
class Renderer {
  public:
    virtual ~Renderer() = default;
    virtual void beginFrame(Color margin) = 0;
    // A frame whose margins continue the background; a renderer that cannot blend them fills them
    // with the foot's colour.
    virtual void beginFrameWithMargins(const WindowMargins& margins) { beginFrame(margins.bottom); }
    virtual void drawImage(const ImageDraw& image) = 0;
    virtual void drawText(const TextDraw& text) = 0;
    virtual void endFrame() = 0;
    // Writes the last drawn frame as a PNG; answers an error text, empty on success.
    virtual std::string screenshot(const std::string& path) = 0;
};

// The colours of the window's margins: the runtime's margin colours under every shown image that
// dims the window (`Image::dimsWindow`), in draw order.
WindowMargins windowMargins(Runtime& runtime);

// Draws every active object of the runtime's scene, depth first in sibling order.
void drawScene(Runtime& runtime, Renderer& renderer);

// A hash of everything drawScene would hand a renderer (each shape, text and colour, in order,
// and the margin colour). Two equal signatures draw the same picture, so a window need not draw
// again; it reads the drawn state itself, so any component's change shows, however it is made.
std::uint64_t sceneSignature(Runtime& runtime);

}  // namespace sw
