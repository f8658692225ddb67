#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render.h"
#include "platform/canvas_fit.h"
#include "platform/soft_raster.h"

namespace sw::platform::web {

// Draws the engine's shapes, sprites and labels into a pixel buffer of its own with our software
// rasteriser; labels are laid out and drawn with stb_truetype. The page's canvas shows the buffer
// (WebCanvas). Nothing here talks to the browser, so the painter can be judged in a screenshot.
class SoftPainter final : public Renderer {
  public:
    explicit SoftPainter(std::string assetsDir);
    ~SoftPainter() override;
    SoftPainter(const SoftPainter&) = delete;
    SoftPainter& operator=(const SoftPainter&) = delete;

    // The output's size in pixels; takes effect at the next frame.
    void resize(int width, int height);

    void beginFrame(Color margin) override;
    void beginFrameWithMargins(const WindowMargins& margins) override;
    void drawImage(const ImageDraw& image) override;
    void drawText(const TextDraw& text) override;
    void endFrame() override;
    // The canvas area of the last frame, 720 pixels wide and as tall as the canvas, as a PNG.
    std::string screenshot(const std::string& path) override;

    // The buffer keeps its picture: a frame may redraw only the rectangles that changed.
    bool keepsPicture() const override { return pictureKept_; }
    PixelRect outputArea() override { return {0, 0, width_, height_}; }
    float canvasHeight() override { return fitCanvas(width_, height_).canvasHeight; }
    PixelRect reach(const ImageDraw& image) override;
    PixelRect reach(const TextDraw& text) override;
    void beginArea(Color margin, const PixelRect& area) override;
    void beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) override;
    bool saveBackdrop() override;
    bool hasBackdrop() const override { return !backdrop_.empty(); }
    void beginBackdropArea(const PixelRect& area) override;
    // The rectangles of the buffer that the last frame changed, for the canvas to show.
    const std::vector<PixelRect>& changedAreas() const { return changed_; }

    // The last frame, row after row, as the canvas takes it: bytes R, G, B, A in memory.
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const Fit& fit() const { return fit_; }

  private:
    struct Fonts;
    struct LabelPlace;
    // The canvas in the buffer: nothing is drawn beyond it.
    PixelRect canvasArea() const;
    // Fills the clip area with the margins' colours, continued from the canvas's head and foot.
    void clearToMargins(const WindowMargins& margins);
    // Where a label's bitmap goes; none for a label with nothing to show.
    bool placeLabel(const TextDraw& draw, LabelPlace& place);
    void startFrame();

    std::string assetsDir_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
    PixelBuffer buffer_;
    Fit fit_;
    std::unique_ptr<Fonts> fonts_;
    bool pictureKept_ = false;  // a whole frame was drawn at this size
    bool framing_ = false;      // between the first beginArea or beginFrame and endFrame
    std::vector<PixelRect> changed_;
    std::vector<std::uint32_t> backdrop_;  // a copy of pixels_ partway through a frame
};

}  // namespace sw::platform::web
