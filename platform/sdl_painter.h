#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render.h"
#include "platform/canvas_fit.h"

struct SDL_Renderer;
struct SDL_Rect;

namespace sw::platform {

// Draws the engine's shapes, sprites and labels through an SDL renderer on a GPU, which the
// caller owns and keeps alive for the painter's life: shapes as soft-edged triangles, sprites
// and labels as textures. Each frame fits the canvas to the renderer's output size, so a
// resizable high-DPI window is served as well as any renderer SDL offers. Drawing on the
// processor is SoftPainter's.
class Painter final : public Renderer {
  public:
    Painter(SDL_Renderer* target, std::string assetsDir);
    ~Painter() override;
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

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
    // The whole output as a window of its size shows it, overlays and all, as 0xAARRGGBB row
    // after row; answers an error text, empty on success.
    std::string shownPixels(std::vector<std::uint32_t>& pixels);

    // The picture stays between frames (a target texture on a GPU), so
    // a frame may redraw only the rectangles that changed.
    bool keepsPicture() const override;
    PixelRect outputArea() override;
    float canvasHeight() override;
    PixelRect reach(const ImageDraw& image) override;
    PixelRect reach(const TextDraw& text) override;
    void beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) override;
    bool saveBackdrop() override;
    bool hasBackdrop() const override;
    void beginBackdropArea(const PixelRect& area) override;

    // A window's painter takes a veil (a fade) and lays it over the canvas in present().
    bool showVeil(const Color& color) override;

    // In a window whose renderer draws into textures, the top of a frame that moves or fades is
    // shown apart from the picture: each moving layer's picture is drawn once into a texture of
    // its own (again only when its content changes) and moved by whole pixels, and each veil is
    // a blended rectangle; present() lays them over the picture, which does not change meanwhile.
    bool showsOverlays() const override;
    // Overlays are shown apart wherever the renderer can (a window's, drawing into textures);
    // turned off, every call is drawn into the texture, as on a renderer without a window.
    void setOverlaysApart(bool apart);
    Vec2 layerPlace(Vec2 origin) override;
    void beginOverlayPicture(std::size_t slot, Vec2 place) override;
    bool endOverlayPicture() override;
    bool hasOverlayPicture(std::size_t slot) const override;
    void showOverlays(const std::vector<Overlay>& overlays) override;

    // The renderer's textures lost their pictures (SDL_RENDER_TARGETS_RESET): the next frame
    // draws everything, and each layer's picture, again.
    void texturesLost();
    // Puts the last frame on the window: the whole target texture, then the overlays over it.
    void present();

    // Where the canvas sat in the output during the last frame.
    const Fit& fit() const;

  private:
    // Reads `area` of the output as the window shows it into rows of ARGB8888 pixels.
    std::string readShown(const SDL_Rect& area, void* pixels, int pitch);
    // Reads `area` of the output, scaled to width x height, and writes it as a PNG.
    std::string writePicture(const std::string& path, const SDL_Rect& area, int width, int height);

    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sw::platform
