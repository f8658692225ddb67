#include "platform/sdl_painter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/log.h"
#include "platform/label_cache.h"
#include "platform/label_layout.h"
#include "platform/soft_raster.h"

namespace sw::platform {

namespace {

constexpr float kPi = 3.14159265358979f;
// Half the width of the soft edge every shape gets, in output pixels: one pixel of fade in all.
constexpr float kFeather = 0.5f;
// Beyond a shape's own box: its soft edge, a texture's filtering and rounding, and a pixel spare.
constexpr float kReachPad = 2.0f;

struct TextureDeleter {
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Uint8 toByte(float unit) {
    return static_cast<Uint8>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

SDL_Color toSdl(const Color& color, float alphaFactor = 1.0f) {
    return {toByte(color.r), toByte(color.g), toByte(color.b), toByte(color.a * alphaFactor)};
}

// The outline of a convex shape in its own canvas units, centred on the origin, pushed outwards
// by `offset` (negative: inwards). Every offset of one outline has the same number of points in
// the same order, so rings between two offsets can be stitched point to point.
struct Outline {
    bool ellipse = false;
    bool star = false;  // five points, as the rasteriser's star
    float halfWidth = 0;
    float halfHeight = 0;
    float radius = 0;  // corner radius of a rounded box
    int steps = 1;     // segments per corner (box) or per quarter (ellipse)

    int pointCount() const { return star ? 10 : ellipse ? 4 * steps : 4 * (steps + 1); }

    void points(float offset, std::vector<Vec2>& out) const {
        out.clear();
        if (star) {
            starPoints(offset, out);
            return;
        }
        const float w = std::max(halfWidth + offset, 0.0f);
        const float h = std::max(halfHeight + offset, 0.0f);
        if (ellipse) {
            const int count = 4 * steps;
            for (int i = 0; i < count; ++i) {
                const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(count);
                out.push_back({w * std::cos(angle), h * std::sin(angle)});
            }
            return;
        }
        const float r = std::clamp(radius + offset, 0.0f, std::min(w, h));
        // Corners counter-clockwise from the top right, each swept through its quarter turn.
        const Vec2 centres[4] = {
            {w - r, h - r}, {-(w - r), h - r}, {-(w - r), -(h - r)}, {w - r, -(h - r)}};
        for (int corner = 0; corner < 4; ++corner) {
            for (int i = 0; i <= steps; ++i) {
                const float angle = kPi * 0.5f *
                                    (static_cast<float>(corner) +
                                     static_cast<float>(i) / static_cast<float>(steps));
                out.push_back({centres[corner].x + r * std::cos(angle),
                               centres[corner].y + r * std::sin(angle)});
            }
        }
    }

    // The star's ten corners with its edges moved out by `offset`: each corner moves along its
    // radius by the offset over the sine of the angle between that radius and its edges.
    void starPoints(float offset, std::vector<Vec2>& out) const {
        const float tip = std::min(halfWidth, halfHeight);
        const float inner = tip * kStarInnerRatio;
        const float half = kPi / 5;
        // The edge from the top tip (0, tip) to the inner corner beside it.
        const float ex = inner * std::sin(half);
        const float ey = inner * std::cos(half) - tip;
        const float edge = std::sqrt(ex * ex + ey * ey);
        const float atTip = edge / std::abs(ex);
        // Sine of the angle between the inner corner's radius and the edge.
        const float atInner = std::abs(std::sin(half) * -ey - std::cos(half) * -ex) / edge;
        const float outer = std::max(tip + offset * atTip, 0.0f);
        const float in = std::max(inner + offset / atInner, 0.0f);
        for (int i = 0; i < 10; ++i) {
            const float angle = kPi / 2 + half * static_cast<float>(i);
            const float r = i % 2 == 0 ? outer : in;
            out.push_back({r * std::cos(angle), r * std::sin(angle)});
        }
    }
};

// Segments for a quarter circle of this radius in pixels, so no chord strays more than a quarter
// pixel from the true curve.
int quarterSteps(float radiusPixels) {
    if (radiusPixels <= 1.0f) {
        return 2;
    }
    const float step = 2.0f * std::acos(std::max(1.0f - 0.25f / radiusPixels, -1.0f));
    return std::clamp(static_cast<int>(std::ceil(kPi * 0.5f / step)), 2, 64);
}

// A texture of a label's or sprite's picture, kept in the label cache beside the picture, so
// both go together.
SDL_Texture* textureOf(const std::shared_ptr<void>& made) {
    return static_cast<SDL_Texture*>(made.get());
}

}  // namespace

struct Painter::State {
    State(SDL_Renderer* renderer, std::string assets)
        : target(renderer), labels(std::move(assets)) {}

    SDL_Renderer* target;
    // On a GPU the frame is drawn into this texture, which keeps the picture for the next frame
    // (a window's back buffer does not); none where the renderer cannot draw into textures.
    TexturePtr canvasTexture;
    int textureWidth = 0;
    int textureHeight = 0;
    bool pictureKept = false;  // a whole frame was drawn on the current target at its size
    bool framing = false;      // between the frame's first beginFrame or beginArea and endFrame
    std::vector<PixelRect> changed;
    // The backdrop: a texture beside the canvas texture.
    TexturePtr backdropTexture;
    PixelRect backdropSize;
    bool sdlPending = false;  // SDL draws queued that must reach the surface before ours
    LabelCache labels;
    Fit fit;
    Color veil{0, 0, 0, 0};  // laid over the canvas as the picture goes to the window
    int outputWidth = 0;
    int outputHeight = 0;

    // A moving layer's picture, in a texture of its own: premultiplied colour where the
    // renderer blends that, straight colour (made from it on the processor) where it does not.
    struct Picture {
        TexturePtr drawn;     // drawn into, transparent where the layer draws nothing
        TexturePtr straight;  // the picture shown, on a renderer without premultiplied blending
        int width = 0;
        int height = 0;
        int originX = 0;  // the pixel of the picture's origin, to the nearest whole pixel
        int originY = 0;
        int outputWidth = 0;  // the output it was drawn for; another size drops it
        int outputHeight = 0;
        bool kept = false;
        SDL_Texture* shown() const { return straight ? straight.get() : drawn.get(); }
    };
    // An overlay as present() lays it: a veil's colour over the canvas (the whole output, for one
    // that dims the window), or a picture with its top left at (left, top), cut to the canvas.
    struct Shown {
        bool picture = false;
        SDL_Color color{0, 0, 0, 0};
        bool dimsWindow = false;
        std::size_t slot = 0;
        int left = 0;
        int top = 0;
    };
    // A call kept for a layer's picture, until the picture is drawn.
    struct LayerCall {
        bool isText = false;
        ImageDraw image;
        TextDraw text;
    };
    bool overlaysShown = false;  // a window's renderer that draws into textures
    bool collecting = false;     // between beginOverlayPicture and endOverlayPicture
    std::size_t collectingSlot = 0;
    Vec2 collectingPlace;
    std::vector<LayerCall> collected;
    std::vector<Picture> pictures;  // by slot
    std::vector<Shown> shown;
    TexturePtr composed;  // the window's picture for a screenshot, composed as present() does
    std::vector<Uint32> readBack;

    // Untextured triangles wait here and go to SDL in one call.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Vec2> ringA;
    std::vector<Vec2> ringB;

    // The affine map of one shape from its own units to output pixels.
    struct Placement {
        float a, b, c, d, tx, ty;
        SDL_FPoint apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    };

    Placement place(Vec2 centre, float rotation) const {
        const float turn = rotation * kPi / 180.0f;
        const float cs = std::cos(turn) * fit.scale;
        const float sn = std::sin(turn) * fit.scale;
        const Vec2 origin = canvasToOutput(fit, centre);
        // y flips on the way out: canvas up is output down.
        return {cs, -sn, -sn, -cs, origin.x, origin.y};
    }

    // The output's size and the canvas fit for the next frame.
    void refreshOutput() {
        SDL_GetRendererOutputSize(target, &outputWidth, &outputHeight);
        fit = fitCanvas(outputWidth, outputHeight);
    }

    PixelRect canvasRect() const { return canvasPixels(fit, outputWidth, outputHeight); }

    static SDL_Rect toSdlRect(const PixelRect& r) {
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

    // The frame's target: the canvas texture (made anew, and so without a picture, when the
    // output's size changed).
    void startFrame() {
        if (framing) {
            return;
        }
        framing = true;
        changed.clear();
        // What lay over the last frame is told again after this one (a frame drawn whole for a
        // screenshot has nothing over it).
        shown.clear();
        refreshOutput();
        settleSdl();
        if (SDL_RenderGetWindow(target) == nullptr) {
            // An offscreen surface of the caller's: it keeps whatever was drawn on it.
            return;
        }
        if (SDL_RenderTargetSupported(target) == SDL_FALSE) {
            canvasTexture.reset();
            pictureKept = false;
            return;
        }
        if (!canvasTexture || textureWidth != outputWidth || textureHeight != outputHeight) {
            canvasTexture.reset(
                SDL_CreateTexture(target, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  std::max(outputWidth, 1), std::max(outputHeight, 1)));
            textureWidth = outputWidth;
            textureHeight = outputHeight;
            pictureKept = false;
            if (canvasTexture) {
                SDL_SetTextureBlendMode(canvasTexture.get(), SDL_BLENDMODE_NONE);
            }
        }
        if (canvasTexture && SDL_SetRenderTarget(target, canvasTexture.get()) != 0) {
            canvasTexture.reset();
            pictureKept = false;
        }
    }

    // Clears `area` to the margins: the head's colour above the canvas, the foot's below it, and
    // beside it the blend of the two at that height, as the background goes on into them.
    void clearArea(const PixelRect& area, const WindowMargins& margins) {
        // The shapes still waiting belong to the last area, and to its clip rectangle.
        flush();
        const PixelRect inside = area.intersected({0, 0, outputWidth, outputHeight});
        changed.push_back(inside);
        const PixelRect canvas = canvasRect();
        const PixelRect drawn = inside.intersected(canvas);
        {
            const SDL_Rect clear = toSdlRect(inside);
            SDL_RenderSetClipRect(target, &clear);
            SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
            const SDL_Color foot = toSdl(margins.bottom);
            const SDL_Color head = toSdl(margins.top);
            SDL_SetRenderDrawColor(target, foot.r, foot.g, foot.b, 255);
            SDL_RenderFillRect(target, &clear);
            const SDL_Rect above{0, 0, outputWidth, canvas.top};
            SDL_SetRenderDrawColor(target, head.r, head.g, head.b, 255);
            SDL_RenderFillRect(target, &above);
            // Beside the canvas, a quad whose corners carry the two colours.
            const auto top = static_cast<float>(canvas.top);
            const auto bottom = static_cast<float>(canvas.bottom);
            const auto width = static_cast<float>(outputWidth);
            const SDL_Color headFull{head.r, head.g, head.b, 255};
            const SDL_Color footFull{foot.r, foot.g, foot.b, 255};
            const SDL_Vertex band[4] = {{{0, top}, headFull, {0, 0}},
                                        {{width, top}, headFull, {0, 0}},
                                        {{width, bottom}, footFull, {0, 0}},
                                        {{0, bottom}, footFull, {0, 0}}};
            const int corners[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(target, nullptr, band, 4, corners, 6);
        }
        // SDL's own drawing (labels, sprites) is clipped the same way. An empty clip rectangle
        // means none to SDL, so a rectangle outside the canvas gets one pixel off the output.
        const SDL_Rect clip = drawn.empty() ? SDL_Rect{-2, -2, 1, 1} : toSdlRect(drawn);
        SDL_RenderSetClipRect(target, &clip);
        SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
    }

    // Before our own pixels go down, whatever SDL still has queued must be drawn.
    void settleSdl() {
        if (sdlPending) {
            SDL_RenderFlush(target);
            sdlPending = false;
        }
    }

    void flush() {
        if (!indices.empty()) {
            SDL_RenderGeometry(target, nullptr, vertices.data(), static_cast<int>(vertices.size()),
                               indices.data(), static_cast<int>(indices.size()));
        }
        vertices.clear();
        indices.clear();
    }

    int addVertex(SDL_FPoint position, SDL_Color color) {
        vertices.push_back({position, color, {0, 0}});
        return static_cast<int>(vertices.size()) - 1;
    }

    // The colour of a point of the shape: flat, or the gradient's blend by height.
    struct Paint {
        Color bottom;
        Color top;
        float halfHeight;
        bool gradient;
        SDL_Color at(Vec2 p, float alphaFactor) const {
            if (!gradient || halfHeight <= 0) {
                return toSdl(bottom, alphaFactor);
            }
            const float t = std::clamp((p.y + halfHeight) / (2.0f * halfHeight), 0.0f, 1.0f);
            return toSdl(lerp(bottom, top, t), alphaFactor);
        }
    };

    // A band between two offsets of an outline, its alpha going from one factor to the other.
    void band(const Outline& outline, const Placement& at, const Paint& paint, float outer,
              float outerAlpha, float inner, float innerAlpha) {
        outline.points(outer, ringA);
        outline.points(inner, ringB);
        const int n = static_cast<int>(ringA.size());
        const int first = static_cast<int>(vertices.size());
        for (int i = 0; i < n; ++i) {
            addVertex(at.apply(ringA[i]), paint.at(ringA[i], outerAlpha));
            addVertex(at.apply(ringB[i]), paint.at(ringB[i], innerAlpha));
        }
        for (int i = 0; i < n; ++i) {
            const int o0 = first + 2 * i;
            const int i0 = o0 + 1;
            const int o1 = first + 2 * ((i + 1) % n);
            const int i1 = o1 + 1;
            indices.insert(indices.end(), {o0, o1, i0, i0, o1, i1});
        }
    }

    // The inside of an offset outline, as a fan from the centre.
    void disc(const Outline& outline, const Placement& at, const Paint& paint, float offset) {
        outline.points(offset, ringA);
        const int n = static_cast<int>(ringA.size());
        const int centre = addVertex(at.apply({0, 0}), paint.at({0, 0}, 1.0f));
        const int first = static_cast<int>(vertices.size());
        for (int i = 0; i < n; ++i) {
            addVertex(at.apply(ringA[i]), paint.at(ringA[i], 1.0f));
        }
        for (int i = 0; i < n; ++i) {
            indices.insert(indices.end(), {centre, first + i, first + (i + 1) % n});
        }
    }

    // A filled shape with a soft edge: solid to half a pixel inside its edge, fading out to half
    // a pixel beyond it.
    void fill(const Outline& outline, const Placement& at, const Paint& paint, float feather) {
        const float inset = std::min({feather, outline.halfWidth, outline.halfHeight});
        // A shape thinner than the fade is drawn fainter rather than not at all.
        const float solid = std::min(
            1.0f, 2.0f * std::min(outline.halfWidth, outline.halfHeight) / (2.0f * feather));
        if (solid >= 1.0f) {
            disc(outline, at, paint, -inset);
        }
        band(outline, at, paint, feather, 0.0f, -inset, solid);
    }

    // A line of `width` just inside the edge, soft on both sides.
    void ring(const Outline& outline, const Placement& at, const Paint& paint, float width,
              float feather) {
        const float limit = std::min(outline.halfWidth, outline.halfHeight);
        width = std::min(width, limit);
        if (width <= 0) {
            return;
        }
        const float half = std::min(feather, width * 0.5f);
        const float strength = std::min(1.0f, width / (2.0f * feather));
        band(outline, at, paint, feather, 0.0f, -half, strength);
        if (width - half > half) {
            band(outline, at, paint, -half, strength, -(width - half), strength);
        }
        if (width < limit) {
            band(outline, at, paint, -(width - half), strength, -(width + feather), 0.0f);
        }
    }

    void drawShape(const ImageDraw& image) {
        const float halfWidth = std::abs(image.size.x) * 0.5f;
        const float halfHeight = std::abs(image.size.y) * 0.5f;
        if (halfWidth <= 0 || halfHeight <= 0 || fit.scale <= 0) {
            return;
        }
        Outline contour;
        contour.halfWidth = halfWidth;
        contour.halfHeight = halfHeight;
        switch (image.shape) {
            case Shape::Circle:
                contour.ellipse = true;
                contour.steps = quarterSteps(std::max(halfWidth, halfHeight) * fit.scale);
                break;
            case Shape::Bar:
                contour.radius = std::min(halfWidth, halfHeight);
                break;
            case Shape::Star:
                contour.star = true;
                break;
            case Shape::RoundedRect:
            case Shape::VerticalGradient:
                contour.radius =
                    std::clamp(image.cornerRadius, 0.0f, std::min(halfWidth, halfHeight));
                break;
            default:
                break;
        }
        if (!contour.ellipse) {
            // Square corners still get a few points, so their soft edge rounds the corner.
            contour.steps = contour.radius > 0 ? quarterSteps(contour.radius * fit.scale) : 2;
        }
        const float outline = std::min(image.outlineWidth, std::min(halfWidth, halfHeight));
        const bool gradient = image.shape == Shape::VerticalGradient;
        const Placement at = place(image.centre, image.rotation);
        const float feather = kFeather / fit.scale;
        fill(contour, at, {image.color, image.color2, halfHeight, gradient}, feather);
        // The outline is laid over the whole fill, as the rasteriser does it.
        if (outline > 0) {
            ring(contour, at, {image.outlineColor, image.outlineColor, halfHeight, false}, outline,
                 feather);
        }
    }

    // A texture of `width` x `height` pixels in bytes R, G, B, A, blended and smooth when scaled
    // or turned; an unturned label lands on whole pixels and stays sharp.
    std::shared_ptr<void> makeTexture(const unsigned char* rgba, int width, int height) {
        SDL_Texture* texture = SDL_CreateTexture(target, SDL_PIXELFORMAT_RGBA32,
                                                 SDL_TEXTUREACCESS_STATIC, width, height);
        if (texture == nullptr) {
            logError(std::string("could not make a texture: ") + SDL_GetError());
            return nullptr;
        }
        SDL_UpdateTexture(texture, nullptr, rgba, width * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        return {texture, SDL_DestroyTexture};
    }

    SDL_Texture* sprite(const std::string& name) {
        SpriteImage* image = labels.sprite(name);
        if (image == nullptr) {
            return nullptr;
        }
        if (!image->made) {
            image->made = makeTexture(image->rgba.data(), image->width, image->height);
        }
        return textureOf(image->made);
    }

    // A label's texture: white, with the bitmap's coverage as alpha, tinted when drawn, so a
    // colour tween reuses it.
    SDL_Texture* labelTexture(LabelBitmap& bitmap) {
        if (!bitmap.made) {
            std::vector<unsigned char> rgba(bitmap.coverage.size() * 4, 255);
            for (std::size_t i = 0; i < bitmap.coverage.size(); ++i) {
                rgba[i * 4 + 3] = bitmap.coverage[i];
            }
            bitmap.made = makeTexture(rgba.data(), bitmap.width, bitmap.height);
        }
        return textureOf(bitmap.made);
    }

    void drawSprite(const ImageDraw& image) {
        SDL_Texture* texture = sprite(image.sprite ? *image.sprite : std::string());
        if (texture == nullptr) {
            return;
        }
        const SDL_Color tint = toSdl(image.color);
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        copyTurned(texture, image.centre, std::abs(image.size.x) * fit.scale,
                   std::abs(image.size.y) * fit.scale, image.rotation);
    }

    // A texture of the given pixel size centred on a canvas point, turned counter-clockwise.
    void copyTurned(SDL_Texture* texture, Vec2 centre, float width, float height, float rotation) {
        flush();
        const Vec2 middle = canvasToOutput(fit, centre);
        SDL_FRect destination{middle.x - width * 0.5f, middle.y - height * 0.5f, width, height};
        if (rotation == 0) {
            destination.x = std::round(destination.x);
            destination.y = std::round(destination.y);
        }
        // SDL turns clockwise on a y-down screen, which is the canvas's negative angle.
        SDL_RenderCopyExF(target, texture, nullptr, &destination, -rotation, nullptr,
                          SDL_FLIP_NONE);
        sdlPending = true;
    }

    void drawText(const TextDraw& draw) {
        const TextKey key = labelKey(draw, fit.scale);
        if (key.text.empty()) {
            return;
        }
        LabelBitmap* bitmap = labels.label(key);
        SDL_Texture* texture = bitmap != nullptr ? labelTexture(*bitmap) : nullptr;
        if (texture == nullptr) {
            return;
        }
        const float width = static_cast<float>(bitmap->width);
        const float height = static_cast<float>(bitmap->height);
        const Vec2 centre = labelMiddle(draw, width, fit.scale);
        const SDL_Color tint = toSdl(draw.color);
        SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(texture, tint.a);
        copyTurned(texture, centre, width, height, draw.rotation);
    }

    // Where a call may put pixels, wherever it lies (not cut to the canvas).
    PixelRect reachAnywhere(const ImageDraw& image) const {
        const float halfWidth = std::abs(image.size.x) * 0.5f * fit.scale;
        const float halfHeight = std::abs(image.size.y) * 0.5f * fit.scale;
        if (halfWidth <= 0 || halfHeight <= 0) {
            return {};
        }
        return turnedBoxReach(canvasToOutput(fit, image.centre), halfWidth, halfHeight,
                              image.rotation, kReachPad);
    }

    PixelRect reachAnywhere(const TextDraw& text) {
        const TextKey key = labelKey(text, fit.scale);
        if (key.text.empty()) {
            return {};
        }
        const LabelBitmap* bitmap = labels.label(key);
        if (bitmap == nullptr) {
            return {};
        }
        const float width = static_cast<float>(bitmap->width);
        const float height = static_cast<float>(bitmap->height);
        const Vec2 middle = canvasToOutput(fit, labelMiddle(text, width, fit.scale));
        return turnedBoxReach(middle, width * 0.5f, height * 0.5f, text.rotation, kReachPad);
    }

    // Draws the calls collected for a layer into its slot's texture, in the picture's own
    // pixels: the origin lands where it lands within a pixel at the layer's place (on a corner,
    // for a layer placed on whole pixels), so the picture laid at a whole pixel is the layer
    // drawn in place. Answers whether the picture was kept.
    bool drawPicture() {
        const Fit placed = fit;
        fit = layerFit(placed, collectingPlace);
        PixelRect bounds;
        for (const LayerCall& call : collected) {
            bounds =
                bounds.united(call.isText ? reachAnywhere(call.text) : reachAnywhere(call.image));
        }
        // A layer far larger than the output is not worth a texture of its own.
        const long long most = 2LL * std::max(outputWidth, 1) * std::max(outputHeight, 1);
        if (bounds.area() > most) {
            fit = placed;
            return false;
        }
        if (pictures.size() <= collectingSlot) {
            pictures.resize(collectingSlot + 1);
        }
        Picture& picture = pictures[collectingSlot];
        picture.kept = false;
        const int width = std::max(bounds.right - bounds.left, 1);
        const int height = std::max(bounds.bottom - bounds.top, 1);
        if (!picture.drawn || picture.width != width || picture.height != height) {
            picture.drawn.reset(SDL_CreateTexture(target, SDL_PIXELFORMAT_ARGB8888,
                                                  SDL_TEXTUREACCESS_TARGET, width, height));
            picture.straight.reset();
            picture.width = width;
            picture.height = height;
            if (!picture.drawn) {
                logError(std::string("could not make a layer's texture: ") + SDL_GetError());
                fit = placed;
                return false;
            }
            SDL_SetTextureScaleMode(picture.drawn.get(), SDL_ScaleModeNearest);
        }
        picture.originX = -bounds.left;
        picture.originY = -bounds.top;
        fit = layerFit(placed, collectingPlace, picture.originX, picture.originY);
        flush();
        settleSdl();
        const bool ok = SDL_SetRenderTarget(target, picture.drawn.get()) == 0;
        if (ok) {
            SDL_RenderSetClipRect(target, nullptr);
            SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(target, 0, 0, 0, 0);
            SDL_RenderClear(target);
            const SDL_Rect all{0, 0, width, height};
            SDL_RenderSetClipRect(target, &all);
            // Blended onto transparent black, each call leaves premultiplied colour.
            SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
            for (const LayerCall& call : collected) {
                if (call.isText) {
                    drawText(call.text);
                } else if (call.image.shape == Shape::Sprite) {
                    drawSprite(call.image);
                } else {
                    drawShape(call.image);
                }
            }
            flush();
            settleSdl();
            picture.kept = showPremultiplied(picture);
        }
        SDL_SetRenderTarget(target, framing ? canvasTexture.get() : nullptr);
        fit = placed;
        picture.outputWidth = outputWidth;
        picture.outputHeight = outputHeight;
        return picture.kept;
    }

    // Lays a premultiplied picture over the canvas: with a blend that takes it as it is where
    // the renderer has one (every GPU renderer), else from straight colour made of it, read
    // back while the picture is the renderer's target.
    bool showPremultiplied(Picture& picture) {
        if (!picture.straight &&
            SDL_SetTextureBlendMode(picture.drawn.get(), premultipliedBlend()) == 0) {
            return true;
        }
        readBack.resize(static_cast<std::size_t>(picture.width) * picture.height);
        if (SDL_RenderReadPixels(target, nullptr, SDL_PIXELFORMAT_ARGB8888, readBack.data(),
                                 picture.width * 4) != 0) {
            logError(std::string("could not read a layer's picture: ") + SDL_GetError());
            return false;
        }
        for (Uint32& pixel : readBack) {
            const Uint32 a = pixel >> 24;
            Uint32 out = pixel & 0xFF000000u;
            for (int shift = 0; shift < 24 && a > 0; shift += 8) {
                const Uint32 channel = (((pixel >> shift) & 0xFF) * 255 + a / 2) / a;
                out |= std::min<Uint32>(channel, 255) << shift;
            }
            pixel = out;
        }
        if (!picture.straight) {
            picture.straight.reset(SDL_CreateTexture(target, SDL_PIXELFORMAT_ARGB8888,
                                                     SDL_TEXTUREACCESS_STATIC, picture.width,
                                                     picture.height));
            if (!picture.straight) {
                logError(std::string("could not make a layer's texture: ") + SDL_GetError());
                return false;
            }
            SDL_SetTextureBlendMode(picture.straight.get(), SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(picture.straight.get(), SDL_ScaleModeNearest);
        }
        return SDL_UpdateTexture(picture.straight.get(), nullptr, readBack.data(),
                                 picture.width * 4) == 0;
    }

    static SDL_BlendMode premultipliedBlend() {
        return SDL_ComposeCustomBlendMode(
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
            SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    }

    // What the window shows, put on `into` (the window's own target when null): the picture,
    // then the veil or the overlays over it.
    void compose(SDL_Texture* into) {
        flush();
        settleSdl();
        SDL_SetRenderTarget(target, into);
        SDL_RenderSetClipRect(target, nullptr);
        if (canvasTexture) {
            SDL_RenderCopy(target, canvasTexture.get(), nullptr, nullptr);
        }
        const SDL_Rect canvas = toSdlRect(canvasRect());
        const SDL_Rect whole{0, 0, outputWidth, outputHeight};
        const auto lay = [this](const SDL_Color& colour, const SDL_Rect& area) {
            SDL_SetRenderDrawBlendMode(target, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(target, colour.r, colour.g, colour.b, colour.a);
            SDL_RenderFillRect(target, &area);
        };
        if (veil.a > 0) {
            // The veil (a fade) is blended over the canvas by the GPU as the picture goes out.
            lay(toSdl(veil), canvas);
        }
        for (const Shown& overlay : shown) {
            if (!overlay.picture) {
                if (overlay.color.a > 0) {
                    lay(overlay.color, overlay.dimsWindow ? whole : canvas);
                }
                continue;
            }
            const Picture& picture = pictures[overlay.slot];
            const SDL_Rect place{overlay.left, overlay.top, picture.width, picture.height};
            SDL_RenderSetClipRect(target, &canvas);
            SDL_RenderCopy(target, picture.shown(), nullptr, &place);
            SDL_RenderSetClipRect(target, nullptr);
        }
    }

    // Whether anything is laid over the picture as it goes out.
    bool overlaid() const { return veil.a > 0 || !shown.empty(); }
};

Painter::Painter(SDL_Renderer* target, std::string assetsDir)
    : state_(std::make_unique<State>(target, std::move(assetsDir))) {
    setOverlaysApart(true);
    // Where calls reach is asked before the first frame begins.
    state_->refreshOutput();
}

Painter::~Painter() = default;

const Fit& Painter::fit() const {
    return state_->fit;
}

void Painter::beginFrameWithMargins(const WindowMargins& margins) {
    State& s = *state_;
    s.startFrame();
    s.clearArea({0, 0, s.outputWidth, s.outputHeight}, margins);
    s.pictureKept = s.canvasTexture != nullptr || SDL_RenderGetWindow(s.target) == nullptr;
}

bool Painter::saveBackdrop() {
    State& s = *state_;
    s.flush();
    s.settleSdl();
    s.backdropSize = {0, 0, s.outputWidth, s.outputHeight};
    if (!s.canvasTexture) {
        s.backdropTexture.reset();
        return false;
    }
    int width = 0;
    int height = 0;
    if (!s.backdropTexture ||
        SDL_QueryTexture(s.backdropTexture.get(), nullptr, nullptr, &width, &height) != 0 ||
        width != s.textureWidth || height != s.textureHeight) {
        s.backdropTexture.reset(SDL_CreateTexture(s.target, SDL_PIXELFORMAT_ARGB8888,
                                                  SDL_TEXTUREACCESS_TARGET, s.textureWidth,
                                                  s.textureHeight));
        if (!s.backdropTexture) {
            return false;
        }
        SDL_SetTextureBlendMode(s.backdropTexture.get(), SDL_BLENDMODE_NONE);
    }
    // The copy is made on the GPU, and drawing goes on into the canvas texture where it was.
    SDL_Rect clip;
    SDL_RenderGetClipRect(s.target, &clip);
    SDL_SetRenderTarget(s.target, s.backdropTexture.get());
    SDL_RenderSetClipRect(s.target, nullptr);
    SDL_RenderCopy(s.target, s.canvasTexture.get(), nullptr, nullptr);
    SDL_SetRenderTarget(s.target, s.canvasTexture.get());
    SDL_RenderSetClipRect(s.target, &clip);
    return true;
}

bool Painter::hasBackdrop() const {
    const State& s = *state_;
    const PixelRect output{0, 0, s.outputWidth, s.outputHeight};
    return s.pictureKept && s.backdropSize == output && s.backdropTexture != nullptr;
}

void Painter::beginBackdropArea(const PixelRect& area) {
    State& s = *state_;
    s.startFrame();
    s.flush();
    const PixelRect inside = area.intersected({0, 0, s.outputWidth, s.outputHeight});
    s.changed.push_back(inside);
    const PixelRect drawn = inside.intersected(s.canvasRect());
    if (s.backdropTexture) {
        const SDL_Rect rect = State::toSdlRect(inside);
        SDL_RenderSetClipRect(s.target, &rect);
        SDL_RenderCopy(s.target, s.backdropTexture.get(), &rect, &rect);
    }
    const SDL_Rect clip = drawn.empty() ? SDL_Rect{-2, -2, 1, 1} : State::toSdlRect(drawn);
    SDL_RenderSetClipRect(s.target, &clip);
    SDL_SetRenderDrawBlendMode(s.target, SDL_BLENDMODE_BLEND);
}

void Painter::beginAreaWithMargins(const WindowMargins& margins, const PixelRect& area) {
    State& s = *state_;
    s.startFrame();
    s.clearArea(area, margins);
}

bool Painter::keepsPicture() const {
    return state_->pictureKept;
}

float Painter::canvasHeight() {
    State& s = *state_;
    if (!s.framing) {
        s.refreshOutput();
    }
    return s.fit.canvasHeight;
}

PixelRect Painter::outputArea() {
    State& s = *state_;
    if (!s.framing) {
        s.refreshOutput();
    }
    return {0, 0, s.outputWidth, s.outputHeight};
}

PixelRect Painter::reach(const ImageDraw& image) {
    return state_->reachAnywhere(image).intersected(state_->canvasRect());
}

PixelRect Painter::reach(const TextDraw& text) {
    return state_->reachAnywhere(text).intersected(state_->canvasRect());
}

bool Painter::showVeil(const Color& color) {
    State& s = *state_;
    // Laid over the picture when it goes to the window: a window's renderer only.
    s.veil = SDL_RenderGetWindow(s.target) != nullptr ? color : Color{0, 0, 0, 0};
    return SDL_RenderGetWindow(s.target) != nullptr;
}

bool Painter::showsOverlays() const {
    return state_->overlaysShown;
}

void Painter::setOverlaysApart(bool apart) {
    State& s = *state_;
    s.overlaysShown = apart && SDL_RenderGetWindow(s.target) != nullptr &&
                      SDL_RenderTargetSupported(s.target) == SDL_TRUE;
    s.shown.clear();
}

Vec2 Painter::layerPlace(Vec2 origin) {
    const State& s = *state_;
    if (s.fit.scale <= 0) {
        return origin;
    }
    const Vec2 at = canvasToOutput(s.fit, origin);
    return outputToCanvas(s.fit, {std::round(at.x), std::round(at.y)});
}

void Painter::beginOverlayPicture(std::size_t slot, Vec2 place) {
    State& s = *state_;
    s.collecting = true;
    s.collectingSlot = slot;
    s.collectingPlace = place;
    s.collected.clear();
}

bool Painter::endOverlayPicture() {
    State& s = *state_;
    s.collecting = false;
    const bool kept = s.overlaysShown && s.fit.scale > 0 && s.drawPicture();
    s.collected.clear();
    return kept;
}

bool Painter::hasOverlayPicture(std::size_t slot) const {
    const State& s = *state_;
    return slot < s.pictures.size() && s.pictures[slot].kept &&
           s.pictures[slot].outputWidth == s.outputWidth &&
           s.pictures[slot].outputHeight == s.outputHeight;
}

void Painter::showOverlays(const std::vector<Overlay>& overlays) {
    State& s = *state_;
    s.shown.clear();
    for (const Overlay& overlay : overlays) {
        State::Shown shown;
        shown.picture = overlay.picture;
        shown.color = toSdl(overlay.color);
        shown.dimsWindow = overlay.dimsWindow;
        if (overlay.picture) {
            if (!hasOverlayPicture(overlay.slot)) {
                continue;
            }
            const State::Picture& picture = s.pictures[overlay.slot];
            const Vec2 at = canvasToOutput(s.fit, overlay.origin);
            shown.slot = overlay.slot;
            shown.left = static_cast<int>(std::lround(at.x)) - picture.originX;
            shown.top = static_cast<int>(std::lround(at.y)) - picture.originY;
        }
        s.shown.push_back(shown);
    }
}

void Painter::texturesLost() {
    State& s = *state_;
    s.pictureKept = false;
    s.backdropTexture.reset();
    for (State::Picture& picture : s.pictures) {
        picture.kept = false;
    }
}

void Painter::present() {
    State& s = *state_;
    s.compose(nullptr);
    SDL_RenderPresent(s.target);
}

void Painter::drawImage(const ImageDraw& image) {
    State& s = *state_;
    if (s.collecting) {
        s.collected.push_back({false, image, {}});
    } else if (image.shape == Shape::Sprite) {
        s.drawSprite(image);
    } else {
        s.drawShape(image);
    }
}

void Painter::drawText(const TextDraw& text) {
    State& s = *state_;
    if (s.collecting) {
        s.collected.push_back({true, {}, text});
    } else {
        s.drawText(text);
    }
}

void Painter::endFrame() {
    State& s = *state_;
    s.flush();
    s.settleSdl();
    if (s.canvasTexture) {
        SDL_SetRenderTarget(s.target, nullptr);
    }
    s.framing = false;
}

std::string Painter::screenshot(const std::string& path) {
    const State& s = *state_;
    return writePicture(
        path,
        SDL_Rect{static_cast<int>(std::lround(s.fit.offsetX)),
                 static_cast<int>(std::lround(s.fit.offsetY)),
                 static_cast<int>(std::lround(Canvas::referenceWidth * s.fit.scale)),
                 static_cast<int>(std::lround(s.fit.canvasHeight * s.fit.scale))},
        static_cast<int>(Canvas::referenceWidth),
        static_cast<int>(std::lround(s.fit.canvasHeight)));
}

std::string Painter::screenshotWhole(const std::string& path) {
    const State& s = *state_;
    return writePicture(path, SDL_Rect{0, 0, s.outputWidth, s.outputHeight}, s.outputWidth,
                        s.outputHeight);
}

std::string Painter::shownPixels(std::vector<std::uint32_t>& pixels) {
    State& s = *state_;
    pixels.assign(static_cast<std::size_t>(std::max(s.outputWidth, 0)) *
                      static_cast<std::size_t>(std::max(s.outputHeight, 0)),
                  0);
    if (pixels.empty()) {
        return "nothing has been drawn yet";
    }
    return readShown(SDL_Rect{0, 0, s.outputWidth, s.outputHeight}, pixels.data(),
                     s.outputWidth * 4);
}

std::string Painter::readShown(const SDL_Rect& area, void* pixels, int pitch) {
    State& s = *state_;
    s.flush();
    s.settleSdl();
    // On a GPU the picture is in the canvas texture; the back buffer may hold anything by now.
    // What is laid over it is laid on a copy, as present() lays it on the window.
    SDL_Texture* from = s.canvasTexture.get();
    if (from != nullptr && s.overlaid()) {
        int width = 0;
        int height = 0;
        if (!s.composed ||
            SDL_QueryTexture(s.composed.get(), nullptr, nullptr, &width, &height) != 0 ||
            width != s.textureWidth || height != s.textureHeight) {
            s.composed.reset(SDL_CreateTexture(s.target, SDL_PIXELFORMAT_ARGB8888,
                                               SDL_TEXTUREACCESS_TARGET, s.textureWidth,
                                               s.textureHeight));
        }
        if (s.composed) {
            s.compose(s.composed.get());
            from = s.composed.get();
        }
    }
    if (from != nullptr) {
        SDL_SetRenderTarget(s.target, from);
    }
    const int readResult =
        SDL_RenderReadPixels(s.target, &area, SDL_PIXELFORMAT_ARGB8888, pixels, pitch);
    if (from != nullptr) {
        SDL_SetRenderTarget(s.target, nullptr);
    }
    if (readResult != 0) {
        return SDL_GetError();
    }
    if (from != s.canvasTexture.get() || s.veil.a <= 0) {
        return "";
    }
    // Read from the picture itself: the veil is laid on it here.
    const SDL_Color veil = toSdl(s.veil);
    const PixelRect canvas = s.canvasRect();
    for (int y = std::max(area.y, canvas.top); y < std::min(area.y + area.h, canvas.bottom); ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + (y - area.y) * pitch);
        for (int x = std::max(area.x, canvas.left); x < std::min(area.x + area.w, canvas.right);
             ++x) {
            Uint32& pixel = row[x - area.x];
            const auto mix = [&](int shift, Uint8 over) {
                const Uint32 under = (pixel >> shift) & 0xFF;
                return ((over * veil.a + under * (255u - veil.a) + 127u) / 255u) << shift;
            };
            pixel = 0xFF000000u | mix(16, veil.r) | mix(8, veil.g) | mix(0, veil.b);
        }
    }
    return "";
}

std::string Painter::writePicture(const std::string& path, const SDL_Rect& area, int width,
                                  int height) {
    State& s = *state_;
    s.flush();
    if (area.w <= 0 || area.h <= 0) {
        return "nothing has been drawn yet";
    }
    SurfacePtr read(
        SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!read) {
        return SDL_GetError();
    }
    const std::string error = readShown(area, read->pixels, read->pitch);
    if (!error.empty()) {
        return error;
    }
    if (area.w != width || area.h != height) {
        SurfacePtr scaled(
            SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!scaled || SDL_SoftStretchLinear(read.get(), nullptr, scaled.get(), nullptr) != 0) {
            return SDL_GetError();
        }
        read = std::move(scaled);
    }
    // The canvas is opaque: what alpha the renderer kept is of no interest in a picture.
    SDL_SetSurfaceBlendMode(read.get(), SDL_BLENDMODE_NONE);
    SurfacePtr opaque(SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24));
    if (!opaque || SDL_BlitSurface(read.get(), nullptr, opaque.get(), nullptr) != 0) {
        return SDL_GetError();
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const unsigned char*>(opaque->pixels) + y * opaque->pitch;
        std::copy(row, row + static_cast<std::ptrdiff_t>(width) * 3,
                  rgb.begin() + static_cast<std::ptrdiff_t>(y) * width * 3);
    }
    return writePng(path, width, height, rgb);
}

}  // namespace sw::platform
