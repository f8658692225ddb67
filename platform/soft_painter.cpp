#include "platform/soft_painter.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "engine/files.h"
#include "engine/log.h"
#include "platform/label_layout.h"

namespace sw::platform {

namespace {

constexpr float kPi = 3.14159265358979f;
// Label bitmaps kept for reuse; a screen shows a few dozen, tweened ones a few more.
constexpr std::size_t kTextCacheSize = 256;
// Glyph bitmaps kept before the cache starts again; a few sizes of one alphabet fit easily.
constexpr std::size_t kGlyphCacheSize = 4096;

std::uint32_t toByte(float unit) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

// The next code point of UTF-8 text; a broken sequence reads as U+FFFD and moves on one byte.
char32_t nextCodePoint(const std::string& text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
        ++at;
        return 0xFFFD;
    }
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        if ((next >> 6) != 2) {
            ++at;
            return 0xFFFD;
        }
        point = (point << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(extra) + 1;
    return point;
}

// Lays a colour over a pixel with the given coverage (0..255); `low` and `high` are the colour's
// channels for the pixel's lowest and third bytes (red and blue, or blue and red). The picture
// stays opaque.
inline void blendPixel(std::uint32_t& pixel, std::uint32_t low, std::uint32_t middle,
                       std::uint32_t high, std::uint32_t alpha) {
    if (alpha == 0) {
        return;
    }
    const std::uint32_t keep = 255 - alpha;
    const std::uint32_t d0 = pixel & 0xFF;
    const std::uint32_t d1 = (pixel >> 8) & 0xFF;
    const std::uint32_t d2 = (pixel >> 16) & 0xFF;
    const auto mix = [&](std::uint32_t s, std::uint32_t d) {
        return (s * alpha + d * keep + 127) / 255;
    };
    pixel = 0xFF000000u | (mix(high, d2) << 16) | (mix(middle, d1) << 8) | mix(low, d0);
}

// As blendPixel, for red, green and blue in the buffer's byte order.
inline void blendRgb(const PixelBuffer& target, std::uint32_t& pixel, std::uint32_t r,
                     std::uint32_t g, std::uint32_t b, std::uint32_t alpha) {
    if (target.redLow) {
        blendPixel(pixel, r, g, b, alpha);
    } else {
        blendPixel(pixel, b, g, r, alpha);
    }
}

struct Glyph {
    std::vector<unsigned char> bitmap;
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen to the bitmap's left edge
    int top = 0;   // from the baseline to the bitmap's top edge (negative: above)
    float advance = 0;
};

// A label laid out and rendered once: coverage of white text, tinted when drawn.
struct TextBitmap {
    std::vector<unsigned char> coverage;
    int width = 0;
    int height = 0;
};

struct Face {
    std::string bytes;
    stbtt_fontinfo info{};
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
};

struct Sprite {
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
};

}  // namespace

struct SoftPainter::Fonts {
    std::map<Text::Weight, std::optional<Face>> faces;  // none: failed once, already logged
    std::map<std::tuple<Text::Weight, int, char32_t>, Glyph> glyphs;
    std::list<std::pair<TextKey, TextBitmap>> texts;  // newest first
    std::map<TextKey, std::list<std::pair<TextKey, TextBitmap>>::iterator> textIndex;
    std::map<std::string, std::optional<Sprite>> sprites;

    const Face* face(const std::string& assetsDir, Text::Weight weight) {
        auto found = faces.find(weight);
        if (found != faces.end()) {
            return found->second ? &*found->second : nullptr;
        }
        std::optional<Face>& slot = faces[weight];
        const std::string path = Files::combine(assetsDir, fontFile(weight));
        auto bytes = Files::readAll(path);
        if (!bytes) {
            logError("could not open the font " + path);
            return nullptr;
        }
        slot.emplace();
        slot->bytes = std::move(*bytes);
        const auto* data = reinterpret_cast<const unsigned char*>(slot->bytes.data());
        const int offset = stbtt_GetFontOffsetForIndex(data, 0);
        if (offset < 0 || stbtt_InitFont(&slot->info, data, offset) == 0) {
            logError("could not read the font " + path);
            slot.reset();
            return nullptr;
        }
        stbtt_GetFontVMetrics(&slot->info, &slot->ascent, &slot->descent, &slot->lineGap);
        return &*slot;
    }

    const Glyph& glyph(const Face& font, Text::Weight weight, int pixelSize, char32_t point) {
        const auto key = std::make_tuple(weight, pixelSize, point);
        if (auto found = glyphs.find(key); found != glyphs.end()) {
            return found->second;
        }
        if (glyphs.size() >= kGlyphCacheSize) {
            glyphs.clear();
        }
        Glyph made;
        const float scale =
            stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(pixelSize));
        int index = stbtt_FindGlyphIndex(&font.info, static_cast<int>(point));
        if (index == 0 && point != 0xFFFD) {
            index = stbtt_FindGlyphIndex(&font.info, 0xFFFD);
        }
        int advance = 0;
        int bearing = 0;
        stbtt_GetGlyphHMetrics(&font.info, index, &advance, &bearing);
        made.advance = static_cast<float>(advance) * scale;
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        stbtt_GetGlyphBitmapBox(&font.info, index, scale, scale, &x0, &y0, &x1, &y1);
        made.width = std::max(0, x1 - x0);
        made.height = std::max(0, y1 - y0);
        made.left = x0;
        made.top = y0;
        if (made.width > 0 && made.height > 0) {
            made.bitmap.assign(static_cast<std::size_t>(made.width) * made.height, 0);
            stbtt_MakeGlyphBitmap(&font.info, made.bitmap.data(), made.width, made.height,
                                  made.width, scale, scale, index);
        }
        return glyphs.emplace(key, std::move(made)).first->second;
    }

    float measure(const Face& font, const TextKey& key, const std::string& line) {
        float width = 0;
        for (std::size_t at = 0; at < line.size();) {
            width += glyph(font, key.weight, key.pixelSize, nextCodePoint(line, at)).advance;
        }
        return width;
    }

    // Line breaks in the text break; a line longer than the box wraps at its spaces.
    std::vector<std::string> lines(const Face& font, const TextKey& key) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start <= key.text.size()) {
            std::size_t end = key.text.find('\n', start);
            if (end == std::string::npos) {
                end = key.text.size();
            }
            const std::string paragraph = key.text.substr(start, end - start);
            if (key.boxWidth <= 0 ||
                measure(font, key, paragraph) <= static_cast<float>(key.boxWidth)) {
                out.push_back(paragraph);
            } else {
                std::string current;
                std::size_t word = 0;
                while (word <= paragraph.size()) {
                    std::size_t space = paragraph.find(' ', word);
                    if (space == std::string::npos) {
                        space = paragraph.size();
                    }
                    const std::string piece = paragraph.substr(word, space - word);
                    const std::string tried = current.empty() ? piece : current + " " + piece;
                    if (!current.empty() &&
                        measure(font, key, tried) > static_cast<float>(key.boxWidth)) {
                        out.push_back(current);
                        current = piece;
                    } else {
                        current = tried;
                    }
                    word = space + 1;
                }
                out.push_back(current);
            }
            start = end + 1;
        }
        return out;
    }

    const TextBitmap* text(const std::string& assetsDir, const TextKey& key) {
        if (auto found = textIndex.find(key); found != textIndex.end()) {
            texts.splice(texts.begin(), texts, found->second);
            const TextBitmap& entry = found->second->second;
            return entry.width > 0 ? &entry : nullptr;
        }
        TextBitmap made;
        if (const Face* font = face(assetsDir, key.weight)) {
            render(*font, key, made);
        } else if (faces.count(key.weight) > 0 && !faces[key.weight]) {
            return nullptr;
        }
        texts.emplace_front(key, std::move(made));
        textIndex[key] = texts.begin();
        if (texts.size() > kTextCacheSize) {
            textIndex.erase(texts.back().first);
            texts.pop_back();
        }
        return texts.front().second.width > 0 ? &texts.front().second : nullptr;
    }

    void render(const Face& font, const TextKey& key, TextBitmap& out) {
        const float scale =
            stbtt_ScaleForMappingEmToPixels(&font.info, static_cast<float>(key.pixelSize));
        const int ascent = static_cast<int>(std::ceil(static_cast<float>(font.ascent) * scale));
        const int lineHeight =
            static_cast<int>(std::ceil(static_cast<float>(font.ascent - font.descent) * scale));
        const int lineSkip = static_cast<int>(
            std::lround(static_cast<float>(font.ascent - font.descent + font.lineGap) * scale));
        const std::vector<std::string> laid = lines(font, key);
        std::vector<float> widths;
        float widest = 0;
        for (const std::string& line : laid) {
            widths.push_back(measure(font, key, line));
            widest = std::max(widest, widths.back());
        }
        out.width = static_cast<int>(std::ceil(widest));
        out.height = lineHeight + lineSkip * static_cast<int>(laid.size() - 1);
        if (out.width <= 0 || out.height <= 0) {
            out.width = 0;
            return;
        }
        out.coverage.assign(static_cast<std::size_t>(out.width) * out.height, 0);
        for (std::size_t i = 0; i < laid.size(); ++i) {
            float pen = 0;
            if (key.align == TextAlign::Center) {
                pen = std::floor((widest - widths[i]) * 0.5f);
            } else if (key.align == TextAlign::Right) {
                pen = widest - widths[i];
            }
            const int baseline = ascent + lineSkip * static_cast<int>(i);
            for (std::size_t at = 0; at < laid[i].size();) {
                const Glyph& g = glyph(font, key.weight, key.pixelSize, nextCodePoint(laid[i], at));
                const int left = static_cast<int>(std::lround(pen)) + g.left;
                const int top = baseline + g.top;
                for (int y = 0; y < g.height; ++y) {
                    const int row = top + y;
                    if (row < 0 || row >= out.height) {
                        continue;
                    }
                    for (int x = 0; x < g.width; ++x) {
                        const int column = left + x;
                        if (column < 0 || column >= out.width) {
                            continue;
                        }
                        unsigned char& cell =
                            out.coverage[static_cast<std::size_t>(row) * out.width + column];
                        cell = static_cast<unsigned char>(std::min(
                            255, cell + g.bitmap[static_cast<std::size_t>(y) * g.width + x]));
                    }
                }
                pen += g.advance;
            }
        }
    }

    const Sprite* sprite(const std::string& assetsDir, const std::string& name) {
        if (auto found = sprites.find(name); found != sprites.end()) {
            return found->second ? &*found->second : nullptr;
        }
        std::optional<Sprite>& slot = sprites[name];
        for (const std::string& candidate : {name, name + ".png"}) {
            if (name.empty()) {
                break;
            }
            int width = 0;
            int height = 0;
            int channels = 0;
            const std::string path = Files::combine(assetsDir, candidate);
            if (unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4)) {
                slot.emplace();
                slot->width = width;
                slot->height = height;
                slot->rgba.assign(data, data + static_cast<std::size_t>(width) * height * 4);
                stbi_image_free(data);
                return &*slot;
            }
        }
        logError("could not load the sprite \"" + name + "\"");
        return nullptr;
    }
};

SoftPainter::SoftPainter(std::string assetsDir)
    : assetsDir_(std::move(assetsDir)), fonts_(std::make_unique<Fonts>()) {
    resize(static_cast<int>(Canvas::referenceWidth), static_cast<int>(Canvas::referenceHeight));
}

SoftPainter::~SoftPainter() = default;

void SoftPainter::target(const PixelBuffer& target) {
    const bool same = target.pixels == buffer_.pixels && target.width == buffer_.width &&
                      target.height == buffer_.height && target.pitch == buffer_.pitch &&
                      target.redLow == buffer_.redLow;
    buffer_ = target;
    if (buffer_.pixels == nullptr) {
        buffer_.width = buffer_.height = 0;  // nothing to draw on: every call is clipped away
    }
    buffer_.width = std::max(buffer_.width, 0);
    buffer_.height = std::max(buffer_.height, 0);
    setClip(buffer_, {0, 0, buffer_.width, buffer_.height});
    if (!same) {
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
    if (!own_.empty() && buffer_.pixels == own_.data() && width == buffer_.width &&
        height == buffer_.height) {
        return;
    }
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
    source_ = std::move(source);
}

PixelRect SoftPainter::outputArea() {
    if (source_ && !framing_) {
        target(source_());
    }
    return {0, 0, buffer_.width, buffer_.height};
}

void SoftPainter::forgetPicture() {
    pictureKept_ = false;
    backdrop_.clear();
}

PixelRect SoftPainter::canvasArea() const {
    return canvasPixels(fit_, buffer_.width, buffer_.height);
}

void SoftPainter::startFrame() {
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
    changed_.assign(1, whole);
    setClip(buffer_, whole);
    if (whole.empty()) {
        return;
    }
    clearToMargins(margins);
    // Nothing spills into the margins: the canvas is a window onto the scene.
    setClip(buffer_, canvasArea());
    pictureKept_ = true;
}

void SoftPainter::beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) {
    startFrame();
    const PixelRect inside = area.intersected({0, 0, buffer_.width, buffer_.height});
    changed_.push_back(inside);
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
    if (backdrop_.size() == static_cast<std::size_t>(width) * buffer_.height) {
        for (int y = inside.top; y < inside.bottom; ++y) {
            const auto from = backdrop_.begin() + y * width;
            std::copy(
                from + inside.left, from + inside.right,
                buffer_.pixels + static_cast<std::ptrdiff_t>(y) * buffer_.pitch + inside.left);
        }
    }
    setClip(buffer_, inside.intersected(canvasArea()));
}

void SoftPainter::endFrame() {
    framing_ = false;
}

namespace {

// Lays a picture of `width` x `height` source pixels, shown `outWidth` x `outHeight` output
// pixels large and turned counter-clockwise, centred on an output point. `sample(u, v, rgba)`
// reads the source with bilinear filtering at source coordinates; it answers false outside.
template <class Sample>
void blitTurned(PixelBuffer& target, Vec2 middle, float outWidth, float outHeight, float rotation,
                int width, int height, const Color& tint, Sample sample) {
    const float turn = rotation * kPi / 180.0f;
    const float cs = std::cos(turn);
    const float sn = std::sin(turn);
    const float halfW = outWidth * 0.5f;
    const float halfH = outHeight * 0.5f;
    const float reachX = std::abs(halfW * cs) + std::abs(halfH * sn) + 1;
    const float reachY = std::abs(halfW * sn) + std::abs(halfH * cs) + 1;
    const int x0 = std::max(target.clipLeft, static_cast<int>(std::floor(middle.x - reachX)));
    const int x1 = std::min(target.clipRight, static_cast<int>(std::ceil(middle.x + reachX)));
    const int y0 = std::max(target.clipTop, static_cast<int>(std::floor(middle.y - reachY)));
    const int y1 = std::min(target.clipBottom, static_cast<int>(std::ceil(middle.y + reachY)));
    const float perU = static_cast<float>(width) / outWidth;
    const float perV = static_cast<float>(height) / outHeight;
    const std::uint32_t tr = toByte(tint.r);
    const std::uint32_t tg = toByte(tint.g);
    const std::uint32_t tb = toByte(tint.b);
    const std::uint32_t ta = toByte(tint.a);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        for (int x = x0; x < x1; ++x) {
            const float ox = static_cast<float>(x) + 0.5f - middle.x;
            const float oy = static_cast<float>(y) + 0.5f - middle.y;
            // Back from the screen into the picture's own (unturned, y-down) axes.
            const float sx = ox * cs - oy * sn;
            const float sy = ox * sn + oy * cs;
            const float u = (sx + halfW) * perU - 0.5f;
            const float v = (sy + halfH) * perV - 0.5f;
            std::array<float, 4> rgba{};
            if (!sample(u, v, rgba)) {
                continue;
            }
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
    if (u <= -1 || v <= -1 || u >= static_cast<float>(width) || v >= static_cast<float>(height)) {
        return false;
    }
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
            if (px < 0 || py < 0 || px >= width || py >= height) {
                continue;
            }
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
    if (sum[3] <= 0) {
        return false;
    }
    if (channels == 4) {
        for (int c = 0; c < 3; ++c) {
            out[static_cast<std::size_t>(c)] = sum[static_cast<std::size_t>(c)] / alphaWeight;
        }
    } else {
        out[0] = out[1] = out[2] = 255;
    }
    out[3] = sum[3];
    return true;
}

}  // namespace

void SoftPainter::drawImage(const ImageDraw& image) {
    if (fit_.scale <= 0) {
        return;
    }
    const float halfWidth = std::abs(image.size.x) * 0.5f;
    const float halfHeight = std::abs(image.size.y) * 0.5f;
    if (halfWidth <= 0 || halfHeight <= 0) {
        return;
    }
    if (image.shape == Shape::Sprite) {
        const Sprite* sprite =
            fonts_->sprite(assetsDir_, image.sprite ? *image.sprite : std::string());
        if (sprite == nullptr) {
            return;
        }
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
    switch (image.shape) {
        case Shape::Circle:
            raster.ellipse = true;
            break;
        case Shape::Bar:
            radius = std::min(halfWidth, halfHeight);
            break;
        case Shape::RoundedRect:
        case Shape::VerticalGradient:
            radius = std::clamp(image.cornerRadius, 0.0f, std::min(halfWidth, halfHeight));
            break;
        default:
            break;
    }
    raster.cornerRadius = radius * fit_.scale;
    const float turn = image.rotation * kPi / 180.0f;
    raster.cosTurn = std::cos(turn);
    raster.sinTurn = std::sin(turn);
    const float outline = std::min(image.outlineWidth, std::min(halfWidth, halfHeight));
    fillShape(buffer_, raster, image.color, image.color2, image.shape == Shape::VerticalGradient,
              {image.outlineColor, outline * fit_.scale});
}

struct SoftPainter::LabelPlace {
    const TextBitmap* bitmap = nullptr;
    Vec2 middle;
    float width = 0;
    float height = 0;
};

bool SoftPainter::placeLabel(const TextDraw& draw, LabelPlace& place) {
    const TextKey key = labelKey(draw, fit_.scale);
    if (key.text.empty()) {
        return false;
    }
    place.bitmap = fonts_->text(assetsDir_, key);
    if (place.bitmap == nullptr) {
        return false;
    }
    place.width = static_cast<float>(place.bitmap->width);
    place.height = static_cast<float>(place.bitmap->height);
    const Vec2 centre = labelMiddle(draw, place.width, fit_.scale);
    place.middle = canvasToOutput(fit_, centre);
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

PixelRect SoftPainter::reach(const ImageDraw& image) {
    if (fit_.scale <= 0) {
        return {};
    }
    const float halfWidth = std::abs(image.size.x) * 0.5f * fit_.scale;
    const float halfHeight = std::abs(image.size.y) * 0.5f * fit_.scale;
    if (halfWidth <= 0 || halfHeight <= 0) {
        return {};
    }
    return turnedBoxReach(canvasToOutput(fit_, image.centre), halfWidth, halfHeight, image.rotation,
                          kReachPad)
        .intersected(canvasArea());
}

PixelRect SoftPainter::reach(const TextDraw& text) {
    LabelPlace place;
    if (!placeLabel(text, place)) {
        return {};
    }
    return turnedBoxReach(place.middle, place.width * 0.5f, place.height * 0.5f, text.rotation,
                          kReachPad)
        .intersected(canvasArea());
}

void SoftPainter::drawText(const TextDraw& draw) {
    LabelPlace place;
    if (!placeLabel(draw, place)) {
        return;
    }
    const TextBitmap* bitmap = place.bitmap;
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
        const std::uint32_t r = channel(255, toByte(draw.color.r));
        const std::uint32_t g = channel(255, toByte(draw.color.g));
        const std::uint32_t b = channel(255, toByte(draw.color.b));
        const std::uint32_t tintAlpha = toByte(draw.color.a);
        std::array<std::uint32_t, 256> alphaOf{};
        for (std::uint32_t cover = 0; cover < 256; ++cover) {
            alphaOf[cover] = channel(static_cast<float>(cover), tintAlpha);
        }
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

void SoftPainter::readPixel(int x, int y, unsigned char* rgb) const {
    const std::uint32_t pixel = buffer_.pixels[static_cast<std::ptrdiff_t>(y) * buffer_.pitch + x];
    const auto low = static_cast<unsigned char>(pixel);
    const auto high = static_cast<unsigned char>(pixel >> 16);
    rgb[0] = buffer_.redLow ? low : high;
    rgb[1] = static_cast<unsigned char>(pixel >> 8);
    rgb[2] = buffer_.redLow ? high : low;
}

std::string SoftPainter::writePng(const std::string& path, int width, int height,
                                  const std::vector<unsigned char>& rgb) const {
    std::string png;
    const auto append = [](void* into, void* data, int size) {
        static_cast<std::string*>(into)->append(static_cast<const char*>(data),
                                                static_cast<std::size_t>(size));
    };
    if (stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3) == 0) {
        return "cannot make a PNG of " + std::to_string(width) + " x " + std::to_string(height);
    }
    // The file is closed here, so that a write the system refuses only when the buffer is
    // flushed (a full disk, /dev/full) is an error too.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return "cannot write " + path + ": " + std::strerror(errno);
    }
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) {
        return "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
    }
    return "";
}

std::string SoftPainter::screenshot(const std::string& path) {
    if (screenshotsWhole_) {
        return screenshotWhole(path);
    }
    const int width = static_cast<int>(Canvas::referenceWidth);
    const int height = static_cast<int>(Canvas::referenceHeight);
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
            const int sy = std::clamp(
                static_cast<int>(
                    std::floor(fit_.offsetY + (static_cast<float>(y) + 0.5f) * fit_.scale)),
                0, buffer_.height - 1);
            readPixel(sx, sy, &rgb[(static_cast<std::size_t>(y) * width + x) * 3]);
        }
    }
    return writePng(path, width, height, rgb);
}

std::string SoftPainter::screenshotWhole(const std::string& path) {
    if (buffer_.pixels == nullptr || buffer_.width <= 0 || buffer_.height <= 0) {
        return "nothing has been drawn yet";
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(buffer_.width) * buffer_.height * 3);
    for (int y = 0; y < buffer_.height; ++y) {
        for (int x = 0; x < buffer_.width; ++x) {
            readPixel(x, y, &rgb[(static_cast<std::size_t>(y) * buffer_.width + x) * 3]);
        }
    }
    return writePng(path, buffer_.width, buffer_.height, rgb);
}

}  // namespace sw::platform
