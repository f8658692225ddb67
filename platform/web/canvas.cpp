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

EM_JS(double, swPixelRatio, (), { return window.devicePixelRatio || 1; });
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
    static_cast<WebCanvas*>(data)->runtime().setApplicationPaused(event->hidden != 0);
    return EM_FALSE;
}

}  // namespace

WebCanvas::WebCanvas(Runtime& runtime, const std::string& assetsDir)
    : runtime_(runtime), painter_(assetsDir) {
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
    const int width = std::max(1, static_cast<int>(std::lround(cssWidth * ratio)));
    const int height = std::max(1, static_cast<int>(std::lround(cssHeight * ratio)));
    int shownWidth = 0;
    int shownHeight = 0;
    emscripten_get_canvas_element_size(kCanvas, &shownWidth, &shownHeight);
    painter_.resize(width, height);
    if (width == shownWidth && height == shownHeight) {
        return false;
    }
    emscripten_set_canvas_element_size(kCanvas, width, height);
    return true;
}

Vec2 WebCanvas::toCanvas(double cssX, double cssY) const {
    return outputToCanvas(painter_.fit(), {static_cast<float>(cssX * pixelRatio_),
                                           static_cast<float>(cssY * pixelRatio_)});
}

void WebCanvas::present() {
    const auto& pixels = painter_.pixels();
    const int width = painter_.width();
    const int height = painter_.height();
    // The painter's buffer is in the canvas's byte order: only the rectangles the frame changed
    // are put on the canvas, straight from it.
    for (const PixelRect& area : painter_.changedAreas()) {
        const PixelRect inside = area.intersected({0, 0, width, height});
        if (!inside.empty()) {
            swShowFrame(pixels.data(), width, height, inside.left, inside.top, inside.right,
                        inside.bottom);
        }
    }
}

}  // namespace sw::platform::web
