#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/render.h"
#include "platform/canvas_fit.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Rect;

namespace sw::platform {

// Draws the engine's shapes, sprites and labels through an SDL renderer that the caller owns and
// keeps alive for the painter's life. Each frame fits the canvas to the renderer's output size,
// so one painter serves both the offscreen surface and a resizable high-DPI window.
class Painter final : public Renderer {
  public:
    // With `targetSurface` (answering the surface a software renderer draws on, or none),
    // shapes are drawn straight into its pixels: exact to a fraction of a pixel and much faster
    // than SDL's own software triangles.
    Painter(SDL_Renderer* target, std::string assetsDir,
            std::function<SDL_Surface*()> targetSurface = nullptr);
    ~Painter() override;
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void beginFrame(Color margin) override;
    void beginFrameWithMargins(const WindowMargins& margins) override;
    void drawImage(const ImageDraw& image) override;
    void drawText(const TextDraw& text) override;
    void endFrame() override;
    // Reads the canvas area of the output back (scaled to 720 units wide, as tall as the canvas,
    // if the output is another size) and writes it as a PNG.
    std::string screenshot(const std::string& path) override;
    // The whole output as it is, margins and all, at its own size: what a window of that size
    // shows.
    std::string screenshotWhole(const std::string& path);

    // The picture stays between frames (the window's surface, or a target texture on a GPU), so
    // a frame may redraw only the rectangles that changed.
    bool keepsPicture() const override;
    PixelRect outputArea() override;
    float canvasHeight() override;
    PixelRect reach(const ImageDraw& image) override;
    PixelRect reach(const TextDraw& text) override;
    void beginArea(Color margin, const PixelRect& area) override;
    void beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) override;
    bool saveBackdrop() override;
    bool hasBackdrop() const override;
    void beginBackdropArea(const PixelRect& area) override;

    // Puts the last frame on the window: only its changed rectangles from a window's surface,
    // the whole target texture on a GPU.
    void present();

    // Where the canvas sat in the output during the last frame.
    const Fit& fit() const;

  private:
    // Reads `area` of the output, scaled to width x height, and writes it as a PNG.
    std::string writePicture(const std::string& path, const SDL_Rect& area, int width, int height);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sw::platform
