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
EM_JS(void, swShowFrame, (const void* rgba, int width, int height), {
    const canvas = document.getElementById("canvas");
    if (!canvas) return;
    if (!Module.swContext) Module.swContext = canvas.getContext("2d", { alpha: false });
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    Module.swContext.putImageData(new ImageData(bytes, width, height), 0, 0);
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
                   Canvas::referenceWidth * fit.scale / ratio,
                   Canvas::referenceHeight * fit.scale / ratio, insets[0], insets[1], insets[2],
                   insets[3]);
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

void WebCanvas::present() {
    const auto& argb = painter_.pixels();
    const int frameWidth = painter_.width();
    const int frameHeight = painter_.height();
    if (width_ <= 0 || height_ <= 0 ||
        argb.size() !=
            static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight)) {
        return;  // resized since the frame was drawn: the next frame fits
    }
    rgba_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    // Our pixels are 0xAARRGGBB words; the canvas reads bytes R, G, B, A.
    for (int y = 0; y < frameHeight && safeTop_ + y < height_; ++y) {
        const std::uint32_t* from = argb.data() + static_cast<std::size_t>(y) * frameWidth;
        std::uint32_t* to =
            rgba_.data() + static_cast<std::size_t>(safeTop_ + y) * width_ + safeLeft_;
        for (int x = 0; x < frameWidth && safeLeft_ + x < width_; ++x) {
            const std::uint32_t p = from[x];
            to[x] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
        }
    }
    // The painter's frame fills the safe area, its own margins continuing the game's background
    // (and whatever dims the whole window); the strips under the notch and the home bar go on
    // with the frame's edges, so the background reaches every edge of the page.
    if (frameWidth < width_ || frameHeight < height_) {
        extendCanvasEdges(rgba_.data(), width_, height_, width_,
                          {safeLeft_, safeTop_, safeLeft_ + frameWidth, safeTop_ + frameHeight});
    }
    swShowFrame(rgba_.data(), width_, height_);
}

}  // namespace sw::platform::web
