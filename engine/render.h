#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/types.h"
#include "engine/ui.h"

namespace sw {

class Runtime;

// One shape or sprite to draw, in canvas coordinates (720 x the canvas height, origin
// bottom-left, y up).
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
    bool dimsWindow = false;  // the image's colour goes on into the window's margins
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

// A rectangle of output pixels (origin top-left, y down); right and bottom are one past the end.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    long long area() const {
        return empty() ? 0 : static_cast<long long>(right - left) * (bottom - top);
    }
    bool intersects(const PixelRect& other) const {
        return !empty() && !other.empty() && left < other.right && other.left < right &&
               top < other.bottom && other.top < bottom;
    }
    PixelRect intersected(const PixelRect& other) const;
    // The smallest rectangle holding both; an empty one adds nothing.
    PixelRect united(const PixelRect& other) const;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The window's margins around the canvas, as the canvas's background goes on into them: the
// colour at the canvas's foot (and below it) and at its head (and above it); beside the canvas a
// margin takes the blend of the two at that height.
struct WindowMargins {
    Color bottom;
    Color top;
    friend bool operator==(const WindowMargins&, const WindowMargins&) = default;
};

// Marks an object whose subtree moves as one picture (a card that slides in): while the object
// moves, a renderer that can lays the subtree's picture over the rest of the frame by itself and
// moves it, instead of drawing it again at each place; at rest it is drawn with the rest.
class MovingLayer : public ComponentOf<MovingLayer> {};

// A part of the top of a frame that a renderer shows apart from its picture, above it, for a
// browser's compositor or a GPU to lay over it: a plain colour over the whole canvas (a dim, a
// fade; over the window's margins too when it dims the window), or a picture drawn once (a
// moving layer's) and placed with its origin at `origin`.
struct Overlay {
    bool picture = false;
    Color color;              // a veil's colour, alpha and all
    bool dimsWindow = false;  // a veil's
    std::size_t slot = 0;     // a picture's, from beginOverlayPicture
    Vec2 origin;              // where the picture's origin goes, in canvas coordinates
};

// What the platform draws with. The scene is drawn in sibling order, so later calls cover earlier.
class Renderer {
  public:
    virtual ~Renderer() = default;
    // Starts a frame that draws the whole picture, margins first: the margins continue the
    // background (a renderer that cannot blend them fills them with the foot's colour).
    virtual void beginFrameWithMargins(const WindowMargins& margins) = 0;
    virtual void drawImage(const ImageDraw& image) = 0;
    virtual void drawText(const TextDraw& text) = 0;
    virtual void endFrame() = 0;
    // Writes the last drawn frame as a PNG; answers an error text, empty on success.
    virtual std::string screenshot(const std::string& path) = 0;

    // The canvas height (Canvas::heightFor) the output's shape gives the next frame.
    virtual float canvasHeight() { return Canvas::referenceHeight; }

    // --- Redrawing only what changed. A renderer whose picture stays from one frame to the next
    // (a target texture, a pixel buffer) tells where each call may put pixels and can redraw
    // parts of its picture; `FrameDrawer` finds the parts that changed. The defaults describe a
    // renderer that always draws everything.

    // Whether the last frame's picture is still there, at the size outputArea() tells, to be
    // redrawn in parts. False before the first frame and after the picture was lost.
    virtual bool keepsPicture() const { return false; }
    // The whole output in pixels, for the next frame.
    virtual PixelRect outputArea() { return {}; }
    // The pixels a call may change, with room for soft edges; beyond them it changes none.
    virtual PixelRect reach(const ImageDraw& /*image*/) { return outputArea(); }
    virtual PixelRect reach(const TextDraw& /*text*/) { return outputArea(); }
    // Instead of beginFrameWithMargins: redraws only `area` (cleared to the margins, then every
    // later call is clipped to it). Called once for each changed rectangle, each followed by the
    // calls that reach it, then endFrame; every pixel outside the rectangles keeps the last
    // frame's.
    virtual void beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) {
        (void)area;
        beginFrameWithMargins(margins);
    }

    // A backdrop: a copy of the picture partway through a whole frame (every call so far), for
    // later frames to start from while those calls stay the same (a fade or a sliding card over
    // a still screen then draws only itself). Answers whether a copy was kept.
    virtual bool saveBackdrop() { return false; }
    // Whether the copy is still there (a new output size drops it).
    virtual bool hasBackdrop() const { return false; }
    // As beginAreaWithMargins, but the area starts as the backdrop instead of the margin colour.
    virtual void beginBackdropArea(const PixelRect& area) { (void)area; }

    // A veil: one plain colour over the whole canvas, above every other call (a screen's fade).
    // A renderer that shows it apart from its picture, as a layer that a browser's compositor
    // or a GPU lays over it, answers true, and the frame's other calls are drawn without it: a
    // fade over a still screen then draws nothing at all. Asked before each frame drawn; a
    // frame without a veil asks with a clear colour.
    virtual bool showVeil(const Color& /*color*/) { return false; }

    // --- Moving layers. drawScene brackets the calls of a MovingLayer's subtree with these,
    // giving the object's position as the layer's origin; a renderer that draws everything in
    // place needs nothing of them.
    virtual void beginMovingLayer(Vec2 origin) { (void)origin; }
    virtual void endMovingLayer() {}
    // Where a moving layer's origin is drawn while it moves (its calls are shifted there): a
    // renderer that moves pictures by whole output pixels answers the nearest place that lands
    // on one, so a picture moved and a picture drawn in place are the same.
    virtual Vec2 layerPlace(Vec2 origin) { return origin; }
    // Whether the top of each frame may be shown as overlays: veils, and the pictures of the
    // layers that move, over the picture of the calls below them. When so, every frame drawn
    // ends with showOverlays (none at all for a frame without), and showVeil is not asked.
    virtual bool showsOverlays() const { return false; }
    // Draws a picture into overlay `slot`, to be shown with its origin at `place` (canvas
    // coordinates): the calls until endOverlayPicture, in the picture's own coordinates (its
    // origin at the canvas's 0, 0), are kept as a picture instead of drawn. endOverlayPicture
    // answers whether the picture was kept; calls whose picture was not are drawn with the rest.
    virtual void beginOverlayPicture(std::size_t slot, Vec2 place) {
        (void)slot;
        (void)place;
    }
    virtual bool endOverlayPicture() { return false; }
    // Whether the picture drawn into `slot` is still there (a new output size drops them all).
    virtual bool hasOverlayPicture(std::size_t slot) const {
        (void)slot;
        return false;
    }
    // The overlays over the frame just drawn, bottom first.
    virtual void showOverlays(const std::vector<Overlay>& overlays) { (void)overlays; }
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

// Draws frames of a runtime's scene and remembers what each call of the last frame drew (a hash
// of the call and the pixels it reached). The next frame compares its calls with those, in draw
// order: every pixel that no added, removed or changed call reaches is drawn exactly as before,
// so only the rectangles of those calls (merged into a few) are redrawn, with every call that
// reaches them, in order. A renderer that cannot keep its picture, a new output size or margin
// colour, or changes over most of the output draw the whole frame. When the first changed call
// is the same in two frames running (an animation over a still screen), the picture of the calls
// below it is kept as the renderer's backdrop, and later frames start from it.
// A moving layer whose origin is not where it was in the last frame drawn is drawn at the
// renderer's layerPlace. To a renderer that shows overlays, the top of the frame goes as
// overlays while such layers move or veils (plain colours over the whole canvas) fade: the
// layers and veils from the top down, and what little lies above the topmost of them as one
// picture (each picture drawn again only when its own calls change); the calls below them are
// drawn as above. The frame after a move or a fade ends is drawn again with everything in
// place, even when nothing else changed.
class FrameDrawer {
  public:
    FrameDrawer();
    ~FrameDrawer();
    FrameDrawer(const FrameDrawer&) = delete;
    FrameDrawer& operator=(const FrameDrawer&) = delete;

    // Draws the scene if its picture differs from the last one drawn, or `everything` was asked
    // for; answers whether it drew.
    bool draw(Runtime& runtime, Renderer& renderer, bool everything);
    // The signature (as sceneSignature) of the last frame drawn; 0 before the first.
    std::uint64_t signature() const;
    // The next frame is drawn whole (the renderer's picture was replaced behind our back).
    void forget();
    // The rectangles the last frame redrew; the whole output when it drew everything.
    const std::vector<PixelRect>& lastAreas() const;
    // Whether the next frame is to be drawn even if nothing changes: the last one had layers
    // moving or veils fading, and the next puts them in place.
    bool wantsFrame() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The changed rectangles merged into at most `most`: overlapping or nearly touching ones first,
// then the pair whose union adds the least area, until few enough are left.
std::vector<PixelRect> mergeAreas(std::vector<PixelRect> areas, std::size_t most);

}  // namespace sw
