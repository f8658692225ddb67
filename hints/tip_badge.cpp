/*
 * Places a text badge beside its dot where it covers as little as possible. When the text changes,
 * update() sizes the badge, gathers the dots, bars and other badges under the same board, and has
 * placeBeside() score candidate positions in rings around the dot. The geometry helpers supply the
 * distances for those scores. Badges already laid out become obstacles for later ones, so the
 * order of updates affects the result.
 */
#include "hints/tip_badge.h"

#include <algorithm>
#include <cmath>

#include "engine/ui.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDotRadius = 30;
constexpr float kEnough = 8;  // a badge this far from everything is as good as any farther
constexpr int kDirections = 48;

struct Box {
    sw::Vec2 centre;
    sw::Vec2 half;
};

// Zero for a point inside the box. With half sizes 20 and 10, a point 50 to the right of the
// centre is 30 away.
float pointToBox(sw::Vec2 p, const Box& box) {
    const float dx = std::max(std::abs(p.x - box.centre.x) - box.half.x, 0.0f);
    const float dy = std::max(std::abs(p.y - box.centre.y) - box.half.y, 0.0f);
    return std::hypot(dx, dy);
}

float pointToSegment(sw::Vec2 p, sw::Vec2 a, sw::Vec2 b) {
    const float vx = b.x - a.x, vy = b.y - a.y;
    const float length2 = vx * vx + vy * vy;
    // A segment of no length is treated as its first point, which avoids dividing by zero.
    // Clamping t keeps the nearest point between the two ends.
    float t = length2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / length2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

// Whether the segment passes through the box (clipping the segment against each side).
bool segmentCrossesBox(sw::Vec2 a, sw::Vec2 b, const Box& box) {
    // t0 to t1 is the stretch of the segment still inside the sides checked so far. From x 0 to 10
    // against a box from 3 to 7, it becomes 0.3 to 0.7; an empty stretch means a miss.
    float t0 = 0, t1 = 1;
    const float d[2] = {b.x - a.x, b.y - a.y};
    const float from[2] = {a.x, a.y};
    const float low[2] = {box.centre.x - box.half.x, box.centre.y - box.half.y};
    const float high[2] = {box.centre.x + box.half.x, box.centre.y + box.half.y};
    for (int axis = 0; axis < 2; ++axis) {
        // A segment parallel to this pair of sides cannot be divided by its zero extent: it is
        // either between them all along or misses the box.
        if (d[axis] == 0) {
            if (from[axis] < low[axis] || from[axis] > high[axis]) {
                return false;
            }
            continue;
        }
        float enter = (low[axis] - from[axis]) / d[axis];
        float leave = (high[axis] - from[axis]) / d[axis];
        // A segment running towards lower coordinates meets the high side first.
        if (enter > leave) {
            std::swap(enter, leave);
        }
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

float segmentToBox(sw::Vec2 a, sw::Vec2 b, const Box& box) {
    if (segmentCrossesBox(a, b, box)) {
        return 0;
    }
    // When the two do not meet, the shortest gap touches an end of the segment or a corner of the
    // box, so two ends and four corners are enough.
    float nearest = std::min(pointToBox(a, box), pointToBox(b, box));
    for (float sx : {-1.0f, 1.0f}) {
        for (float sy : {-1.0f, 1.0f}) {
            const sw::Vec2 corner{box.centre.x + sx * box.half.x, box.centre.y + sy * box.half.y};
            nearest = std::min(nearest, pointToSegment(corner, a, b));
        }
    }
    return nearest;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

}  // namespace

sw::Vec2 TipBadge::sizeFor(const std::string& text, float fontSize) {
    // Digits of the bold face are about 0.66 of the font size wide, a comma about 0.3.
    float width = 0;
    for (char c : text) {
        width += c == ',' ? 0.3f * fontSize : 0.66f * fontSize;
    }
    const float height = fontSize + 10;
    // At size 30, "12" is 39.6 + 18 = 57.6 wide and 40 high. A lone "5" would be 37.8 wide, so it
    // is widened to a 40 by 40 square.
    return {std::max(width + 18, height), height};
}

TipBadge::Obstacles TipBadge::obstaclesAround(const sw::GameObject& node) {
    Obstacles obstacles;
    const sw::GameObject* board = node.parent();
    if (board == nullptr) {
        return obstacles;
    }
    for (const auto& child : board->children()) {
        // The badge's own dot is left out, or it would count as an obstacle to its own badge; its
        // bars are still gathered.
        if (!child->activeSelf() || child.get() == &node) {
            continue;
        }
        if (startsWith(child->name(), "node_")) {
            const sw::Vec3 at = child->position();
            obstacles.dots.push_back({at.x, at.y});
            const sw::GameObject* badge = child->child("lb_tip");
            const sw::Text* label = badge != nullptr ? badge->getComponent<sw::Text>() : nullptr;
            // A hidden or empty badge takes up no room.
            if (label != nullptr && badge->activeSelf() && !label->text.empty()) {
                const sw::Vec3 centre = badge->position();
                obstacles.badges.push_back({{centre.x, centre.y}, badge->size()});
            }
        } else if (startsWith(child->name(), "linkLine_")) {
            const sw::GameObject* bar = child->child("mc");
            if (bar == nullptr) {
                continue;
            }
            // A bar is drawn with round caps: a segment with half its thickness around it.
            const sw::Vec3 centre = bar->position();
            const sw::Vec2 scale = bar->worldScale();
            const float radius = bar->size().y * scale.y / 2;
            // The caps lie within the bar's length: 100 long and 20 thick gives a radius of 10 and
            // ends 40 either side of the centre. A bar no longer than it is thick becomes a single
            // point.
            const float half = std::max(bar->size().x * scale.x / 2 - radius, 0.0f);
            const float turn = bar->worldRotation() * kPi / 180;
            const sw::Vec2 along{std::cos(turn) * half, std::sin(turn) * half};
            obstacles.bars.push_back({{centre.x - along.x, centre.y - along.y},
                                      {centre.x + along.x, centre.y + along.y},
                                      radius});
        }
    }
    return obstacles;
}

TipBadge::Place TipBadge::placeBeside(sw::Vec2 dot, sw::Vec2 size,
                                      const Obstacles& obstacles) const {
    // What must not be covered: the board's edges, every dot, and the dot's own bars (a badge on
    // them would hide where the stroke goes). What had better not be: the ring of the stroke's
    // head around other dots, other bars and other badges. The nearest place that keeps the first
    // and most of the second wins; upper right when all else is equal.
    struct Score {
        float hard, soft;
        bool operator>(const Score& other) const {
            // Hard clearance decides first; differences within 0.01 count as equal, so rounding
            // does not override the soft clearance.
            if (std::abs(hard - other.hard) > 0.01f) {
                return hard > other.hard;
            }
            return soft > other.soft + 0.01f;
        }
    };
    Place best{{dot.x, dot.y}, -1e9f};
    Score bestScore{-1e9f, -1e9f};
    const Box shape{{0, 0}, {size.x / 2, size.y / 2}};
    for (float ringGap : {gap, gap + 6, gap + 12, gap + 20, gap + 28}) {
        // The 48 directions are 7.5 degrees apart: k = 0 is 45 degrees, 1 is 52.5, 2 is 37.5, and
        // so on round the circle.
        for (int k = 0; k < kDirections; ++k) {
            // Upper right first, then alternately either side of it.
            const int step = (k + 1) / 2;
            const float angle = kPi / 4 + (k % 2 == 1 ? 1.0f : -1.0f) * static_cast<float>(step) *
                                              2 * kPi / kDirections;
            const sw::Vec2 u{std::cos(angle), std::sin(angle)};
            // Out along u until the badge's nearest point is ringGap from the dot's edge.
            const float want = kDotRadius + ringGap;
            // At low the badge is too near or just right, and at high it is far enough even corner
            // first, so the answer lies between. Twelve halvings cut a span of 48.8 to about
            // 0.012, and taking high errs on the far side.
            float low = want, high = want + shape.half.x + shape.half.y;
            for (int i = 0; i < 12; ++i) {
                const float mid = (low + high) / 2;
                const Box probe{{dot.x + u.x * mid, dot.y + u.y * mid}, shape.half};
                (pointToBox(dot, probe) < want ? low : high) = mid;
            }
            const float reach = high;
            const Box box{{dot.x + u.x * reach, dot.y + u.y * reach}, shape.half};
            // Clearances are capped at kEnough and go negative by the depth of an overlap or of an
            // overhang past the board's edge.
            float hard = kEnough;
            hard = std::min(hard, box.centre.x - box.half.x - boardMin.x);
            hard = std::min(hard, boardMax.x - box.centre.x - box.half.x);
            hard = std::min(hard, box.centre.y - box.half.y - boardMin.y);
            hard = std::min(hard, boardMax.y - box.centre.y - box.half.y);
            float soft = kEnough;
            for (const Capsule& bar : obstacles.bars) {
                const float clearance = segmentToBox(bar.a, bar.b, box) - bar.radius;
                // A bar passing within 2 units of the dot's centre belongs to this dot and counts
                // as hard; other bars are soft.
                const bool own = pointToSegment(dot, bar.a, bar.b) < 2;
                (own ? hard : soft) = std::min(own ? hard : soft, clearance);
            }
            for (const sw::Vec2& other : obstacles.dots) {
                const float clearance = pointToBox(other, box);
                hard = std::min(hard, clearance - kDotRadius);
                soft = std::min(soft, clearance - dotClearance);
            }
            for (const Obstacles::Rect& badge : obstacles.badges) {
                const float dx =
                    std::abs(badge.centre.x - box.centre.x) - badge.size.x / 2 - box.half.x;
                const float dy =
                    std::abs(badge.centre.y - box.centre.y) - badge.size.y / 2 - box.half.y;
                // Apart on both axes, the gap is diagonal. Otherwise the larger value counts: -5
                // and 3 give a gap of 3, while -10 and -4 give an overlap of 4.
                soft = std::min(soft, dx > 0 && dy > 0 ? std::hypot(dx, dy) : std::max(dx, dy));
            }
            // Hard clearance above zero earns nothing extra, so places that cover nothing
            // forbidden compete on the soft one alone.
            const Score score{std::min(hard, 0.0f), soft};
            // A tie keeps the earlier candidate, which favours nearer rings and directions closer
            // to the upper right.
            if (score > bestScore) {
                bestScore = score;
                best = {box.centre, std::min(hard, soft)};
            }
        }
        // Both parts are at their ceiling here, so a wider ring could only tie.
        if (bestScore.hard >= 0 && bestScore.soft >= kEnough - 0.01f) {
            break;  // nothing nearer the dot to gain
        }
    }
    return best;
}

void TipBadge::update() {
    sw::Text* text = gameObject().getComponent<sw::Text>();
    sw::GameObject* node = gameObject().parent();
    // The search runs only when the text differs from the one last laid out, not on every frame.
    if (text == nullptr || node == nullptr || text->text == laidOut_) {
        return;
    }
    laidOut_ = text->text;
    const sw::Vec2 size = sizeFor(text->text, text->fontSize);
    gameObject().setSize(size);
    const sw::Vec3 at = node->position();
    const Place place = placeBeside({at.x, at.y}, size, obstaclesAround(*node));
    // The centre was worked out from position() values, as were the obstacles, so it is set in
    // that same space; the depth is the dot's.
    gameObject().setPosition({place.centre.x, place.centre.y, at.z});
}
