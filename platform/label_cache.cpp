/*
 * Turns label texts and sprite names into pixels a painter can draw, and keeps the results so that
 * asking again is a lookup. A label's key goes through text() to face(), which loads the font, and
 * then to render(), which has lines() break the text and adds the glyphs' coverage into one
 * bitmap. Measuring and drawing decode the text the same way and share one glyph cache, so widths
 * and pixels agree. A font or sprite that fails leaves an empty entry, so it is neither tried nor
 * logged again. PNG writing shares no state with the rest.
 */
#include "platform/label_cache.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <tuple>

#include "engine/files.h"
#include "engine/log.h"

namespace sw::platform {

namespace {

// Label bitmaps kept for reuse; a screen shows a few dozen, tweened ones a few more.
constexpr std::size_t kTextCacheSize = 256;
// Glyph bitmaps kept before the cache starts again; a few sizes of one alphabet fit easily.
constexpr std::size_t kGlyphCacheSize = 4096;

// The next code point of UTF-8 text; a broken sequence reads as U+FFFD and moves on one byte.
char32_t nextCodePoint(const std::string& text, std::size_t& at) {
    // A plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
    // fail the range and shift tests below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = lead < 0x80         ? 0
                : (lead >> 5) == 6  ? 1
                : (lead >> 4) == 14 ? 2
                : (lead >> 3) == 30 ? 3
                                    : -1;
    // All the bytes a lead announces must lie inside the text: a lone 0xC3 at the end has extra 1,
    // and 0 + 1 >= 1 makes it broken. The added 1 lets a plain ASCII byte pass the same test at
    // the last position.
    if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1 : 0)) {
        ++at;
        return 0xFFFD;
    }
    // The mask keeps the lead's payload bits: five for one extra byte, four for two, three for
    // three. For C3 A9 that gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + static_cast<std::size_t>(i));
        // A follower must look like 10xxxxxx. Only the lead is skipped, so C3 41 reads as U+FFFD
        // and then as "A".
        if ((next >> 6) != 2) {
            ++at;
            return 0xFFFD;
        }
        point = (point << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(extra) + 1;
    return point;
}

// One glyph at one pixel size, a byte of coverage per pixel, rows packed without padding. The
// advance stays unrounded so that a line's width does not gather rounding errors.
struct Glyph {
    std::vector<unsigned char> bitmap;
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen to the bitmap's left edge
    int top = 0;   // from the baseline to the bitmap's top edge (negative: above)
    float advance = 0;
};

// A font's file and its parsed tables. `info` keeps pointers into `bytes`, so a Face must stay
// where it was initialised and its bytes must not change. The three metrics are in unscaled font
// units, with `descent` normally negative.
struct Face {
    std::string bytes;
    stbtt_fontinfo info{};
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
};

}  // namespace

// `texts` and `textIndex` must change together, as the index holds iterators into the list. Maps
// and lists leave their other elements in place on insertion, which keeps the pointers handed out
// valid while their entries live.
struct LabelCache::Store {
    std::map<Text::Weight, std::optional<Face>> faces;  // none: failed once, already logged
    std::map<std::tuple<Text::Weight, int, char32_t>, Glyph> glyphs;
    std::list<std::pair<TextKey, LabelBitmap>> texts;  // newest first
    std::map<TextKey, std::list<std::pair<TextKey, LabelBitmap>>::iterator> textIndex;
    std::map<std::string, std::optional<SpriteImage>> sprites;

    const Face* face(const std::string& assetsDir, Text::Weight weight) {
        auto found = faces.find(weight);
        if (found != faces.end()) {
            return found->second ? &*found->second : nullptr;
        }
        // The empty slot is made before the file is read, so every failing return below is
        // remembered.
        std::optional<Face>& slot = faces[weight];
        const std::string path = Files::combine(assetsDir, fontFile(weight));
        auto bytes = Files::readAll(path);
        if (!bytes) {
            logError("could not open the font " + path);
            return nullptr;
        }
        slot.emplace();
        // The bytes move into their final place before stb_truetype sees them, because it keeps
        // the pointer it is given.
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

    // The reference holds only until the next call, which may empty the whole cache; callers
    // finish with one glyph before asking for another.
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
        // Index 0 means the font lacks the character. U+FFFD is tried instead, and if that is
        // missing too, the font's own glyph 0 is drawn.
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
        // A space has an empty box: it gets no bitmap, but its advance still moves the pen.
        if (made.width > 0 && made.height > 0) {
            made.bitmap.assign(static_cast<std::size_t>(made.width) * made.height, 0);
            stbtt_MakeGlyphBitmap(&font.info, made.bitmap.data(), made.width, made.height,
                                  made.width, scale, scale, index);
        }
        return glyphs.emplace(key, std::move(made)).first->second;
    }

    // Sums the same unrounded advances that move the pen in render(), without kerning; adding
    // kerning to one alone would make wrapping and alignment disagree with the drawn text.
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
        // With <= rather than <, a break at the end gives an empty last line: "a" plus a break
        // yields two lines. The result therefore has at least one line, which render() relies on
        // when it subtracts one.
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
                    // With words 40 wide, spaces 10 and a box of 100, "aa bb" takes 90 and stays,
                    // while "aa bb cc" would take 140, so "cc" starts a new line. A single word
                    // wider than the box is kept whole, since an empty line takes any piece.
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

    LabelBitmap* text(const std::string& assetsDir, const TextKey& key) {
        if (auto found = textIndex.find(key); found != textIndex.end()) {
            // Moves the entry to the front without copying it; the iterator in the index stays
            // valid.
            texts.splice(texts.begin(), texts, found->second);
            LabelBitmap& entry = found->second->second;
            // A label that came out empty is cached too, with width 0, and is answered as none
            // without being laid out again.
            return entry.width > 0 ? &entry : nullptr;
        }
        LabelBitmap made;
        if (const Face* font = face(assetsDir, key.weight)) {
            render(*font, key, made);
        } else if (faces.count(key.weight) > 0 && !faces[key.weight]) {
            // Without its font a label is not stored, so failed labels do not push good ones out.
            return nullptr;
        }
        texts.emplace_front(key, std::move(made));
        textIndex[key] = texts.begin();
        // The least recently asked label goes. Its index entry is erased first, because the key is
        // read from the list element about to be destroyed.
        if (texts.size() > kTextCacheSize) {
            textIndex.erase(texts.back().first);
            texts.pop_back();
        }
        return texts.front().second.width > 0 ? &texts.front().second : nullptr;
    }

    // With 1024 units to the em, size 32, ascent 800, descent -224 and gap 64, the scale is 1/32:
    // ascent 25, line height 32, skip 34. Three lines make 32 + 2 * 34 = 100 rows, with baselines
    // at 25, 59 and 93.
    void render(const Face& font, const TextKey& key, LabelBitmap& out) {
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
        // A text of nothing but line breaks has no width. Width 0 is the mark text() reads as
        // nothing to show.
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
                // Only the drawn position is rounded, not the pen: with advances of 7.4 the glyphs
                // land at 0, 7 and 15, where rounding each advance would give 14.
                const int left = static_cast<int>(std::lround(pen)) + g.left;
                const int top = baseline + g.top;
                for (int y = 0; y < g.height; ++y) {
                    const int row = top + y;
                    if (row < 0 || row >= out.height) {
                        continue;
                    }
                    for (int x = 0; x < g.width; ++x) {
                        const int column = left + x;
                        // Bearings can carry a glyph past the measured width; what falls outside
                        // the bitmap is cut off.
                        if (column < 0 || column >= out.width) {
                            continue;
                        }
                        unsigned char& cell =
                            out.coverage[static_cast<std::size_t>(row) * out.width + column];
                        // Neighbouring glyphs may overlap, so coverage is added and capped: 200 +
                        // 100 gives 255 instead of wrapping round to 44.
                        cell = static_cast<unsigned char>(std::min(
                            255, cell + g.bitmap[static_cast<std::size_t>(y) * g.width + x]));
                    }
                }
                pen += g.advance;
            }
        }
    }

    SpriteImage* sprite(const std::string& assetsDir, const std::string& name) {
        if (auto found = sprites.find(name); found != sprites.end()) {
            return found->second ? &*found->second : nullptr;
        }
        // Made empty first, so a sprite that cannot be loaded is remembered as such.
        std::optional<SpriteImage>& slot = sprites[name];
        for (const std::string& candidate : {name, name + ".png"}) {
            // An empty name tries no file and goes straight to the logged failure.
            if (name.empty()) {
                break;
            }
            int width = 0;
            int height = 0;
            int channels = 0;
            const std::string path = Files::combine(assetsDir, candidate);
            // Asking for 4 channels gives R, G, B, A whatever the file holds, which the size of
            // the copy below depends on.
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

LabelCache::LabelCache(std::string assetsDir)
    : assetsDir_(std::move(assetsDir)), store_(std::make_unique<Store>()) {}

// Defined here, where Store is a complete type, as the unique_ptr needs to delete it.
LabelCache::~LabelCache() = default;

// An empty text is answered before the store is asked, so it loads no font and takes no cache
// entry.
LabelBitmap* LabelCache::label(const TextKey& key) {
    return key.text.empty() ? nullptr : store_->text(assetsDir_, key);
}

SpriteImage* LabelCache::sprite(const std::string& name) {
    return store_->sprite(assetsDir_, name);
}

// `rgb` must hold at least width * height * 3 bytes, rows packed without padding. The PNG is built
// in memory first, so a failed encoding leaves an existing file untouched.
std::string writePng(const std::string& path, int width, int height,
                     const std::vector<unsigned char>& rgb) {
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
    // Saved now, because fclose may overwrite errno before the message is made.
    const int writeError = errno;
    // fclose comes first in the test so that the file is closed even after a short write; the
    // message then gives the write's own error, not the close's.
    if (std::fclose(file) != 0 || !written) {
        return "cannot write " + path + ": " + std::strerror(written ? errno : writeError);
    }
    return "";
}

}  // namespace sw::platform
