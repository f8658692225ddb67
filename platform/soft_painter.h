#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render.h"
#include "platform/canvas_fit.h"
#include "platform/label_cache.h"
#include "platform/soft_raster.h"

namespace sw::platform {

// Draws the engine's shapes, sprites and labels into a pixel buffer with our software
// rasteriser; labels are laid out and drawn with stb_truetype, sprites read with stb_image. The
// buffer is given (a window's surface on the desktop) or the painter's own (the browser's canvas
// picture, a test's), in either byte order. Nothing here talks to a window or a browser, so the
// desktop and the browser draw the same pixels for the same frame.
class SoftPainter final : public Renderer {
  public:
    explicit SoftPainter(std::string assetsDir);
    // Draws into what `source` gives before each frame (see targetEachFrame), with no buffer of
    // its own made meanwhile.
    SoftPainter(std::string assetsDir, std::function<PixelBuffer()> source);
    ~SoftPainter() override;
    SoftPainter(const SoftPainter&) = delete;
    SoftPainter& operator=(const SoftPainter&) = delete;

    // Draws from the next frame on into `target`'s pixels, which the caller keeps alive until
    // the next call of target() or resize(); the clip rectangle is the painter's. A buffer of
    // another place or size starts without a picture.
    void target(const PixelBuffer& target);
    // Draws from the next frame on into a buffer of the painter's own, bytes R, G, B, A in
    // memory, as a browser's canvas takes them.
    void resize(int width, int height);
    // Asks `source` for the buffer to draw into before each frame (a window's surface, which
    // changes with the window's size), as target() does.
    void targetEachFrame(std::function<PixelBuffer()> source);
    // The picture in the buffer was changed behind the painter's back: the next frame is whole.
    void forgetPicture();
    // screenshot() writes the whole buffer at its own size, as a window of that size shows it,
    // instead of the canvas at 720 x 1280.
    void setScreenshotsWhole(bool whole) { screenshotsWhole_ = whole; }
    // Veils are left to the one who shows the buffer (a layer of the page over the canvas):
    // showVeil() takes them, and veil() tells the one to lay over the canvas area.
    void setVeilsApart(bool apart) { veilsApart_ = apart; }
    bool showVeil(const Color& color) override;
    const Color& veil() const { return veil_; }

    // Overlays (veils, and the pictures of moving layers) are left to the one who shows the
    // buffer, as layers of the page over the canvas: overlays() tells them, bottom first, after
    // each frame. Moving layers are placed on whole pixels either way.
    void setOverlaysApart(bool apart) { overlaysApart_ = apart; }
    bool showsOverlays() const override { return overlaysApart_; }
    Vec2 layerPlace(Vec2 origin) override;
    void beginOverlayPicture(std::size_t slot, Vec2 place) override;
    bool endOverlayPicture() override;
    bool hasOverlayPicture(std::size_t slot) const override;
    void showOverlays(const std::vector<Overlay>& overlays) override;

    // A moving layer's picture: premultiplied pixels (transparent where the layer draws
    // nothing), in the buffer's byte order, row after row.
    struct OverlayPicture {
        std::vector<std::uint32_t> pixels;
        int width = 0;
        int height = 0;
        int originX = 0;  // the pixel of the picture's origin, to the nearest whole pixel
        int originY = 0;
        std::uint64_t version = 0;  // a new one each time the picture is drawn
    };
    // An overlay as it is shown: a veil's colour over the canvas area (the whole buffer, for a
    // veil that dims the window), or a picture with its top left at (left, top) in the buffer, cut
    // to the canvas area.
    struct ShownOverlay {
        bool picture = false;
        Color color;
        bool dimsWindow = false;  // a veil over the margins too
        std::size_t slot = 0;
        int left = 0;
        int top = 0;
    };
    const std::vector<ShownOverlay>& overlays() const { return shown_; }
    const OverlayPicture& overlayPicture(std::size_t slot) const { return pictures_.at(slot); }
    // The pixel a player sees at column x of row y, veils and overlays laid over the buffer, as
    // 0xRRGGBB.
    std::uint32_t shownPixel(int x, int y) const;

    void beginFrameWithMargins(const WindowMargins& margins) override;
    void drawImage(const ImageDraw& image) override;
    void drawText(const TextDraw& text) override;
    void endFrame() override;
    // The canvas area of the last frame, 720 pixels wide and as tall as the canvas, as a PNG.
    std::string screenshot(const std::string& path) override;
    // The canvas height the buffer's shape gives the next frame.
    float canvasHeight() override;
    // The whole buffer as it is, margins and all, at its own size.
    std::string screenshotWhole(const std::string& path);

    // The buffer keeps its picture: a frame may redraw only the rectangles that changed.
    bool keepsPicture() const override { return pictureKept_; }
    PixelRect outputArea() override;
    PixelRect reach(const ImageDraw& image) override;
    PixelRect reach(const TextDraw& text) override;
    void beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) override;
    bool saveBackdrop() override;
    bool hasBackdrop() const override { return !backdrop_.empty(); }
    void beginBackdropArea(const PixelRect& area) override;
    // The rectangles of the buffer that the last frame changed, for the window or canvas to show.
    const std::vector<PixelRect>& changedAreas() const { return changed_; }

    // The painter's own buffer (after resize()), row after row: bytes R, G, B, A in memory.
    const std::vector<std::uint32_t>& pixels() const { return own_; }
    int width() const { return buffer_.width; }
    int height() const { return buffer_.height; }
    const Fit& fit() const { return fit_; }

  private:
    struct LabelPlace;
    // The canvas in the buffer: nothing is drawn beyond it.
    PixelRect canvasArea() const;
    // Fills the clip area with the margins' colours, continued from the canvas's head and foot.
    void clearToMargins(const WindowMargins& margins);
    // Where a label's bitmap goes; none for a label with nothing to show.
    bool placeLabel(const TextDraw& draw, LabelPlace& place);
    void startFrame();
    // The pixel at column x of row y, as red, green and blue bytes.
    void readPixel(int x, int y, unsigned char* rgb) const;
    // Where a call may put pixels, wherever it lies (not cut to the canvas).
    PixelRect reachAnywhere(const ImageDraw& image);
    PixelRect reachAnywhere(const TextDraw& text);
    // A call kept for a layer's picture, until the picture is drawn.
    struct LayerCall {
        bool isText = false;
        ImageDraw image;
        TextDraw text;
    };

    LabelCache labels_;
    std::function<PixelBuffer()> source_;
    bool screenshotsWhole_ = false;
    bool veilsApart_ = false;
    Color veil_{0, 0, 0, 0};          // laid over the canvas area by the one who shows the buffer
    std::vector<std::uint32_t> own_;  // the buffer, when it is the painter's own
    PixelBuffer buffer_;
    Fit fit_;
    bool pictureKept_ = false;  // a whole frame was drawn on this buffer at this size
    bool framing_ = false;      // between the first beginArea or beginFrame and endFrame
    std::vector<PixelRect> changed_;
    std::vector<std::uint32_t> backdrop_;  // a copy of the buffer partway through a frame
    bool overlaysApart_ = false;
    bool collecting_ = false;  // between beginOverlayPicture and endOverlayPicture
    std::size_t collectingSlot_ = 0;
    Vec2 collectingPlace_;
    std::vector<LayerCall> collected_;
    std::vector<OverlayPicture> pictures_;  // by slot
    std::vector<char> picturesKept_;        // by slot: drawn since the output last changed
    std::vector<ShownOverlay> shown_;
    std::uint64_t pictureVersions_ = 0;
};

}  // namespace sw::platform
