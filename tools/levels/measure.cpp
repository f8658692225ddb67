/*
 * Scores one level in two ways: by the distances and angles of its drawing, and by trying bars on
 * a Stroke that tracks the undrawn bars, their number per dot and how many dots have an odd
 * number. measureDifficulty sorts the dots into right and wrong starts, counts the wrong first
 * bars, then walks random strokes that take right bars until all are drawn. One Stroke serves all
 * of this, so whatever is drawn on it has to be undone before the next trial. The graph searches
 * are charged to the Budget passed in.
 */
#include "levels/measure.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "levels/geometry.h"
#include "levels/shapes/random.h"

namespace strokewise::levels {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::vector<Point> pointsOf(const Level& level) {
    std::vector<Point> points;
    for (const Node& node : level.nodes) {
        points.push_back({node.x, node.y});
    }
    return points;
}

std::vector<std::pair<int, int>> barsOf(const Level& level) {
    std::vector<std::pair<int, int>> bars;
    for (const Link& link : level.links) {
        // Links name dots from 1, while the vector from pointsOf is indexed from 0.
        bars.emplace_back(link.a - 1, link.b - 1);
    }
    return bars;
}

// A stroke in progress: which bars are drawn, and whether the rest can still be drawn in one go.
class Stroke {
  public:
    // Dots are numbered from 1, so slot 0 stays empty and adds nothing to odd_. A bar is entered
    // under both its ends with the same link index, so drawing it from either side marks the same
    // bar.
    explicit Stroke(const Level& level)
        : next_(level.nodes.size() + 1),
          degree_(level.nodes.size() + 1, 0),
          drawn_(level.links.size(), false),
          left_(level.links.size()),
          seen_(level.nodes.size() + 1, 0) {
        for (std::size_t i = 0; i < level.links.size(); ++i) {
            const Link& link = level.links[i];
            next_[static_cast<std::size_t>(link.a)].push_back({link.b, i});
            next_[static_cast<std::size_t>(link.b)].push_back({link.a, i});
            ++degree_[static_cast<std::size_t>(link.a)];
            ++degree_[static_cast<std::size_t>(link.b)];
        }
        for (int d : degree_) {
            odd_ += d % 2;
        }
    }

    struct Step {
        int to = 0;
        std::size_t link = 0;
    };

    const std::vector<Step>& from(int dot) const { return next_[static_cast<std::size_t>(dot)]; }
    bool drawn(std::size_t link) const { return drawn_[link]; }
    std::size_t left() const { return left_; }
    std::size_t dotCount() const { return next_.size() - 1; }

    void draw(int a, const Step& step) { change(a, step, true); }
    void undo(int a, const Step& step) { change(a, step, false); }

    // The bars not yet drawn can be drawn in one stroke starting at `dot`: they form one piece
    // that holds the dot, and at most two dots have an odd number of them, `dot` one of those.
    bool canFinishFrom(int dot, Budget& budget) {
        if (left_ == 0) {
            return true;
        }
        const auto v = static_cast<std::size_t>(dot);
        // With no odd dots, any dot that still has bars will do; with two, the stroke must begin
        // at one of them. For bars 1-2 and 2-3, dots 1 and 3 are odd, so dot 2 is rejected. These
        // tests cost no budget.
        if (degree_[v] == 0 || (odd_ != 0 && (odd_ != 2 || degree_[v] % 2 == 0))) {
            return false;
        }
        // A refused spend also gives false, so false means "cannot be finished" only while the
        // budget lasts. Callers have to look at budget.spent() before relying on it.
        if (!budget.spend(dotCount() + drawn_.size())) {
            return false;
        }
        // A new mark makes the entries of earlier searches stale, so seen_ needs no clearing.
        ++mark_;
        std::vector<int> stack{dot};
        seen_[v] = mark_;
        std::size_t reached = 0;  // each bar is counted from both ends
        while (!stack.empty()) {
            auto u = static_cast<std::size_t>(stack.back());
            stack.pop_back();
            for (const Step& step : next_[u]) {
                if (drawn_[step.link]) {
                    continue;
                }
                ++reached;
                auto w = static_cast<std::size_t>(step.to);
                if (seen_[w] != mark_) {
                    seen_[w] = mark_;
                    stack.push_back(step.to);
                }
            }
        }
        // Falls short when some undrawn bars lie in another piece: with 5 bars left and 3 of them
        // reachable, reached is 6, not 10.
        return reached == 2 * left_;
    }

  private:
    void change(int a, const Step& step, bool draw) {
        drawn_[step.link] = draw;
        left_ = draw ? left_ - 1 : left_ + 1;
        for (auto dot : {static_cast<std::size_t>(a), static_cast<std::size_t>(step.to)}) {
            // The old parity is taken out before the degree changes and the new one added after. A
            // dot going from 3 bars to 2 lowers odd_ by one, and undoing the bar raises it again.
            odd_ -= degree_[dot] % 2;
            degree_[dot] += draw ? -1 : 1;
            odd_ += degree_[dot] % 2;
        }
    }

    std::vector<std::vector<Step>> next_;
    std::vector<int> degree_;  // bars not yet drawn, per dot
    std::vector<bool> drawn_;
    std::size_t left_;
    int odd_ = 0;
    std::vector<unsigned> seen_;
    unsigned mark_ = 0;
};

}  // namespace

Look measureLook(const Level& level) {
    Look look;
    const std::vector<Point> points = pointsOf(level);
    if (points.empty()) {
        return look;
    }
    const double scale = boardScale(boundsOf(points));
    // With a single dot there is no pair to compare, and this stays infinite.
    look.closestDots = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            double dx = static_cast<double>(points[i].x) - points[j].x;
            double dy = static_cast<double>(points[i].y) - points[j].y;
            look.closestDots = std::min(look.closestDots, scale * std::hypot(dx, dy));
        }
    }
    look.smallestAngle = 180;
    std::vector<std::vector<double>> directions(points.size());
    for (auto [a, b] : barsOf(level)) {
        double dx = static_cast<double>(points[b].x) - points[a].x;
        double dy = static_cast<double>(points[b].y) - points[a].y;
        directions[a].push_back(std::atan2(dy, dx));
        // The same bar seen from its other end: both components are negated so that the direction
        // points away from b.
        directions[b].push_back(std::atan2(-dy, -dx));
    }
    for (const auto& around : directions) {
        for (std::size_t i = 0; i < around.size(); ++i) {
            for (std::size_t j = i + 1; j < around.size(); ++j) {
                double turn = std::fabs(around[i] - around[j]);
                // atan2 gives angles from -pi to pi, so a raw difference may go the long way
                // round: 170 and -170 degrees differ by 340, which becomes 20.
                turn = std::min(turn, 2 * kPi - turn);
                look.smallestAngle = std::min(look.smallestAngle, turn * 180 / kPi);
            }
        }
    }
    look.inkOffset = inkOffsetOf(level);
    return look;
}

double inkOffsetOf(const Level& level) {
    return inkOffset(pointsOf(level), barsOf(level));
}

Difficulty measureDifficulty(const Level& level, Budget& budget) {
    Difficulty difficulty;
    Stroke stroke(level);
    std::vector<int> starts;
    for (int dot = 1; dot <= static_cast<int>(stroke.dotCount()); ++dot) {
        if (stroke.canFinishFrom(dot, budget)) {
            starts.push_back(dot);
        } else {
            ++difficulty.wrongStarts;
        }
    }
    // Counts the wrong bars from `dot` and lists the right ones.
    auto choices = [&](int dot, std::vector<Stroke::Step>& right) {
        int wrong = 0;
        right.clear();
        for (const Stroke::Step& step : stroke.from(dot)) {
            if (stroke.drawn(step.link)) {
                continue;
            }
            // The bar is drawn just for the test and taken back below, so the stroke leaves this
            // loop as it entered. Drawing does not alter the list being walked.
            stroke.draw(dot, step);
            if (stroke.canFinishFrom(step.to, budget)) {
                right.push_back(step);
            } else {
                ++wrong;
            }
            stroke.undo(dot, step);
        }
        return wrong;
    };
    std::vector<Stroke::Step> right;
    for (int start : starts) {
        difficulty.wrongFirstMoves += choices(start, right);
    }
    // Without a right start there is nothing to play, and deadEnds stays 0. That result is
    // complete unless the budget caused it.
    if (starts.empty() || budget.spent()) {
        difficulty.complete = !budget.spent();
        return difficulty;
    }
    Random random(kPlayouts);
    long long wrongOnTheWay = 0;
    for (int playout = 0; playout < kPlayouts && !budget.spent(); ++playout) {
        // Takes the starts in turn, so they get nearly equal shares: with 5 starts, the 32
        // playouts give the first two 7 each and the others 6.
        int dot = starts[static_cast<std::size_t>(playout) % starts.size()];
        std::vector<std::pair<int, Stroke::Step>> walked;
        while (stroke.left() > 0) {
            // The first round of a walk counts the wrong bars at the start dot too, so those enter
            // deadEnds as well as wrongFirstMoves.
            wrongOnTheWay += choices(dot, right);
            if (right.empty()) {
                break;  // only when the budget ran out mid-way
            }
            const Stroke::Step step = random.pick(right);
            stroke.draw(dot, step);
            walked.emplace_back(dot, step);
            dot = step.to;
        }
        // Puts back every bar walked, also after an early break, so that the next playout begins
        // with the whole figure.
        for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
            stroke.undo(it->first, it->second);
        }
    }
    difficulty.complete = !budget.spent();
    difficulty.deadEnds = static_cast<double>(wrongOnTheWay) / kPlayouts;
    return difficulty;
}

}  // namespace strokewise::levels
