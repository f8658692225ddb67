#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "engine/runtime.h"
#include "platform/web/web.h"

namespace sw::platform::web {

namespace {

constexpr const char* kCanvas = "#canvas";
// A frame beyond this many pixels is drawn smaller and scaled up by the browser: a 4K screen at
// full density would cost more per frame than it shows.
constexpr double kLargestFramePixels = 2560.0 * 1440.0;
// A canvas point far from anything a player can press.
constexpr Vec2 kNowhere{-100000, -100000};

// clang-format off
// Puts one rectangle of the frame on the canvas; the rest of the canvas keeps what it shows.
EM_JS(void, swShowFrame, (const void* rgba, int width, int height, int left, int top, int right,
                          int bottom), {
    const canvas = document.getElementById("canvas");
    if (!canvas) return;
    if (!Module.swContext) Module.swContext = canvas.getContext("2d", { alpha: false });
    // A view of our pixels, made again only when they moved or changed size.
    const shown = Module.swShown;
    if (!shown || shown.rgba !== rgba || shown.buffer !== HEAPU8.buffer || shown.width !== width ||
        shown.height !== height) {
        const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
        Module.swShown = { rgba: rgba, buffer: HEAPU8.buffer, width: width, height: height,
                           image: new ImageData(bytes, width, height) };
    }
    Module.swContext.putImageData(Module.swShown.image, 0, 0, left, top, right - left,
                                  bottom - top);
});

// The overlays (a dim or a screen's fade, a sliding card's picture) are the page's own layers
// over the canvas, in #overlays, moved and blended by the compositor: no pixel of the canvas
// changes while a card slides or a fade runs. A veil covers the game's area (in CSS pixels), or
// the whole canvas when it dims the window; a picture is cut to the game's area. Each change of a layer counts in
// Module.swOverlayChanges, and each picture put in Module.swOverlayPictures, for the frame
// bench.
EM_JS(void, swPlaceOverlays, (double width, double height, double left, double top,
                              double areaWidth, double areaHeight), {
    const box = document.getElementById("overlays");
    if (!box) return;
    box.style.width = width + "px";
    box.style.height = height + "px";
    Module.swOverlayArea = { left: left, top: top, width: areaWidth, height: areaHeight };
    for (const layer of Module.swOverlays || []) {
        if (layer.className !== "area") continue;
        layer.style.left = left + "px";
        layer.style.top = top + "px";
        layer.style.width = areaWidth + "px";
        layer.style.height = areaHeight + "px";
    }
    Module.swOverlayChanges = (Module.swOverlayChanges || 0) + 1;
});

// Overlay `index` as a plain colour over the game's area, or over the whole canvas (`window`).
EM_JS(void, swOverlayVeil, (int index, int red, int green, int blue, double alpha, int window), {
    const box = document.getElementById("overlays");
    if (!box) return;
    const layers = Module.swOverlays || (Module.swOverlays = []);
    const kind = window ? "veil" : "area";
    let layer = layers[index];
    if (!layer || layer.className !== kind || layer.firstChild) {
        const made = document.createElement("div");
        made.className = kind;
        const area = Module.swOverlayArea || { left: 0, top: 0, width: 0, height: 0 };
        if (!window) {
            made.style.left = area.left + "px";
            made.style.top = area.top + "px";
            made.style.width = area.width + "px";
            made.style.height = area.height + "px";
        }
        if (layer) layer.replaceWith(made); else box.appendChild(made);
        layer = layers[index] = made;
    }
    layer.style.backgroundColor = "rgb(" + red + "," + green + "," + blue + ")";
    layer.style.opacity = String(alpha);
    layer.style.display = "block";
    Module.swOverlayChanges = (Module.swOverlayChanges || 0) + 1;
});

// Overlay `index` as a picture in the game's area: bytes R, G, B, A (not premultiplied) when
// `rgba` is given, and its top left at (left, top) CSS pixels from the area's.
EM_JS(void, swOverlayPicture, (int index, const void* rgba, int width, int height, double cssWidth,
                               double cssHeight, double left, double top), {
    const box = document.getElementById("overlays");
    if (!box) return;
    const layers = Module.swOverlays || (Module.swOverlays = []);
    let layer = layers[index];
    if (!layer || layer.className !== "area" || !layer.firstChild) {
        const made = document.createElement("div");
        made.className = "area";
        const area = Module.swOverlayArea || { left: 0, top: 0, width: 0, height: 0 };
        made.style.left = area.left + "px";
        made.style.top = area.top + "px";
        made.style.width = area.width + "px";
        made.style.height = area.height + "px";
        made.appendChild(document.createElement("canvas"));
        if (layer) layer.replaceWith(made); else box.appendChild(made);
        layer = layers[index] = made;
    }
    const picture = layer.firstChild;
    if (rgba) {
        if (picture.width !== width || picture.height !== height) {
            picture.width = width;
            picture.height = height;
        }
        picture.style.width = cssWidth + "px";
        picture.style.height = cssHeight + "px";
        const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
        picture.getContext("2d").putImageData(new ImageData(bytes, width, height), 0, 0);
        Module.swOverlayPictures = (Module.swOverlayPictures || 0) + 1;
    }
    picture.style.transform = "translate(" + left + "px," + top + "px)";
    layer.style.display = "block";
    Module.swOverlayChanges = (Module.swOverlayChanges || 0) + 1;
});

// Only the first `count` overlays are shown.
EM_JS(void, swOverlaysShown, (int count), {
    const layers = Module.swOverlays || [];
    for (let i = count; i < layers.length; ++i) layers[i].style.display = "none";
    Module.swOverlayCount = count;
    Module.swOverlayChanges = (Module.swOverlayChanges || 0) + 1;
});

EM_JS(double, swPixelRatio, (), { return window.devicePixelRatio || 1; });

// The safe area's insets in CSS pixels, as the page's probe element (#safe) is padded by
// env(safe-area-inset-*): left, top, right, bottom into `out`.
EM_JS(void, swSafeInsets, (double* out), {
    const probe = document.getElementById("safe");
    const style = probe ? getComputedStyle(probe) : null;
    const sides = ["paddingLeft", "paddingTop", "paddingRight", "paddingBottom"];
    for (let i = 0; i < 4; ++i) HEAPF64[(out >> 3) + i] = style ? parseFloat(style[sides[i]]) || 0 : 0;
});

// Whether the page shows its "Turn your phone upright" card (its own style sheet decides), and
// the sound held while it does.
EM_JS(int, swUprightCardShown, (), {
    const card = document.getElementById("upright");
    const shown = !!card && getComputedStyle(card).display !== "none";
    if (Module.swSideways !== shown) {
        Module.swSideways = shown;
        if (Module.swAudio) Module.swAudio.hold();
    }
    return shown ? 1 : 0;
});

// Where the game's 720 x 1280 area and the safe area lie on the page, in CSS pixels, for the
// page's tests.
EM_JS(void, swTellView, (double left, double top, double width, double height, double safeLeft,
                         double safeTop, double safeRight, double safeBottom), {
    Module.swView = { canvas: { left: left, top: top, width: width, height: height },
                      safe: { left: safeLeft, top: safeTop, right: safeRight, bottom: safeBottom } };
});
// clang-format on

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* data) {
    auto& canvas = *static_cast<WebCanvas*>(data);
    if (event->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) {
        return EM_FALSE;
    }
    const Vec2 point = canvas.toCanvas(event->targetX, event->targetY);
    using Type = PointerEvent::Type;
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            canvas.mouseDown = true;
            canvas.runtime().pushPointer({Type::Down, point});
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (canvas.mouseDown) {
                canvas.mouseDown = false;
                canvas.runtime().pushPointer({Type::Up, point});
            }
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            if (canvas.mouseDown) {
                canvas.runtime().pushPointer({Type::Move, point});
            }
            break;
        default:
            return EM_FALSE;
    }
    return EM_TRUE;
}

// One finger draws; the page never scrolls or zooms under it (the events are all taken, which
// also stops the browser's mouse events made from touches).
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* data) {
    auto& canvas = *static_cast<WebCanvas*>(data);
    using Type = PointerEvent::Type;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        if (!touch.isChanged) {
            continue;
        }
        const Vec2 point = canvas.toCanvas(touch.targetX, touch.targetY);
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            if (canvas.touch < 0) {
                canvas.touch = touch.identifier;
                canvas.runtime().pushPointer({Type::Down, point});
            }
        } else if (touch.identifier == canvas.touch) {
            if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                canvas.runtime().pushPointer({Type::Move, point});
            } else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
                // The browser took the finger away (a call, a system gesture): the press ends
                // off the canvas, so it presses nothing.
                canvas.touch = -1;
                canvas.runtime().pushPointer({Type::Move, kNowhere});
                canvas.runtime().pushPointer({Type::Up, kNowhere});
            } else {
                canvas.touch = -1;
                canvas.runtime().pushPointer({Type::Up, point});
            }
        }
    }
    return EM_TRUE;
}

// Escape (and a phone's back key, which browsers deliver as it) and Enter reach the game.
EM_BOOL onKey(int, const EmscriptenKeyboardEvent* event, void* data) {
    auto& canvas = *static_cast<WebCanvas*>(data);
    if (event->repeat) {
        return EM_FALSE;
    }
    const std::string key = event->key;
    if (key == "Escape" || key == "GoBack" || key == "BrowserBack") {
        canvas.runtime().pushKey("escape");
        return EM_TRUE;
    }
    if (key == "Enter") {
        canvas.runtime().pushKey("enter");
        return EM_TRUE;
    }
    return EM_FALSE;
}

// A hidden page (another tab or app in front, a locked phone) is a game in the background.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* data) {
    auto& canvas = *static_cast<WebCanvas*>(data);
    canvas.hidden = event->hidden != 0;
    (void)canvas.running();
    return EM_FALSE;
}

}  // namespace

WebCanvas::WebCanvas(Runtime& runtime, const std::string& assetsDir)
    : runtime_(runtime), painter_(assetsDir) {
    painter_.setOverlaysApart(true);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
    // A release or a drag beyond the canvas still belongs to the press that began on it.
    // (The canvas fills the page from its top left, so page and canvas points are the same.)
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
    (void)fitToPage();
}

WebCanvas::~WebCanvas() {
    emscripten_html5_remove_all_event_listeners();
}

bool WebCanvas::fitToPage() {
    double cssWidth = 0;
    double cssHeight = 0;
    if (emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight) !=
            EMSCRIPTEN_RESULT_SUCCESS ||
        cssWidth <= 0 || cssHeight <= 0) {
        return false;
    }
    double ratio = swPixelRatio();
    if (cssWidth * cssHeight * ratio * ratio > kLargestFramePixels) {
        ratio = std::sqrt(kLargestFramePixels / (cssWidth * cssHeight));
    }
    pixelRatio_ = ratio;
    const auto pixels = [ratio](double css) {
        return std::max(0, static_cast<int>(std::lround(css * ratio)));
    };
    const int width = std::max(1, pixels(cssWidth));
    const int height = std::max(1, pixels(cssHeight));
    double insets[4] = {0, 0, 0, 0};
    swSafeInsets(insets);
    // Insets that leave no room (a broken style) count as none.
    int left = pixels(insets[0]);
    int top = pixels(insets[1]);
    int right = pixels(insets[2]);
    int bottom = pixels(insets[3]);
    if (left + right >= width / 2 || top + bottom >= height / 2) {
        left = top = right = bottom = 0;
    }
    const bool resized = width != width_ || height != height_ || left != safeLeft_ ||
                         top != safeTop_ || width - left - right != painter_.width() ||
                         height - top - bottom != painter_.height();
    width_ = width;
    height_ = height;
    safeLeft_ = left;
    safeTop_ = top;
    painter_.resize(width - left - right, height - top - bottom);
    if (resized) {
        const Fit fit = fitCanvas(width - left - right, height - top - bottom);
        swTellView((left + fit.offsetX) / ratio, (top + fit.offsetY) / ratio,
                   Canvas::referenceWidth * fit.scale / ratio, fit.canvasHeight * fit.scale / ratio,
                   insets[0], insets[1], insets[2], insets[3]);
    }
    int shownWidth = 0;
    int shownHeight = 0;
    emscripten_get_canvas_element_size(kCanvas, &shownWidth, &shownHeight);
    if (width != shownWidth || height != shownHeight) {
        emscripten_set_canvas_element_size(kCanvas, width, height);
    }
    return resized || width != shownWidth || height != shownHeight;
}

bool WebCanvas::running() {
    const bool paused = hidden || swUprightCardShown() != 0;
    runtime_.setApplicationPaused(paused);
    return !paused;
}

Vec2 WebCanvas::toCanvas(double cssX, double cssY) const {
    return outputToCanvas(painter_.fit(), {static_cast<float>(cssX * pixelRatio_ - safeLeft_),
                                           static_cast<float>(cssY * pixelRatio_ - safeTop_)});
}

void WebCanvas::showOverlays() {
    const auto& overlays = painter_.overlays();
    const double ratio = pixelRatio_;
    const PixelRect area = canvasPixels(painter_.fit(), painter_.width(), painter_.height());
    const PixelRect box{safeLeft_ + area.left, safeTop_ + area.top, safeLeft_ + area.right,
                        safeTop_ + area.bottom};
    if (!(box == shownBox_) || ratio != shownRatio_ || width_ != shownWidth_ ||
        height_ != shownHeight_) {
        shownBox_ = box;
        shownRatio_ = ratio;
        shownWidth_ = width_;
        shownHeight_ = height_;
        shown_.clear();  // placed again below
        swPlaceOverlays(width_ / ratio, height_ / ratio, box.left / ratio, box.top / ratio,
                        (box.right - box.left) / ratio, (box.bottom - box.top) / ratio);
    }
    const auto byte = [](float unit) {
        return static_cast<int>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
    };
    for (std::size_t i = 0; i < overlays.size(); ++i) {
        const SoftPainter::ShownOverlay& overlay = overlays[i];
        if (shown_.size() <= i) {
            shown_.resize(i + 1);
        }
        Shown& was = shown_[i];
        const int index = static_cast<int>(i);
        if (!overlay.picture) {
            const Color c = overlay.color;
            const int rgb[3] = {byte(c.r), byte(c.g), byte(c.b)};
            const double alpha = std::clamp(static_cast<double>(c.a), 0.0, 1.0);
            if (!was.veil || was.red != rgb[0] || was.green != rgb[1] || was.blue != rgb[2] ||
                was.alpha != alpha || was.window != overlay.dimsWindow) {
                was = Shown{};
                was.veil = true;
                was.window = overlay.dimsWindow;
                was.red = rgb[0];
                was.green = rgb[1];
                was.blue = rgb[2];
                was.alpha = alpha;
                swOverlayVeil(index, rgb[0], rgb[1], rgb[2], alpha, overlay.dimsWindow ? 1 : 0);
            }
            continue;
        }
        const SoftPainter::OverlayPicture& picture = painter_.overlayPicture(overlay.slot);
        const bool redrawn = was.veil || was.version != picture.version;
        if (!redrawn && was.left == overlay.left && was.top == overlay.top) {
            continue;
        }
        const void* bytes = nullptr;
        if (redrawn) {
            // The painter keeps premultiplied colour; a canvas takes it straight.
            straight_.resize(picture.pixels.size());
            for (std::size_t p = 0; p < picture.pixels.size(); ++p) {
                const std::uint32_t pixel = picture.pixels[p];
                const std::uint32_t a = pixel >> 24;
                std::uint32_t out = pixel & 0xFF000000u;
                for (int shift = 0; shift < 24 && a > 0; shift += 8) {
                    const std::uint32_t channel = (((pixel >> shift) & 0xFF) * 255 + a / 2) / a;
                    out |= std::min<std::uint32_t>(channel, 255) << shift;
                }
                straight_[p] = out;
            }
            bytes = straight_.data();
        }
        was = Shown{};
        was.version = picture.version;
        was.left = overlay.left;
        was.top = overlay.top;
        swOverlayPicture(index, bytes, picture.width, picture.height, picture.width / ratio,
                         picture.height / ratio, (overlay.left - area.left) / ratio,
                         (overlay.top - area.top) / ratio);
    }
    if (overlays.size() != shownCount_) {
        shownCount_ = overlays.size();
        swOverlaysShown(static_cast<int>(shownCount_));
    }
}

void WebCanvas::present() {
    showOverlays();
    const auto& pixels = painter_.pixels();
    const int width = painter_.width();
    const int height = painter_.height();
    if (width_ <= 0 || height_ <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        return;  // resized since the frame was drawn: the next frame fits
    }
    const PixelRect frame{0, 0, width, height};
    if (width == width_ && height == height_) {
        // The painter's buffer is the canvas, in the canvas's byte order: only the rectangles
        // the frame changed are put on the canvas, straight from it.
        for (const PixelRect& area : painter_.changedAreas()) {
            const PixelRect inside = area.intersected(frame);
            if (!inside.empty()) {
                swShowFrame(pixels.data(), width, height, inside.left, inside.top, inside.right,
                            inside.bottom);
            }
        }
        return;
    }
    // The painter's frame fills the safe area, its own margins continuing the game's background
    // (and whatever dims the whole window); it is copied into the whole canvas's picture, and the
    // strips under the notch and the home bar go on with the frame's edges, so the background
    // reaches every edge of the page. They are put again whenever the frame's edge changed.
    whole_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    bool edgeChanged = false;
    for (const PixelRect& area : painter_.changedAreas()) {
        const PixelRect inside = area.intersected(frame);
        if (inside.empty()) {
            continue;
        }
        for (int y = inside.top; y < inside.bottom; ++y) {
            std::copy(pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + inside.left,
                      pixels.begin() + static_cast<std::ptrdiff_t>(y) * width + inside.right,
                      whole_.begin() + static_cast<std::ptrdiff_t>(safeTop_ + y) * width_ +
                          safeLeft_ + inside.left);
        }
        edgeChanged = edgeChanged || inside.left <= 1 || inside.top <= 1 ||
                      inside.right >= width - 1 || inside.bottom >= height - 1;
        swShowFrame(whole_.data(), width_, height_, safeLeft_ + inside.left, safeTop_ + inside.top,
                    safeLeft_ + inside.right, safeTop_ + inside.bottom);
    }
    if (!edgeChanged) {
        return;
    }
    const PixelRect placed{safeLeft_, safeTop_, safeLeft_ + width, safeTop_ + height};
    extendCanvasEdges(whole_.data(), width_, height_, width_, placed);
    // The strips, with the frame's outermost pixels, which take the colours one pixel in.
    for (const PixelRect& strip :
         {PixelRect{0, 0, width_, placed.top + 1}, PixelRect{0, placed.bottom - 1, width_, height_},
          PixelRect{0, placed.top, placed.left + 1, placed.bottom},
          PixelRect{placed.right - 1, placed.top, width_, placed.bottom}}) {
        const PixelRect inside = strip.intersected({0, 0, width_, height_});
        if (!inside.empty()) {
            swShowFrame(whole_.data(), width_, height_, inside.left, inside.top, inside.right,
                        inside.bottom);
        }
    }
}

}  // namespace sw::platform::web
