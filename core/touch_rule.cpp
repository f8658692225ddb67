#include "core/touch_rule.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TouchRule {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

float distanceSquared(Point a, Point b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool joined(const Board& board, int a, int b) {
    for (const Link& link : board.links) {
        if ((link.a == a && link.b == b) || (link.a == b && link.b == a)) {
            return true;
        }
    }
    return false;
}

// The fraction t of the move from `from` to `to` at which the finger comes within `radius` of
// the centre; none if it does not, or was there already (two close dots then cannot take turns
// while the finger stays where their circles meet).
std::optional<float> comesWithin(Point from, Point to, Point centre, float radius) {
    const float fx = from.x - centre.x;
    const float fy = from.y - centre.y;
    const float c = fx * fx + fy * fy - radius * radius;
    if (c <= 0) {
        return std::nullopt;
    }
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float a = dx * dx + dy * dy;
    if (a == 0) {
        return std::nullopt;
    }
    const float b = 2 * (fx * dx + fy * dy);
    const float discriminant = b * b - 4 * a * c;
    if (discriminant < 0) {
        return std::nullopt;
    }
    const float t = (-b - std::sqrt(discriminant)) / (2 * a);
    if (t < 0 || t > 1) {
        return std::nullopt;
    }
    return t;
}

// Whether a move from `from` to `to` points at the centre within kHeadingDegrees.
bool headsFor(Point from, Point to, Point centre) {
    const float mx = to.x - from.x;
    const float my = to.y - from.y;
    const float move = std::hypot(mx, my);
    const float cx = centre.x - to.x;
    const float cy = centre.y - to.y;
    const float away = std::hypot(cx, cy);
    if (move < kMinHeadingStep || away == 0) {
        return away == 0;
    }
    const float cosine = (mx * cx + my * cy) / (move * away);
    return cosine >= std::cos(kHeadingDegrees * kDegreesToRadians);
}

bool valid(const Board& board, int dot) {
    return dot >= 0 && static_cast<std::size_t>(dot) < board.dots.size();
}

}  // namespace

std::optional<int> tapTarget(const Board& board, Point at) {
    std::optional<int> nearest;
    float best = kTouchRadius * kTouchRadius;
    for (std::size_t i = 0; i < board.dots.size(); ++i) {
        const float d = distanceSquared(at, board.dots[i]);
        if (d <= best) {
            best = d;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

namespace {
// How far from the dot's centre its tap area reaches in the direction (dx, dy), a unit vector:
// up to the touch radius, or to the line half-way to a dot that lies that way.
float reach(const Board& board, int dot, float dx, float dy) {
    const Point centre = board.dots[static_cast<std::size_t>(dot)];
    float far = kTouchRadius;
    for (std::size_t i = 0; i < board.dots.size(); ++i) {
        const float vx = board.dots[i].x - centre.x;
        const float vy = board.dots[i].y - centre.y;
        const float along = vx * dx + vy * dy;
        if (static_cast<int>(i) != dot && along > 0) {
            far = std::min(far, (vx * vx + vy * vy) / (2 * along));
        }
    }
    return far;
}
}  // namespace

float tapAreaWidth(const Board& board, int dot) {
    if (!valid(board, dot)) {
        return 0;
    }
    float narrowest = 2 * kTouchRadius;
    constexpr int kDirections = 180;  // a degree apart, over half a turn
    for (int i = 0; i < kDirections; ++i) {
        const float angle = static_cast<float>(i) * kDegreesToRadians;
        const float dx = std::cos(angle);
        const float dy = std::sin(angle);
        narrowest = std::min(narrowest, reach(board, dot, dx, dy) + reach(board, dot, -dx, -dy));
    }
    return narrowest;
}

std::optional<Entry> dragTarget(const Board& board, std::optional<int> head,
                                std::optional<int> last, Point from, Point to) {
    // Close to a dot: the first one the finger comes near along the move.
    std::optional<Entry> first;
    float firstT = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < board.dots.size(); ++i) {
        const int dot = static_cast<int>(i);
        if (dot == last) {
            continue;
        }
        const std::optional<float> t = comesWithin(from, to, board.dots[i], kEnterRadius);
        if (t && *t < firstT) {
            firstT = *t;
            first = Entry{dot, {from.x + (to.x - from.x) * *t, from.y + (to.y - from.y) * *t}};
        }
    }
    if (first) {
        return first;
    }
    // Heading for a dot the head's bars lead to, inside its touch area.
    if (!head || !valid(board, *head)) {
        return std::nullopt;
    }
    std::optional<Entry> nearest;
    float best = kTouchRadius * kTouchRadius;
    for (std::size_t i = 0; i < board.dots.size(); ++i) {
        const int dot = static_cast<int>(i);
        if (dot == last || dot == *head) {
            continue;
        }
        const float d = distanceSquared(to, board.dots[i]);
        if (d <= best && headsFor(from, to, board.dots[i]) && joined(board, *head, dot)) {
            best = d;
            nearest = Entry{dot, to};
        }
    }
    return nearest;
}

std::vector<int> straightDrag(const Board& board, int fromDot, int toDot, float step) {
    std::vector<int> entered;
    if (!valid(board, fromDot) || !valid(board, toDot) || !(step > 0)) {
        return entered;
    }
    const Point start = board.dots[static_cast<std::size_t>(fromDot)];
    const Point end = board.dots[static_cast<std::size_t>(toDot)];
    const float length = std::sqrt(distanceSquared(start, end));
    const int moves = std::max(1, static_cast<int>(std::ceil(length / step)));
    int headDot = fromDot;
    std::optional<int> last = fromDot;
    Point at = start;
    for (int move = 1; move <= moves; ++move) {
        const float t = static_cast<float>(move) / static_cast<float>(moves);
        const Point next{start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t};
        // One move may pass several dots; each is entered where the finger reaches it.
        for (std::size_t guard = 0; guard <= board.dots.size(); ++guard) {
            const std::optional<Entry> entry = dragTarget(board, headDot, last, at, next);
            if (!entry) {
                break;
            }
            entered.push_back(entry->dot);
            if (joined(board, headDot, entry->dot)) {
                headDot = entry->dot;
            }
            last = entry->dot;
            at = entry->at;
        }
        at = next;
    }
    return entered;
}

std::vector<Link> barsNotWalkedAlone(const Board& board, float step) {
    std::vector<Link> faults;
    for (const Link& link : board.links) {
        for (const Link& way : {link, Link{link.b, link.a}}) {
            if (straightDrag(board, way.a, way.b, step) != std::vector<int>{way.b}) {
                faults.push_back(way);
            }
        }
    }
    return faults;
}

}  // namespace TouchRule
