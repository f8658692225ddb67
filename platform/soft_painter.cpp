/*
 * Turns drawing calls into pixels in one buffer, owned or lent, and records which rectangles a
 * frame touched. A begin call fetches the buffer from the source if there is one, sets the clip
 * and lays a background; the draw calls then map canvas units to output pixels through fit_ and
 * blend inside that clip until endFrame. While a layer's picture is being collected, the same draw
 * calls just queue, and the queue is replayed into a separate premultiplied picture by swapping
 * buffer_ and fit_ for a moment. Reading a pixel back lays the veil and the overlays over a copy,
 * so the buffer itself stays as drawn.
 */
#include "platform/soft_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/label_layout.h"

namespace sw::platform {

namespace {

constexpr float kPi = 3.14159265358979f;

// Clamping comes first, so values outside 0..1 cannot leave the byte range; 0.5 becomes 127.5 and
// rounds to 128.
std::uint32_t toByte(float unit) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

// Lays a colour over a pixel with the given coverage (0..255); `low` and `high` are the colour's
// channels for the pixel's lowest and third bytes (red and blue, or blue and red).
inline void blendPixel(std::uint32_t& pixel, std::uint32_t low, std::uint32_t middle,
                       std::uint32_t high, std::uint32_t alpha) {
    // The sums below would give the pixel back unchanged for a zero alpha, so this exit just saves
    // work.
    if (alpha == 0) {
        return;
    }
    // The alpha must not exceed 255, or this unsigned subtraction wraps round.
    const std::uint32_t keep = 255 - alpha;
    const std::uint32_t d0 = pixel & 0xFF;
    const std::uint32_t d1 = (pixel >> 8) & 0xFF;
    const std::uint32_t d2 = (pixel >> 16) & 0xFF;
    // The two weights add up to 255, so bytes in give a byte out and nothing spills into the next
    // channel. Adding 127 rounds to nearest: 200 over 100 at alpha 128 is (25600 + 12700 + 127) /
    // 255 = 150.
    const auto mix = [&](std::uint32_t s, std::uint32_t d) {
        return (s * alpha + d * keep + 127) / 255;
    };
    // Alpha as source over: an opaque picture stays opaque, and a layer's transparent picture
    // takes premultiplied colour.
    const std::uint32_t a = alpha + ((pixel >> 24) * keep + 127) / 255;
    pixel = (a << 24) | (mix(high, d2) << 16) | (mix(middle, d1) << 8) | mix(low, d0);
}

// As blendPixel, for red, green and blue in the buffer's byte order.
inline void blendRgb(const PixelBuffer& target, std::uint32_t& pixel, std::uint32_t r,
                     std::uint32_t g, std::uint32_t b, std::uint32_t alpha) {
    // Green is the middle byte in both orders, so exchanging red and blue is all it takes.
    if (target.redLow) {
        blendPixel(pixel, r, g, b, alpha);
    } else {
        blendPixel(pixel, b, g, r, alpha);
    }
}

}  // namespace

SoftPainter::SoftPainter(std::string assetsDir) : labels_(std::move(assetsDir)) {
    // Gives the painter a buffer, a fit and a clip at the reference size before anyone calls
    // resize() or target().
    resize(static_cast<int>(Canvas::referenceWidth), static_cast<int>(Canvas::referenceHeight));
}

SoftPainter::SoftPainter(std::string assetsDir, std::function<PixelBuffer()> source)
    : labels_(std::move(assetsDir)), source_(std::move(source)) {
    // The source is called during construction, so it has to be ready to answer by then.
    target(source_());
}

SoftPainter::~SoftPainter() = default;

void SoftPainter::target(const PixelBuffer& target) {
    // Compared before buffer_ is overwritten. When place, size, pitch and byte order all match,
    // the kept picture, the backdrop and the layer pictures stay valid and partial frames can go
    // on.
    const bool same = target.pixels == buffer_.pixels && target.width == buffer_.width &&
                      target.height == buffer_.height && target.pitch == buffer_.pitch &&
                      target.redLow == buffer_.redLow;
    buffer_ = target;
    if (buffer_.pixels == nullptr) {
        buffer_.width = buffer_.height = 0;  // nothing to draw on: every call is clipped away
    }
    buffer_.width = std::max(buffer_.width, 0);
    buffer_.height = std::max(buffer_.height, 0);
    // The clip is reset on each call, even for an unchanged buffer, because the caller's copy
    // carries whatever clip it had.
    setClip(buffer_, {0, 0, buffer_.width, buffer_.height});
    if (!same) {
        // Moving to someone else's pixels gives up the painter's own buffer. When resize() calls
        // in, the pointer is own_'s and the storage must stay.
        if (target.pixels != own_.data()) {
            own_.clear();
            own_.shrink_to_fit();
        }
        fit_ = fitCanvas(buffer_.width, buffer_.height);
        forgetPicture();
    }
}

void SoftPainter::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Asking for the present size again keeps the picture instead of wiping it to black.
    if (!own_.empty() && buffer_.pixels == own_.data() && width == buffer_.width &&
        height == buffer_.height) {
        return;
    }
    // Filled with opaque black. The assignment may move the storage, so the pointer is taken from
    // own_ afterwards.
    own_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
    PixelBuffer mine;
    mine.pixels = own_.data();
    mine.width = width;
    mine.height = height;
    mine.pitch = width;
    mine.redLow = true;
    target(mine);
}

void SoftPainter::targetEachFrame(std::function<PixelBuffer()> source) {
    // The new source is not asked here; that happens at the next outputArea() outside a frame or
    // at the start of the next frame.
    source_ = std::move(source);
}

PixelRect SoftPainter::outputArea() {
    // Fetches the buffer ahead of the frame, so a caller choosing areas to redraw sees the present
    // size, and a changed buffer has already dropped its kept picture. Within a frame this is
    // skipped, since target() would reset the clip.
    if (source_ && !framing_) {
        target(source_());
    }
    return {0, 0, buffer_.width, buffer_.height};
}

void SoftPainter::forgetPicture() {
    pictureKept_ = false;
    backdrop_.clear();
    // Marks each slot as not drawn but leaves the pictures in place, so entries still listed in
    // shown_ keep pointing at existing slots.
    picturesKept_.assign(picturesKept_.size(), 0);
}

PixelRect SoftPainter::canvasArea() const {
    return canvasPixels(fit_, buffer_.width, buffer_.height);
}

void SoftPainter::startFrame() {
    // A frame may open several areas. Just the first one fetches the buffer and empties changed_;
    // the later ones add to the list.
    if (!framing_) {
        if (source_) {
            target(source_());
        }
        framing_ = true;
        changed_.clear();
    }
    fit_ = fitCanvas(buffer_.width, buffer_.height);
}

void SoftPainter::clearToMargins(const WindowMargins& margins) {
    const PixelRect canvas = canvasArea();
    clearBufferGradient(buffer_, margins.bottom, margins.top, static_cast<float>(canvas.top),
                        static_cast<float>(canvas.bottom));
}

void SoftPainter::beginFrameWithMargins(const WindowMargins& margins) {
    startFrame();
    const PixelRect whole{0, 0, buffer_.width, buffer_.height};
    // The whole buffer covers any area noted earlier in this frame, so the list is replaced rather
    // than extended.
    changed_.assign(1, whole);
    // The clip is open to the whole buffer while the background is laid, because the margins lie
    // outside the canvas.
    setClip(buffer_, whole);
    if (whole.empty()) {
        return;
    }
    clearToMargins(margins);
    // Nothing spills into the margins: the canvas is a window onto the scene.
    setClip(buffer_, canvasArea());
    // Set after the early return for an empty buffer, so a frame with nowhere to draw does not
    // count as a kept picture.
    pictureKept_ = true;
}

void SoftPainter::beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) {
    startFrame();
    const PixelRect inside = area.intersected({0, 0, buffer_.width, buffer_.height});
    changed_.push_back(inside);
    // The clip is set twice: first to the area with any margin in it, for the background, then cut
    // to the canvas for the drawing that follows. pictureKept_ is left alone, since a part redrawn
    // says nothing about the rest of the buffer.
    setClip(buffer_, inside);
    clearToMargins(margins);
    setClip(buffer_, inside.intersected(canvasArea()));
}

bool SoftPainter::saveBackdrop() {
    if (buffer_.pixels == nullptr) {
        return false;
    }
    const auto width = static_cast<std::size_t>(buffer_.width);
    backdrop_.resize(width * static_cast<std::size_t>(buffer_.height));
    // Copied row by row because the buffer's pitch, counted in pixels, may be larger than its
    // width, while the backdrop is packed without gaps.
    for (int y = 0; y < buffer_.height; ++y) {
        const std::uint32_t* row = buffer_.pixels + static_cast<std::ptrdiff_t>(y) * buffer_.pitch;
        std::copy(row, row + width, backdrop_.begin() + static_cast<std::ptrdiff_t>(y * width));
    }
    return true;
}

void SoftPainter::beginBackdropArea(const PixelRect& area) {
    startFrame();
    const PixelRect inside = area.intersected({0, 0, buffer_.width, buffer_.height});
    changed_.push_back(inside);
    const auto width = static_cast<std::ptrdiff_t>(buffer_.width);
    // A backdrop of another size, or a forgotten one, is not copied. In the packed copy, row 10
    // and column 5 of a 720 pixel wide buffer is element 10 * 720 + 5 = 7205.
    if (backdrop_.size() == static_cast<std::size_t>(width) * buffer_.height) {
        for (int y = inside.top; y < inside.bottom; ++y) {
            const auto from = backdrop_.begin() + y * width;
            std::copy(
                from + inside.left, from + inside.right,
                buffer_.pixels + static_cast<std::ptrdiff_t>(y) * buffer_.pitch + inside.left);
        }
    }
    // The copy above may restore margin pixels too; drawing from here on is held to the canvas.
    setClip(buffer_, inside.intersected(canvasArea()));
}

void SoftPainter::endFrame() {
    // With no begin call since the last endFrame, changed_ still holds the previous frame's
    // rectangles and would report them again.
    if (!framing_) {
        changed_.clear();  // a frame that changed nothing (a veil's colour, say)
    }
    framing_ = false;
}

bool SoftPainter::showVeil(const Color& color) {
    // When veils are not shown apart, a transparent colour is stored, which shownPixel() skips by
    // its alpha, and the answer is false.
    veil_ = veilsApart_ ? color : Color{0, 0, 0, 0};
    return veilsApart_;
}

namespace {

// Lays a picture of `width` x `height` source pixels, shown `outWidth` x `outHeight` output
// pixels large and turned counter-clockwise, centred on an output point. `sample(u, v, rgba)`
// reads the source with bilinear filtering at source coordinates; it answers false outside.
template <class Sample>
void blitTurned(PixelBuffer& target, Vec2 middle, float outWidth, float outHeight, float rotation,
                int width, int height, const Color& tint, Sample sample) {
    // Walks the output pixels around the turned picture and maps each one back into the source, so
    // a turned or enlarged picture has no holes.
    const float turn = rotation * kPi / 180.0f;
    const float cs = std::cos(turn);
    const float sn = std::sin(turn);
    const float halfW = outWidth * 0.5f;
    const float halfH = outHeight * 0.5f;
    // Half the size of the upright box around the turned picture, plus a pixel for soft edges. A
    // 40 x 20 picture turned by 90 degrees reaches 11 pixels sideways and 21 up and down.
    const float reachX = std::abs(halfW * cs) + std::abs(halfH * sn) + 1;
    const float reachY = std::abs(halfW * sn) + std::abs(halfH * cs) + 1;
    const int x0 = std::max(target.clipLeft, static_cast<int>(std::floor(middle.x - reachX)));
    const int x1 = std::min(target.clipRight, static_cast<int>(std::ceil(middle.x + reachX)));
    const int y0 = std::max(target.clipTop, static_cast<int>(std::floor(middle.y - reachY)));
    const int y1 = std::min(target.clipBottom, static_cast<int>(std::ceil(middle.y + reachY)));
    // Source pixels per output pixel, so the output size must not be zero. A sprite 64 pixels wide
    // shown 128 wide gives 0.5.
    const float perU = static_cast<float>(width) / outWidth;
    const float perV = static_cast<float>(height) / outHeight;
    const std::uint32_t tr = toByte(tint.r);
    const std::uint32_t tg = toByte(tint.g);
    const std::uint32_t tb = toByte(tint.b);
    const std::uint32_t ta = toByte(tint.a);
    for (int y = y0; y < y1; ++y) {
        // The loop bounds are already cut to the clip, so the writes need no test of their own as
        // long as the clip lies inside the buffer.
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        for (int x = x0; x < x1; ++x) {
            // Measured from the middle of the output pixel, hence the half.
            const float ox = static_cast<float>(x) + 0.5f - middle.x;
            const float oy = static_cast<float>(y) + 0.5f - middle.y;
            // Back from the screen into the picture's own (unturned, y-down) axes.
            const float sx = ox * cs - oy * sn;
            const float sy = ox * sn + oy * cs;
            // Taking off half a pixel makes whole numbers mean texel middles. Unturned and at full
            // size, the first output pixel lies 0.5 from the left edge and gives u = 0, exactly
            // texel 0.
            const float u = (sx + halfW) * perU - 0.5f;
            const float v = (sy + halfH) * perV - 0.5f;
            std::array<float, 4> rgba{};
            if (!sample(u, v, rgba)) {
                continue;
            }
            // Tints a channel and rounds it: 200 tinted by 128 is 100.39, stored as 100. The
            // colour is not yet multiplied by alpha here, because blendPixel does that.
            const auto channel = [](float value, std::uint32_t by) {
                return static_cast<std::uint32_t>(
                    std::clamp(value, 0.0f, 255.0f) * static_cast<float>(by) / 255.0f + 0.5f);
            };
            blendRgb(target, row[x], channel(rgba[0], tr), channel(rgba[1], tg),
                     channel(rgba[2], tb), channel(rgba[3], ta));
        }
    }
}

// Bilinear reads of one channel set, with transparent beyond the edges.
template <class Read>
bool bilinear(float u, float v, int width, int height, int channels, Read read,
              std::array<float, 4>& out) {
    // Between -1 and the size, at least one of the four neighbouring texels exists; outside that
    // range there is nothing to read.
    if (u <= -1 || v <= -1 || u >= static_cast<float>(width) || v >= static_cast<float>(height)) {
        return false;
    }
    // Rounding down matters below zero: u = -0.25 gives texel -1 and fraction 0.75, where a plain
    // cast would give texel 0 and a negative fraction.
    const int iu = static_cast<int>(std::floor(u));
    const int iv = static_cast<int>(std::floor(v));
    const float fu = u - static_cast<float>(iu);
    const float fv = v - static_cast<float>(iv);
    std::array<float, 4> sum{};
    float alphaWeight = 0;
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const int px = iu + dx;
            const int py = iv + dy;
            // A missing neighbour adds nothing, and the other weights are not raised to make up
            // for it, so alpha fades out across the edge.
            if (px < 0 || py < 0 || px >= width || py >= height) {
                continue;
            }
            // The four weights add up to 1: fractions 0.25 and 0.5 give 0.375 and 0.125 on each of
            // the two rows.
            const float weight = (dx ? fu : 1 - fu) * (dy ? fv : 1 - fv);
            std::array<float, 4> texel = read(px, py);
            // Colour is weighted by alpha, so transparent texels do not darken the edge.
            for (int c = 0; c < 3 && channels == 4; ++c) {
                sum[static_cast<std::size_t>(c)] +=
                    texel[static_cast<std::size_t>(c)] * texel[3] * weight;
            }
            sum[3] += texel[3] * weight;
            alphaWeight += texel[3] * weight;
        }
    }
    // alphaWeight grows by the same amounts as sum[3], so this test also keeps the division below
    // away from zero.
    if (sum[3] <= 0) {
        return false;
    }
    if (channels == 4) {
        for (int c = 0; c < 3; ++c) {
            // Takes the alpha weight out again. An opaque texel of red 255 and a transparent one,
            // half each, sum to 32512.5 over 127.5, which is red 255 again at alpha 127.5.
            out[static_cast<std::size_t>(c)] = sum[static_cast<std::size_t>(c)] / alphaWeight;
        }
    } else {
        // With one channel the texel's alpha is all that counts; white lets the tint decide the
        // colour.
        out[0] = out[1] = out[2] = 255;
    }
    out[3] = sum[3];
    return true;
}

}  // namespace

void SoftPainter::drawImage(const ImageDraw& image) {
    // Nothing is drawn while a layer is collected; a copy of the call waits for
    // endOverlayPicture(), which sends it through here again.
    if (collecting_) {
        collected_.push_back({false, image, {}});
        return;
    }
    if (fit_.scale <= 0) {
        return;
    }
    // The sign of a size is dropped, so a negative width draws like the positive one, without
    // mirroring.
    const float halfWidth = std::abs(image.size.x) * 0.5f;
    const float halfHeight = std::abs(image.size.y) * 0.5f;
    if (halfWidth <= 0 || halfHeight <= 0) {
        return;
    }
    if (image.shape == Shape::Sprite) {
        const SpriteImage* sprite = labels_.sprite(image.sprite ? *image.sprite : std::string());
        if (sprite == nullptr) {
            return;
        }
        // Texels are four bytes each, row after row, with alpha last.
        const auto read = [sprite](int x, int y) {
            const unsigned char* p =
                &sprite->rgba[(static_cast<std::size_t>(y) * sprite->width + x) * 4];
            return std::array<float, 4>{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
        };
        blitTurned(buffer_, canvasToOutput(fit_, image.centre), 2 * halfWidth * fit_.scale,
                   2 * halfHeight * fit_.scale, image.rotation, sprite->width, sprite->height,
                   image.color, [&](float u, float v, std::array<float, 4>& out) {
                       return bilinear(u, v, sprite->width, sprite->height, 4, read, out);
                   });
        return;
    }
    RasterShape raster;
    raster.centre = canvasToOutput(fit_, image.centre);
    raster.halfWidth = halfWidth * fit_.scale;
    raster.halfHeight = halfHeight * fit_.scale;
    float radius = 0;
    // Picks the form for the rasteriser. The radius is worked out in canvas units and scaled
    // afterwards; shapes not named here keep a radius of zero.
    switch (image.shape) {
        case Shape::Circle:
            raster.ellipse = true;
            break;
        case Shape::Bar:
            // Half the shorter side rounds the ends fully: a 100 x 20 bar gets a radius of 10.
            radius = std::min(halfWidth, halfHeight);
            break;
        case Shape::Star:
            raster.star = true;
            break;
        case Shape::RoundedRect:
        case Shape::VerticalGradient:
            // The upper limit is above zero because empty sizes returned earlier, so the clamp's
            // bounds are in order.
            radius = std::clamp(image.cornerRadius, 0.0f, std::min(halfWidth, halfHeight));
            break;
        default:
            break;
    }
    raster.cornerRadius = radius * fit_.scale;
    const float turn = image.rotation * kPi / 180.0f;
    raster.cosTurn = std::cos(turn);
    raster.sinTurn = std::sin(turn);
    // An outline is held to half the shorter side, so it cannot be wider than the shape has room
    // for.
    const float outline = std::min(image.outlineWidth, std::min(halfWidth, halfHeight));
    fillShape(buffer_, raster, image.color, image.color2, image.shape == Shape::VerticalGradient,
              {image.outlineColor, outline * fit_.scale});
}

// Carries a label from placing to drawing or measuring; the middle and the size are in output
// pixels.
struct SoftPainter::LabelPlace {
    const LabelBitmap* bitmap = nullptr;
    Vec2 middle;
    float width = 0;
    float height = 0;
};

bool SoftPainter::placeLabel(const TextDraw& draw, LabelPlace& place) {
    // The key takes in the current scale and the bitmap is used at its own size, so its width and
    // height are not scaled again. Drawing and measuring both come through here, so they agree on
    // where a label lies.
    const TextKey key = labelKey(draw, fit_.scale);
    if (key.text.empty()) {
        return false;
    }
    place.bitmap = labels_.label(key);
    if (place.bitmap == nullptr) {
        return false;
    }
    place.width = static_cast<float>(place.bitmap->width);
    place.height = static_cast<float>(place.bitmap->height);
    const Vec2 centre = labelMiddle(draw, place.width, fit_.scale);
    place.middle = canvasToOutput(fit_, centre);
    // The left and top edges are rounded, not the middle, since an odd size has its middle on a
    // half pixel. A middle of 100.3 with width 31 puts the edge at 84.8; it moves to 85 and the
    // middle to 100.5.
    if (draw.rotation == 0) {
        // An unturned label lands on whole pixels and stays sharp.
        place.middle.x = std::round(place.middle.x - place.width * 0.5f) + place.width * 0.5f;
        place.middle.y = std::round(place.middle.y - place.height * 0.5f) + place.height * 0.5f;
    }
    return true;
}

// Where the rasteriser and the picture blits may reach beyond a shape's own box: the soft edge
// and the row rounding, with a pixel to spare.
constexpr float kReachPad = 2.0f;

PixelRect SoftPainter::reachAnywhere(const ImageDraw& image) {
    if (fit_.scale <= 0) {
        return {};
    }
    // Repeats drawImage()'s sizes and early exits, so an image with an empty side reaches nowhere.
    // Keep the two in step, or a partial redraw could miss pixels.
    const float halfWidth = std::abs(image.size.x) * 0.5f * fit_.scale;
    const float halfHeight = std::abs(image.size.y) * 0.5f * fit_.scale;
    if (halfWidth <= 0 || halfHeight <= 0) {
        return {};
    }
    return turnedBoxReach(canvasToOutput(fit_, image.centre), halfWidth, halfHeight, image.rotation,
                          kReachPad);
}

PixelRect SoftPainter::reachAnywhere(const TextDraw& text) {
    LabelPlace place;
    if (!placeLabel(text, place)) {
        return {};
    }
    return turnedBoxReach(place.middle, place.width * 0.5f, place.height * 0.5f, text.rotation,
                          kReachPad);
}

PixelRect SoftPainter::reach(const ImageDraw& image) {
    // Cut to the canvas because a frame's clip lets no drawing out of it.
    return reachAnywhere(image).intersected(canvasArea());
}

PixelRect SoftPainter::reach(const TextDraw& text) {
    return reachAnywhere(text).intersected(canvasArea());
}

Vec2 SoftPainter::layerPlace(Vec2 origin) {
    if (fit_.scale <= 0) {
        return origin;
    }
    // Snaps a layer's origin to a whole output pixel and answers in canvas units. At scale 1.5
    // with no offset, 10.3 lands on 15.45, snaps to 15 and comes back as 10.
    const Vec2 at = canvasToOutput(fit_, origin);
    return outputToCanvas(fit_, {std::round(at.x), std::round(at.y)});
}

void SoftPainter::beginOverlayPicture(std::size_t slot, Vec2 place) {
    collecting_ = true;
    collectingSlot_ = slot;
    collectingPlace_ = place;
    // Drops calls left from an earlier collection, such as one that ended without a picture.
    collected_.clear();
}

bool SoftPainter::endOverlayPicture() {
    // Must be cleared before the replay, or the draw calls below would append to the very list
    // being walked.
    collecting_ = false;
    const std::size_t slot = collectingSlot_;
    if (fit_.scale <= 0) {
        return false;
    }
    // The picture's own coordinates: its origin where it lands within a pixel at its place (on
    // a corner, for a layer moved by whole pixels), on pixel (0, 0) for now, to find its bounds.
    const Fit placed = fit_;
    // Measuring and drawing both read fit_, so it is replaced for the time being; each way out
    // from here has to put the frame's fit back.
    fit_ = layerFit(placed, collectingPlace_);
    PixelRect bounds;
    for (const LayerCall& call : collected_) {
        // Measured without cutting to the canvas, since part of the layer may lie outside now and
        // move into view later.
        bounds = bounds.united(call.isText ? reachAnywhere(call.text) : reachAnywhere(call.image));
    }
    // A layer far larger than the output is not worth a picture of its own.
    const long long most = 2LL * std::max(buffer_.width, 1) * std::max(buffer_.height, 1);
    // The limit is twice the buffer's pixel count, 1,843,200 for 720 x 1280. On refusal the slot
    // keeps whatever it held before.
    if (bounds.area() > most) {
        fit_ = placed;
        return false;
    }
    // The two lists grow together, and before the reference below is taken, because growing may
    // move the pictures.
    if (pictures_.size() <= slot) {
        pictures_.resize(slot + 1);
        picturesKept_.resize(slot + 1, 0);
    }
    OverlayPicture& picture = pictures_[slot];
    picture.width = std::max(bounds.right - bounds.left, 0);
    picture.height = std::max(bounds.bottom - bounds.top, 0);
    // Shifts the bounds to start at pixel (0, 0): a left edge at -12 gives an origin at column 12.
    picture.originX = -bounds.left;
    picture.originY = -bounds.top;
    // Zero is fully transparent, and this also wipes the slot's earlier picture.
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    picture.version = ++pictureVersions_;
    fit_ = layerFit(placed, collectingPlace_, picture.originX, picture.originY);
    // Copies the buffer's description, not its pixels. The byte order is left as it is in buffer_,
    // so the picture shares it, and restoring the copy brings the frame's clip back too.
    const PixelBuffer under = buffer_;
    buffer_.pixels = picture.pixels.data();
    buffer_.width = picture.width;
    buffer_.height = picture.height;
    buffer_.pitch = picture.width;
    setClip(buffer_, {0, 0, picture.width, picture.height});
    if (picture.width > 0 && picture.height > 0) {
        for (const LayerCall& call : collected_) {
            if (call.isText) {
                drawText(call.text);
            } else {
                drawImage(call.image);
            }
        }
    }
    buffer_ = under;
    fit_ = placed;
    collected_.clear();
    // A layer that drew nothing counts as kept as well; its picture has no pixels and so covers
    // nothing.
    picturesKept_[slot] = 1;
    return true;
}

bool SoftPainter::hasOverlayPicture(std::size_t slot) const {
    return slot < picturesKept_.size() && picturesKept_[slot] != 0;
}

void SoftPainter::showOverlays(const std::vector<Overlay>& overlays) {
    shown_.clear();
    for (const Overlay& overlay : overlays) {
        ShownOverlay shown;
        shown.picture = overlay.picture;
        shown.color = overlay.color;
        shown.dimsWindow = overlay.dimsWindow;
        if (overlay.picture) {
            // A picture that was forgotten or not yet drawn is left out of the list rather than
            // shown stale.
            if (!hasOverlayPicture(overlay.slot)) {
                continue;
            }
            const OverlayPicture& picture = pictures_[overlay.slot];
            const Vec2 at = canvasToOutput(fit_, overlay.origin);
            shown.slot = overlay.slot;
            // The origin goes to the nearest pixel and the picture's own offset is taken off: an
            // origin at 100.4 with originX 12 puts the left edge at 88.
            shown.left = static_cast<int>(std::lround(at.x)) - picture.originX;
            shown.top = static_cast<int>(std::lround(at.y)) - picture.originY;
        }
        shown_.push_back(shown);
    }
}

void SoftPainter::drawText(const TextDraw& draw) {
    if (collecting_) {
        collected_.push_back({true, {}, draw});
        return;
    }
    LabelPlace place;
    if (!placeLabel(draw, place)) {
        return;
    }
    const LabelBitmap* bitmap = place.bitmap;
    const float width = place.width;
    const float height = place.height;
    const Vec2 middle = place.middle;
    const auto channel = [](float value, std::uint32_t by) {
        return static_cast<std::uint32_t>(
            std::clamp(value, 0.0f, 255.0f) * static_cast<float>(by) / 255.0f + 0.5f);
    };
    if (draw.rotation == 0) {
        // An unturned label sits on whole pixels, one texel each: the turned path's bilinear
        // read gives each pixel its own texel, so it is copied straight, tinted the same way.
        const int left = static_cast<int>(std::lround(middle.x - width * 0.5f));
        const int top = static_cast<int>(std::lround(middle.y - height * 0.5f));
        // The colour is the same for the whole label, as coverage changes just the alpha. The 256
        // possible alphas are worked out once, leaving a table lookup per pixel.
        const std::uint32_t r = channel(255, toByte(draw.color.r));
        const std::uint32_t g = channel(255, toByte(draw.color.g));
        const std::uint32_t b = channel(255, toByte(draw.color.b));
        const std::uint32_t tintAlpha = toByte(draw.color.a);
        std::array<std::uint32_t, 256> alphaOf{};
        for (std::uint32_t cover = 0; cover < 256; ++cover) {
            alphaOf[cover] = channel(static_cast<float>(cover), tintAlpha);
        }
        // Cut to both the clip and the bitmap, so x - left and y - top stay inside the coverage
        // rows.
        const int x0 = std::max(buffer_.clipLeft, left);
        const int x1 = std::min(buffer_.clipRight, left + bitmap->width);
        const int y0 = std::max(buffer_.clipTop, top);
        const int y1 = std::min(buffer_.clipBottom, top + bitmap->height);
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* row = buffer_.pixels + static_cast<std::ptrdiff_t>(y) * buffer_.pitch;
            const unsigned char* cover =
                &bitmap->coverage[static_cast<std::size_t>(y - top) * bitmap->width];
            for (int x = x0; x < x1; ++x) {
                blendRgb(buffer_, row[x], r, g, b, alphaOf[cover[x - left]]);
            }
        }
        return;
    }
    // A turned label is read as white with its coverage as alpha, and the tint supplies the
    // colour.
    const auto read = [bitmap](int x, int y) {
        return std::array<float, 4>{
            255, 255, 255,
            float(bitmap->coverage[static_cast<std::size_t>(y) * bitmap->width + x])};
    };
    blitTurned(buffer_, middle, width, height, draw.rotation, bitmap->width, bitmap->height,
               draw.color, [&](float u, float v, std::array<float, 4>& out) {
                   return bilinear(u, v, bitmap->width, bitmap->height, 1, read, out);
               });
}

std::uint32_t SoftPainter::shownPixel(int x, int y) const {
    // The position must lie inside the buffer; nothing here checks it. The veil goes on first,
    // then the overlays in list order, all on this copy.
    std::uint32_t pixel = buffer_.pixels[static_cast<std::ptrdiff_t>(y) * buffer_.pitch + x];
    // A veil shown apart, and the overlays, are in the picture a player sees.
    const PixelRect canvas = canvasArea();
    const bool inCanvas =
        x >= canvas.left && x < canvas.right && y >= canvas.top && y < canvas.bottom;
    if (veil_.a > 0 && inCanvas) {
        blendRgb(buffer_, pixel, toByte(veil_.r), toByte(veil_.g), toByte(veil_.b),
                 toByte(veil_.a));
    }
    for (const ShownOverlay& overlay : shown_) {
        if (!overlay.picture) {
            // Outside the canvas, just a veil that dims the window counts.
            if (!inCanvas && !overlay.dimsWindow) {
                continue;
            }
            blendRgb(buffer_, pixel, toByte(overlay.color.r), toByte(overlay.color.g),
                     toByte(overlay.color.b), toByte(overlay.color.a));
            continue;
        }
        const OverlayPicture& picture = pictures_[overlay.slot];
        const int px = x - overlay.left;
        const int py = y - overlay.top;
        if (!inCanvas || px < 0 || py < 0 || px >= picture.width || py >= picture.height) {
            continue;
        }
        // Premultiplied over: the picture's colour plus what is under it, by what it leaves.
        const std::uint32_t over =
            picture.pixels[static_cast<std::size_t>(py) * picture.width + px];
        // The overlay's colour already holds its alpha, so only the pixel beneath is scaled: 128
        // at alpha 128 over 200 is 128 + (200 * 127 + 127) / 255 = 228.
        const std::uint32_t keep = 255 - (over >> 24);
        std::uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const std::uint32_t channel =
                ((over >> shift) & 0xFF) + (((pixel >> shift) & 0xFF) * keep + 127) / 255;
            // Capped so that a sum above 255 cannot carry into the next channel.
            out |= std::min<std::uint32_t>(channel, 255) << shift;
        }
        pixel = out;
    }
    const std::uint32_t low = pixel & 0xFF;
    const std::uint32_t high = (pixel >> 16) & 0xFF;
    // Puts red on top whichever end of the pixel it was stored in; green is in place already.
    return ((buffer_.redLow ? low : high) << 16) | (pixel & 0xFF00u) |
           (buffer_.redLow ? high : low);
}

void SoftPainter::readPixel(int x, int y, unsigned char* rgb) const {
    const std::uint32_t pixel = shownPixel(x, y);
    rgb[0] = static_cast<unsigned char>(pixel >> 16);
    rgb[1] = static_cast<unsigned char>(pixel >> 8);
    rgb[2] = static_cast<unsigned char>(pixel);
}

std::string SoftPainter::screenshot(const std::string& path) {
    if (screenshotsWhole_) {
        return screenshotWhole(path);
    }
    const int width = static_cast<int>(Canvas::referenceWidth);
    // The height follows the fit, so the picture is as tall as the canvas the buffer's shape gave.
    const int height = static_cast<int>(std::lround(fit_.canvasHeight));
    if (fit_.scale <= 0 || buffer_.pixels == nullptr) {
        return "nothing has been drawn yet";
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The output pixel under the middle of this canvas pixel.
            const int sx = std::clamp(
                static_cast<int>(
                    std::floor(fit_.offsetX + (static_cast<float>(x) + 0.5f) * fit_.scale)),
                0, buffer_.width - 1);
            // Takes the nearest pixel without smoothing: at scale 2 with no offset, canvas row 3
            // reads output row 7. The clamp catches positions that fall just past the edge.
            const int sy = std::clamp(
                static_cast<int>(
                    std::floor(fit_.offsetY + (static_cast<float>(y) + 0.5f) * fit_.scale)),
                0, buffer_.height - 1);
            readPixel(sx, sy, &rgb[(static_cast<std::size_t>(y) * width + x) * 3]);
        }
    }
    return writePng(path, width, height, rgb);
}

float SoftPainter::canvasHeight() {
    // Works on a copy and does not call target(), so asking for the height leaves the buffer, the
    // clip and the kept picture alone.
    PixelBuffer next = buffer_;
    if (source_) {
        next = source_();
    }
    // Without a usable size the reference height stands in.
    return next.width > 0 && next.height > 0 ? fitCanvas(next.width, next.height).canvasHeight
                                             : Canvas::referenceHeight;
}

std::string SoftPainter::screenshotWhole(const std::string& path) {
    if (buffer_.pixels == nullptr || buffer_.width <= 0 || buffer_.height <= 0) {
        return "nothing has been drawn yet";
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(buffer_.width) * buffer_.height * 3);
    for (int y = 0; y < buffer_.height; ++y) {
        for (int x = 0; x < buffer_.width; ++x) {
            // Read through readPixel(), so a veil or overlays shown apart are in this picture too.
            readPixel(x, y, &rgb[(static_cast<std::size_t>(y) * buffer_.width + x) * 3]);
        }
    }
    return writePng(path, buffer_.width, buffer_.height, rgb);
}

}  // namespace sw::platform
