#include "engine/render.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/runtime.h"

namespace sw {

namespace {

// A control that cannot be pressed is drawn dimmed, with everything on it.
float dimming(const GameObject& object) {
    for (const GameObject* up = &object; up != nullptr; up = up->parent()) {
        if (const Button* button = up->getComponent<Button>()) {
            return button->interactable ? 1.0f : button->disabledAlpha;
        }
    }
    return 1.0f;
}

// An image that dims the window laid over the margins' colours; a gradient (a full-screen
// backdrop) goes on into them with its own two colours.
void dimMargins(WindowMargins& margins, Shape shape, const Color& color, const Color& color2) {
    const bool gradient = shape == Shape::VerticalGradient;
    const std::pair<Color*, const Color*> layers[] = {{&margins.bottom, &color},
                                                      {&margins.top, gradient ? &color2 : &color}};
    for (const auto& [margin, over] : layers) {
        const float a = std::clamp(over->a, 0.0f, 1.0f);
        *margin = {over->r * a + margin->r * (1 - a), over->g * a + margin->g * (1 - a),
                   over->b * a + margin->b * (1 - a), margin->a};
    }
}

// A broken bar: short bars along the bar's own axis, spread so that both ends are dashes.
void drawDashes(const ImageDraw& bar, float dash, float gap, Renderer& renderer) {
    const float length = std::abs(bar.size.x);
    gap = std::max(gap, 0.0f);
    const int count = std::max(1, static_cast<int>((length + gap) / (dash + gap)));
    const float piece = (length - gap * static_cast<float>(count - 1)) / static_cast<float>(count);
    if (count == 1 || piece <= 0) {
        renderer.drawImage(bar);
        return;
    }
    const float turn = bar.rotation * 3.14159265358979f / 180.0f;
    const Vec2 along{std::cos(turn), std::sin(turn)};
    ImageDraw part = bar;
    part.size = {piece, bar.size.y};
    for (int i = 0; i < count; ++i) {
        const float offset = -length * 0.5f + piece * 0.5f + static_cast<float>(i) * (piece + gap);
        part.centre = {bar.centre.x + along.x * offset, bar.centre.y + along.y * offset};
        renderer.drawImage(part);
    }
}

void drawObject(GameObject& object, Renderer& renderer, float inheritedDim) {
    if (!object.activeSelf()) {
        return;
    }
    const MovingLayer* layer = object.getComponent<MovingLayer>();
    const bool layered = layer != nullptr && layer->enabled();
    if (layered) {
        const Vec3 origin = object.position();
        renderer.beginMovingLayer({origin.x, origin.y});
    }
    float dim = inheritedDim;
    if (const Button* button = object.getComponent<Button>()) {
        dim = button->interactable ? 1.0f : button->disabledAlpha;
    }
    const Image* image = object.getComponent<Image>();
    const Text* text = object.getComponent<Text>();
    if ((image && image->enabled()) || (text && text->enabled())) {
        const Vec3 position = object.position();
        const Vec2 scale = object.worldScale();
        const Vec2 size{object.size().x * scale.x, object.size().y * scale.y};
        const float rotation = object.worldRotation();
        if (image && image->enabled()) {
            ImageDraw draw;
            draw.centre = {position.x, position.y};
            draw.size = size;
            draw.rotation = rotation;
            draw.shape = image->shape;
            draw.color = image->color;
            draw.color.a *= dim;
            draw.color2 = image->color2;
            draw.color2.a *= dim;
            draw.cornerRadius = image->cornerRadius * scale.x;
            draw.outlineWidth = image->outlineWidth * scale.x;
            draw.outlineColor = image->outlineColor;
            draw.outlineColor.a *= dim;
            draw.sprite = &image->sprite;
            draw.dimsWindow = image->dimsWindow;
            if (image->shape == Shape::Bar && image->dashLength > 0) {
                drawDashes(draw, image->dashLength * scale.x, image->dashGap * scale.x, renderer);
            } else {
                renderer.drawImage(draw);
            }
        }
        if (text && text->enabled() && !text->text.empty()) {
            TextDraw draw;
            draw.centre = {position.x, position.y};
            draw.size = size;
            draw.rotation = rotation;
            draw.text = &text->text;
            draw.fontSize = text->fontSize * scale.y;
            draw.weight = text->weight;
            draw.align = text->align;
            draw.color = text->color;
            draw.color.a *= dim;
            renderer.drawText(draw);
        }
    }
    for (std::size_t i = 0; i < object.children().size(); ++i) {
        drawObject(*object.children()[i], renderer, dim);
    }
    if (layered) {
        renderer.endMovingLayer();
    }
}

// FNV-1a over the bytes of one draw call, field by field: structs may hold padding bytes of no
// fixed value.
class CallHash {
  public:
    static std::uint64_t of(const ImageDraw& image) {
        CallHash h;
        h.add('i');
        h.add(image.centre);
        h.add(image.size);
        h.add(image.rotation);
        h.add(static_cast<int>(image.shape));
        h.add(image.color);
        h.add(image.color2);
        h.add(image.cornerRadius);
        h.add(image.outlineWidth);
        h.add(image.outlineColor);
        if (image.sprite != nullptr) {
            h.addText(*image.sprite);
        }
        return h.hash_;
    }
    static std::uint64_t of(const TextDraw& text) {
        CallHash h;
        h.add('t');
        h.add(text.centre);
        h.add(text.size);
        h.add(text.rotation);
        h.add(text.fontSize);
        h.add(static_cast<int>(text.weight));
        h.add(static_cast<int>(text.align));
        h.add(text.color);
        if (text.text != nullptr) {
            h.addText(*text.text);
        }
        return h.hash_;
    }
    static std::uint64_t of(const WindowMargins& margins) {
        CallHash h;
        h.add('m');
        h.add(margins.bottom);
        h.add(margins.top);
        return h.hash_;
    }
    // The frame's signature: the margin's hash, then each call's folded in, in order.
    static std::uint64_t fold(std::uint64_t frame, std::uint64_t call) {
        CallHash h;
        h.hash_ = frame;
        h.addBytes(&call, sizeof call);
        return h.hash_;
    }

  private:
    static constexpr std::uint64_t kOffset = 14695981039346656037ull;
    static constexpr std::uint64_t kPrime = 1099511628211ull;

    void addBytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ = (hash_ ^ bytes[i]) * kPrime;
        }
    }
    void add(float value) { addBytes(&value, sizeof value); }
    void add(int value) { addBytes(&value, sizeof value); }
    void add(char value) { addBytes(&value, sizeof value); }
    void add(Vec2 value) {
        add(value.x);
        add(value.y);
    }
    void add(const Color& value) {
        add(value.r);
        add(value.g);
        add(value.b);
        add(value.a);
    }
    void addText(const std::string& text) {
        add(static_cast<int>(text.size()));
        addBytes(text.data(), text.size());
    }

    std::uint64_t hash_ = kOffset;
};

// A renderer that draws nothing and remembers the frame's signature.
class SignatureRenderer final : public Renderer {
  public:
    std::uint64_t signature() const { return hash_; }

    void beginFrameWithMargins(const WindowMargins& margins) override {
        hash_ = CallHash::of(margins);
    }
    void drawImage(const ImageDraw& image) override {
        hash_ = CallHash::fold(hash_, CallHash::of(image));
    }
    void drawText(const TextDraw& text) override {
        hash_ = CallHash::fold(hash_, CallHash::of(text));
    }
    void endFrame() override {}
    std::string screenshot(const std::string& /*path*/) override { return "nothing is drawn"; }

  private:
    std::uint64_t hash_ = 0;
};

// One call of a frame, kept until the frame is drawn: the texts and sprite names it points to
// belong to the scene, which does not change while the frame is drawn.
struct Call {
    bool isText = false;
    ImageDraw image;
    TextDraw text;
    std::uint64_t hash = 0;
    PixelRect reach;
    bool known = false;  // reach is set
    int layer = -1;      // the moving layer it belongs to, by its place in the frame's list

    Vec2& centre() { return isText ? text.centre : image.centre; }
    std::uint64_t hashNow() const { return isText ? CallHash::of(text) : CallHash::of(image); }
};

// A moving layer of a frame: its origin, where it is drawn, and its calls, [first, end).
struct LayerMark {
    Vec2 origin;
    Vec2 place;
    std::size_t first = 0;
    std::size_t end = 0;
};

// A renderer that draws nothing and keeps the calls, with the frame's signature, and the
// moving layers they belong to (a layer inside another is part of it).
class RecordingRenderer final : public Renderer {
  public:
    RecordingRenderer(std::vector<Call>& calls, std::vector<LayerMark>& layers)
        : calls_(calls), layers_(layers) {}
    std::uint64_t signature() const { return hash_; }
    const WindowMargins& margins() const { return margins_; }

    void beginFrameWithMargins(const WindowMargins& margins) override {
        calls_.clear();
        layers_.clear();
        depth_ = 0;
        margins_ = margins;
        hash_ = CallHash::of(margins);
    }
    void drawImage(const ImageDraw& image) override {
        Call& call = calls_.emplace_back();
        call.image = image;
        call.hash = CallHash::of(image);
        call.layer = depth_ > 0 ? static_cast<int>(layers_.size()) - 1 : -1;
        hash_ = CallHash::fold(hash_, call.hash);
    }
    void drawText(const TextDraw& text) override {
        Call& call = calls_.emplace_back();
        call.isText = true;
        call.text = text;
        call.hash = CallHash::of(text);
        call.layer = depth_ > 0 ? static_cast<int>(layers_.size()) - 1 : -1;
        hash_ = CallHash::fold(hash_, call.hash);
    }
    void beginMovingLayer(Vec2 origin) override {
        if (depth_++ == 0) {
            layers_.push_back({origin, origin, calls_.size(), calls_.size()});
        }
    }
    void endMovingLayer() override {
        if (depth_ > 0 && --depth_ == 0) {
            layers_.back().end = calls_.size();
        }
    }
    void endFrame() override {}
    std::string screenshot(const std::string& /*path*/) override { return "nothing is drawn"; }

  private:
    std::vector<Call>& calls_;
    std::vector<LayerMark>& layers_;
    int depth_ = 0;
    std::uint64_t hash_ = 0;
    WindowMargins margins_;
};

// Marks the calls of two frames that the shortest edit between their hash sequences keeps
// (Myers' difference, trimmed of the common ends first). Answers false when more than
// `mostEdits` calls were added or removed, which is not worth comparing further.
bool markKept(const std::vector<std::uint64_t>& before, const std::vector<Call>& after,
              std::vector<char>& keptBefore, std::vector<char>& keptAfter, int mostEdits) {
    const int n = static_cast<int>(before.size());
    const int m = static_cast<int>(after.size());
    keptBefore.assign(before.size(), 0);
    keptAfter.assign(after.size(), 0);
    int head = 0;
    while (head < n && head < m && before[head] == after[head].hash) {
        keptBefore[head] = keptAfter[head] = 1;
        ++head;
    }
    int tail = 0;
    while (tail < n - head && tail < m - head && before[n - 1 - tail] == after[m - 1 - tail].hash) {
        keptBefore[n - 1 - tail] = keptAfter[m - 1 - tail] = 1;
        ++tail;
    }
    const int a = n - head - tail;  // the middles, from `head`
    const int b = m - head - tail;
    if (a == 0 || b == 0) {
        return a + b <= mostEdits;
    }
    const int limit = std::min(a + b, mostEdits);
    const int offset = limit + 1;
    std::vector<int> furthest(static_cast<std::size_t>(2 * limit + 3), 0);
    std::vector<std::vector<int>> trace;
    auto same = [&](int x, int y) { return before[head + x] == after[head + y].hash; };
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        trace.push_back(furthest);
        for (int k = -d; k <= d; k += 2) {
            const auto at = [&](int diagonal) {
                return static_cast<std::size_t>(diagonal + offset);
            };
            int x = (k == -d || (k != d && furthest[at(k - 1)] < furthest[at(k + 1)]))
                        ? furthest[at(k + 1)]
                        : furthest[at(k - 1)] + 1;
            int y = x - k;
            while (x < a && y < b && same(x, y)) {
                ++x;
                ++y;
            }
            furthest[at(k)] = x;
            if (x >= a && y >= b) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) {
        return false;
    }
    // Back from the end through the recorded rounds: each round's diagonal run is kept.
    int x = a;
    int y = b;
    for (int d = found; d >= 0; --d) {
        const std::vector<int>& v = trace[static_cast<std::size_t>(d)];
        const auto at = [&](int diagonal) { return static_cast<std::size_t>(diagonal + offset); };
        const int k = x - y;
        const int previous = (k == -d || (k != d && v[at(k - 1)] < v[at(k + 1)])) ? k + 1 : k - 1;
        const int fromX = d == 0 ? 0 : v[at(previous)];
        const int fromY = d == 0 ? 0 : fromX - previous;
        while (x > fromX && y > fromY) {
            --x;
            --y;
            keptBefore[static_cast<std::size_t>(head + x)] = 1;
            keptAfter[static_cast<std::size_t>(head + y)] = 1;
        }
        x = fromX;
        y = fromY;
    }
    return true;
}

// A layer's calls in its own coordinates, to 1/1024 of a canvas unit.
float onGrid(float value) {
    return std::round(value * 1024.0f) / 1024.0f;
}

// More changed calls than this in one frame draw the whole frame.
constexpr int kMostEdits = 400;
// At most this many rectangles are redrawn; more are merged.
constexpr std::size_t kMostAreas = 6;
// Changes over more than this share of the output draw the whole frame.
constexpr double kMostCovered = 0.6;
// Rectangles this close (in pixels) are redrawn as one.
constexpr int kNearby = 8;

}  // namespace

PixelRect PixelRect::intersected(const PixelRect& other) const {
    PixelRect out{std::max(left, other.left), std::max(top, other.top),
                  std::min(right, other.right), std::min(bottom, other.bottom)};
    return out.empty() ? PixelRect{} : out;
}

PixelRect PixelRect::united(const PixelRect& other) const {
    if (empty()) {
        return other;
    }
    if (other.empty()) {
        return *this;
    }
    return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
            std::max(bottom, other.bottom)};
}

std::vector<PixelRect> mergeAreas(std::vector<PixelRect> areas, std::size_t most) {
    std::erase_if(areas, [](const PixelRect& r) { return r.empty(); });
    most = std::max<std::size_t>(most, 1);
    auto grown = [](const PixelRect& r) {
        return PixelRect{r.left - kNearby, r.top - kNearby, r.right + kNearby, r.bottom + kNearby};
    };
    // Overlapping or nearly touching rectangles become one, until none are left to join.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < areas.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                if (grown(areas[i]).intersects(areas[j])) {
                    areas[i] = areas[i].united(areas[j]);
                    areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                    break;
                }
            }
        }
    }
    while (areas.size() > most) {
        std::size_t bestI = 0;
        std::size_t bestJ = 1;
        long long bestGrowth = -1;
        for (std::size_t i = 0; i < areas.size(); ++i) {
            for (std::size_t j = i + 1; j < areas.size(); ++j) {
                const long long growth =
                    areas[i].united(areas[j]).area() - areas[i].area() - areas[j].area();
                if (bestGrowth < 0 || growth < bestGrowth) {
                    bestGrowth = growth;
                    bestI = i;
                    bestJ = j;
                }
            }
        }
        areas[bestI] = areas[bestI].united(areas[bestJ]);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bestJ));
    }
    return areas;
}

namespace {
// A plain rectangle over the whole canvas, unturned and without an outline: a veil.
bool coversTheCanvas(const Call& call) {
    if (call.isText) {
        return false;
    }
    const ImageDraw& image = call.image;
    const float halfWidth = std::abs(image.size.x) * 0.5f;
    const float halfHeight = std::abs(image.size.y) * 0.5f;
    return image.shape == Shape::Rect && image.rotation == 0 &&
           (image.outlineWidth <= 0 || image.outlineColor.a <= 0) &&
           image.centre.x - halfWidth <= 0 &&
           image.centre.x + halfWidth >= Canvas::referenceWidth &&
           image.centre.y - halfHeight <= 0 &&
           image.centre.y + halfHeight >= Canvas::referenceHeight;
}
}  // namespace

struct FrameDrawer::State {
    bool drawn = false;  // a frame was drawn and is remembered below
    std::uint64_t signature = 0;
    WindowMargins margins;
    PixelRect output;
    std::vector<std::uint64_t> hashes;  // of the last frame's calls, in order
    std::vector<PixelRect> reaches;
    bool reachesKnown = false;  // the renderer kept its picture and told the reaches
    std::vector<Call> calls;    // this frame's, reused
    std::vector<char> keptBefore;
    std::vector<char> keptAfter;
    std::vector<PixelRect> areas;
    // The backdrop: the picture of the first `backdropCalls` calls, whose hashes fold to
    // `backdropSignature`.
    bool backdropKept = false;
    std::size_t backdropCalls = 0;
    std::uint64_t backdropSignature = 0;
    std::size_t lastHead = 0;  // the calls the last two frames drawn had in common from the start
    bool lastHeadKnown = false;
    // Moving layers: this frame's, the origins of the last frame's, and whether any moved then.
    std::vector<LayerMark> layers;
    std::vector<Vec2> lastOrigins;
    bool lastMoved = false;
    // Overlays: this frame's, the calls of its layer pictures, and the hash of the calls each
    // slot's picture was drawn from.
    std::vector<Overlay> overlays;
    std::vector<Call> overlayCalls;
    std::vector<std::uint64_t> pictureHashes;
    std::vector<std::uint64_t> veilHashes;  // of the last frame's veils at the top, top first

    // The new frame can be compared with the last one drawn on this renderer.
    bool comparable(Renderer& renderer, const WindowMargins& newMargins) {
        const PixelRect whole = renderer.outputArea();
        return drawn && reachesKnown && renderer.keepsPicture() && !whole.empty() &&
               whole == output && newMargins == margins;
    }

    std::size_t commonHead() const {
        std::size_t head = 0;
        while (head < hashes.size() && head < calls.size() && hashes[head] == calls[head].hash) {
            ++head;
        }
        return head;
    }

    std::uint64_t prefixSignature(std::size_t count) const {
        std::uint64_t folded = 0;
        for (std::size_t i = 0; i < count && i < calls.size(); ++i) {
            folded = CallHash::fold(folded, calls[i].hash);
        }
        return folded;
    }

    // The picture drawn so far (the first `count` calls, on the whole output) becomes the
    // backdrop.
    void keepBackdrop(Renderer& renderer, std::size_t count) {
        backdropKept = renderer.saveBackdrop();
        backdropCalls = count;
        backdropSignature = prefixSignature(count);
    }

    PixelRect reachOf(Renderer& renderer, Call& call) {
        if (!call.known) {
            call.reach = call.isText ? renderer.reach(call.text) : renderer.reach(call.image);
            call.known = true;
        }
        return call.reach;
    }

    // The rectangles to redraw, or none for the whole frame.
    bool changedAreas(Renderer& renderer, const WindowMargins& newMargins) {
        areas.clear();
        const PixelRect whole = renderer.outputArea();
        if (!comparable(renderer, newMargins)) {
            return false;
        }
        if (!markKept(hashes, calls, keptBefore, keptAfter, kMostEdits)) {
            return false;
        }
        // A kept call draws what it drew last time: its reach is known already.
        std::size_t older = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (keptAfter[i] == 0) {
                continue;
            }
            while (keptBefore[older] == 0) {
                ++older;
            }
            calls[i].reach = reaches[older++];
            calls[i].known = true;
        }
        std::vector<PixelRect> changed;
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            if (keptBefore[i] == 0) {
                changed.push_back(reaches[i].intersected(whole));
            }
        }
        for (Call& call : calls) {
            if (!call.known) {
                changed.push_back(reachOf(renderer, call).intersected(whole));
            }
        }
        areas = mergeAreas(std::move(changed), kMostAreas);
        long long covered = 0;
        for (const PixelRect& area : areas) {
            covered += area.area();
        }
        return static_cast<double>(covered) <= kMostCovered * static_cast<double>(whole.area());
    }

    void replay(Renderer& renderer, const Call& call) {
        if (call.isText) {
            renderer.drawText(call.text);
        } else {
            renderer.drawImage(call.image);
        }
    }

    // The moving layers (those not where they were in the last frame drawn) are drawn at the
    // renderer's place for them: their calls are shifted there and hashed again. Answers
    // whether any moved.
    bool placeMovingLayers(Renderer& renderer, std::vector<char>& moving) {
        moving.assign(layers.size(), 0);
        if (!drawn) {
            return false;
        }
        (void)renderer.outputArea();  // the places are the output's of this frame
        bool any = false;
        for (std::size_t i = 0; i < layers.size() && i < lastOrigins.size(); ++i) {
            LayerMark& layer = layers[i];
            if (layer.origin.x == lastOrigins[i].x && layer.origin.y == lastOrigins[i].y) {
                continue;
            }
            moving[i] = 1;
            any = true;
            layer.place = renderer.layerPlace(layer.origin);
            const Vec2 shift{layer.place.x - layer.origin.x, layer.place.y - layer.origin.y};
            if (shift.x == 0 && shift.y == 0) {
                continue;
            }
            for (std::size_t j = layer.first; j < layer.end; ++j) {
                Vec2& centre = calls[j].centre();
                centre = {centre.x + shift.x, centre.y + shift.y};
                calls[j].hash = calls[j].hashNow();
            }
        }
        return any;
    }

    // The top of the frame becomes overlays while something in it moves or fades: the moving
    // layers and veils (and calls that draw nothing) from the top down, and above the topmost
    // of them, the calls that are neither (a note over a fade), as one picture in place, when
    // they cover little of the output. A lone veil on top is an overlay, moving or not. Each
    // picture is drawn again only when its calls, in its own coordinates, changed. The
    // overlays' calls leave the frame's; a picture the renderer could not keep leaves
    // everything in the frame. Answers whether the overlays were taken for a move or a fade.
    bool takeOverlays(Renderer& renderer, const std::vector<char>& moving) {
        struct Item {
            bool veil = false;
            std::size_t first = 0;  // its calls, [first, end)
            std::size_t end = 0;
            Vec2 place;  // a picture's
        };
        const auto movingAt = [&](const Call& call) {
            return call.layer >= 0 && moving[static_cast<std::size_t>(call.layer)] != 0;
        };
        const auto veilAt = [](const Call& call) {
            return call.layer < 0 && coversTheCanvas(call);
        };
        std::vector<Item> items;  // from the top down
        std::size_t start = calls.size();
        while (start > 0 && !movingAt(calls[start - 1]) && !veilAt(calls[start - 1])) {
            --start;
        }
        if (start == 0) {
            veilHashes.clear();  // nothing moves or fades
            return false;
        }
        if (start < calls.size()) {
            const PixelRect whole = renderer.outputArea();
            PixelRect covered;
            for (std::size_t i = start; i < calls.size(); ++i) {
                covered = covered.united(reachOf(renderer, calls[i]).intersected(whole));
            }
            if (static_cast<double>(covered.area()) >
                kMostCovered * static_cast<double>(whole.area())) {
                veilHashes.clear();
                return false;
            }
            items.push_back({false, start, calls.size(), {0, 0}});
        }
        const bool still = !items.empty();
        bool anyMoving = false;
        std::vector<std::uint64_t> veils;
        while (start > 0) {
            Call& call = calls[start - 1];
            if (movingAt(call)) {
                const LayerMark& layer = layers[static_cast<std::size_t>(call.layer)];
                items.push_back({false, layer.first, layer.end, layer.place});
                start = layer.first;
                anyMoving = true;
            } else if (veilAt(call)) {
                items.push_back({true, start - 1, start, {}});
                veils.push_back(call.hash);
                --start;
            } else if (reachOf(renderer, call).empty()) {
                --start;  // draws nothing
            } else {
                break;
            }
        }
        const bool fading = veils != veilHashes;
        veilHashes = std::move(veils);
        const bool loneVeil = !still && items.size() == 1 && items.front().veil;
        if (!anyMoving && !fading && !loneVeil) {
            return false;
        }
        std::size_t slot = 0;
        for (auto item = items.rbegin(); item != items.rend(); ++item) {
            if (item->veil) {
                const ImageDraw& veil = calls[item->first].image;
                overlays.push_back({false, veil.color, veil.dimsWindow, 0, {}});
                overlayCalls.push_back(calls[item->first]);
                continue;
            }
            const std::size_t first = overlayCalls.size();
            std::uint64_t hash = CallHash::fold(0, item->end - item->first);
            for (std::size_t j = item->first; j < item->end; ++j) {
                Call& local = overlayCalls.emplace_back(calls[j]);
                // To a fine grid: a layer's calls stay the same as it moves, though the sums
                // that place them round differently at each place.
                Vec2& centre = local.centre();
                centre = {onGrid(centre.x - item->place.x), onGrid(centre.y - item->place.y)};
                local.hash = local.hashNow();
                local.known = false;
                hash = CallHash::fold(hash, local.hash);
            }
            if (pictureHashes.size() <= slot) {
                pictureHashes.resize(slot + 1, 0);
            }
            bool kept = pictureHashes[slot] == hash && renderer.hasOverlayPicture(slot);
            if (!kept) {
                renderer.beginOverlayPicture(slot, item->place);
                for (std::size_t j = first; j < overlayCalls.size(); ++j) {
                    replay(renderer, overlayCalls[j]);
                }
                kept = renderer.endOverlayPicture();
                pictureHashes[slot] = kept ? hash : 0;
            }
            if (!kept) {
                overlays.clear();
                overlayCalls.clear();
                return false;
            }
            overlays.push_back({true, {}, false, slot++, item->place});
        }
        calls.resize(start);
        return anyMoving || fading;
    }
};

FrameDrawer::FrameDrawer() : state_(std::make_unique<State>()) {}
FrameDrawer::~FrameDrawer() = default;

std::uint64_t FrameDrawer::signature() const {
    return state_->drawn ? state_->signature : 0;
}

void FrameDrawer::forget() {
    state_->drawn = false;
}

const std::vector<PixelRect>& FrameDrawer::lastAreas() const {
    return state_->areas;
}

bool FrameDrawer::wantsFrame() const {
    return state_->drawn && state_->lastMoved;
}

bool FrameDrawer::draw(Runtime& runtime, Renderer& renderer, bool everything) {
    State& s = *state_;
    RecordingRenderer recorder(s.calls, s.layers);
    drawScene(runtime, recorder);
    // The frame after a move is drawn even when it is the same: the layers go back in place.
    if (!everything && s.drawn && recorder.signature() == s.signature && !s.lastMoved) {
        return false;
    }
    std::vector<char> moving;
    const bool moved = s.placeMovingLayers(renderer, moving);
    s.overlays.clear();
    s.overlayCalls.clear();
    bool animated = moved;
    if (renderer.showsOverlays()) {
        animated = s.takeOverlays(renderer, moving) || moved;
    } else if (!s.calls.empty() && coversTheCanvas(s.calls.back()) &&
               renderer.showVeil(s.calls.back().image.color)) {
        // A veil on top goes to a renderer that lays it over its picture by itself.
        s.calls.pop_back();
    } else {
        renderer.showVeil({0, 0, 0, 0});
    }
    // A veil shown as an overlay dims the margins itself: the picture's are those without it.
    WindowMargins margins = recorder.margins();
    const bool dimOverlaid = std::any_of(s.overlayCalls.begin(), s.overlayCalls.end(),
                                         [](const Call& call) { return call.image.dimsWindow; });
    if (dimOverlaid) {
        margins = {runtime.marginColor, runtime.marginColorTop};
        for (const Call& call : s.calls) {
            if (!call.isText && call.image.dimsWindow) {
                dimMargins(margins, call.image.shape, call.image.color, call.image.color2);
            }
        }
    }
    const bool comparable = !everything && s.comparable(renderer, margins);
    const bool inParts = comparable && s.changedAreas(renderer, margins);
    const std::size_t head = comparable ? s.commonHead() : 0;
    const PixelRect whole = renderer.outputArea();
    const bool fromBackdrop = comparable && s.backdropKept && renderer.hasBackdrop() &&
                              s.backdropCalls <= head &&
                              s.backdropSignature == s.prefixSignature(s.backdropCalls);
    // The calls below every change, unchanged in two frames running, are kept as a backdrop.
    const bool keepBackdrop = comparable && head > 0 && s.lastHeadKnown && head == s.lastHead;
    if (fromBackdrop) {
        // A backdrop of fewer calls than have stayed the same is made deeper, on a whole frame.
        const bool deeper = keepBackdrop && head > s.backdropCalls;
        if (!inParts || deeper) {
            s.areas.assign(1, whole);
        }
        const std::size_t first = s.backdropCalls;
        for (const PixelRect& area : s.areas) {
            renderer.beginBackdropArea(area);
            for (std::size_t i = first; i < s.calls.size(); ++i) {
                if (deeper && i == head) {
                    s.keepBackdrop(renderer, head);
                }
                if (s.reachOf(renderer, s.calls[i]).intersects(area)) {
                    s.replay(renderer, s.calls[i]);
                }
            }
        }
    } else if (inParts) {
        for (const PixelRect& area : s.areas) {
            renderer.beginAreaWithMargins(margins, area);
            for (Call& call : s.calls) {
                if (s.reachOf(renderer, call).intersects(area)) {
                    s.replay(renderer, call);
                }
            }
        }
    } else {
        renderer.beginFrameWithMargins(margins);
        for (std::size_t i = 0; i < s.calls.size(); ++i) {
            if (keepBackdrop && i == head) {
                s.keepBackdrop(renderer, head);
            }
            s.replay(renderer, s.calls[i]);
        }
        s.areas.assign(1, whole);
    }
    s.lastHead = head;
    s.lastHeadKnown = comparable;
    renderer.endFrame();
    if (renderer.showsOverlays()) {
        renderer.showOverlays(s.overlays);
    }
    s.lastMoved = animated;
    s.lastOrigins.clear();
    for (const LayerMark& layer : s.layers) {
        s.lastOrigins.push_back(layer.origin);
    }
    // What this frame drew, for the next one to compare with.
    s.output = renderer.outputArea();
    s.margins = margins;
    s.signature = recorder.signature();
    s.drawn = true;
    s.hashes.resize(s.calls.size());
    s.reaches.resize(s.calls.size());
    const bool keeps = renderer.keepsPicture();
    s.reachesKnown = keeps;
    for (std::size_t i = 0; i < s.calls.size(); ++i) {
        s.hashes[i] = s.calls[i].hash;
        // Only a renderer that keeps its picture is asked where its calls reach.
        s.reaches[i] = keeps ? s.reachOf(renderer, s.calls[i]) : PixelRect{};
    }
    return true;
}

std::uint64_t sceneSignature(Runtime& runtime) {
    SignatureRenderer signature;
    drawScene(runtime, signature);
    return signature.signature();
}

WindowMargins windowMargins(Runtime& runtime) {
    WindowMargins margins{runtime.marginColor, runtime.marginColorTop};
    runtime.visitActive([&margins](GameObject& object) {
        const Image* image = object.getComponent<Image>();
        if (image != nullptr && image->enabled() && image->dimsWindow) {
            dimMargins(margins, image->shape, image->color, image->color2);
        }
    });
    return margins;
}

void drawScene(Runtime& runtime, Renderer& renderer) {
    renderer.beginFrameWithMargins(windowMargins(runtime));
    for (std::size_t i = 0; i < runtime.roots().size(); ++i) {
        GameObject& root = *runtime.roots()[i];
        drawObject(root, renderer, dimming(root));
    }
    renderer.endFrame();
}

}  // namespace sw
