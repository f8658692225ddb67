/*
 * Turns lines between whole-number points into a Figure, reshapes it, and converts it into a
 * numbered Level with a solution. Sketch gathers dots and lines, and finish splits the lines at
 * the dots they pass through. The functions after it merge needless dots, mirror, turn or shrink
 * the figure, and toLevel numbers the dots and asks findOneStroke for a path. Links are pairs of
 * point indices with the smaller first, a form that hasLink relies on and that the code here keeps
 * up.
 */
#include "levels/shapes/figure.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "levels/solve.h"

namespace strokewise::levels {

std::vector<int> Figure::degrees() const {
    std::vector<int> degree(points.size(), 0);
    for (auto [a, b] : links) {
        ++degree[static_cast<std::size_t>(a)];
        ++degree[static_cast<std::size_t>(b)];
    }
    return degree;
}

int Figure::oddCount() const {
    auto degree = degrees();
    return static_cast<int>(
        std::count_if(degree.begin(), degree.end(), [](int d) { return d % 2; }));
}

bool Figure::hasLink(int a, int b) const {
    // Links are stored with the smaller index first, so one lookup covers both directions.
    std::pair<int, int> key{std::min(a, b), std::max(a, b)};
    return std::find(links.begin(), links.end(), key) != links.end();
}

bool Figure::connected() const {
    if (points.empty() || links.empty()) {
        return false;
    }
    std::vector<std::vector<int>> next(points.size());
    for (auto [a, b] : links) {
        next[static_cast<std::size_t>(a)].push_back(b);
        next[static_cast<std::size_t>(b)].push_back(a);
    }
    std::vector<bool> seen(points.size(), false);
    std::vector<int> stack{0};
    seen[0] = true;
    std::size_t reached = 1;
    while (!stack.empty()) {
        int v = stack.back();
        stack.pop_back();
        for (int w : next[static_cast<std::size_t>(v)]) {
            if (!seen[static_cast<std::size_t>(w)]) {
                seen[static_cast<std::size_t>(w)] = true;
                ++reached;
                stack.push_back(w);
            }
        }
    }
    // A point without links is not reached from point 0, so a single stray dot makes the figure
    // count as unconnected.
    return reached == points.size();
}

int Sketch::dot(Point p) {
    // Equal points share one index, which is what joins lines that meet at the same place.
    auto it = std::find(points_.begin(), points_.end(), p);
    if (it != points_.end()) {
        return static_cast<int>(it - points_.begin());
    }
    points_.push_back(p);
    return static_cast<int>(points_.size()) - 1;
}

void Sketch::line(Point a, Point b) {
    // A line without length is ignored and does not add its dot either.
    if (a == b) {
        return;
    }
    lines_.emplace_back(dot(a), dot(b));
}

void Sketch::chain(const std::vector<Point>& points, bool closed) {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        line(points[i], points[i + 1]);
    }
    // Closing a chain of two points would just draw the same line back.
    if (closed && points.size() > 2) {
        line(points.back(), points.front());
    }
}

Figure Sketch::finish() const {
    std::vector<std::pair<int, int>> links;
    for (auto [a, b] : lines_) {
        Point pa = points_[static_cast<std::size_t>(a)];
        Point pb = points_[static_cast<std::size_t>(b)];
        // Each stop is a dot on the line with its dot product along a to b, which grows with the
        // distance from a. For a line from (0, 0) to (6, 0) with dots at x = 2 and x = 4, the keys
        // are 0, 12 and 24, giving three links. Lines that cross where there is no dot are not
        // split.
        std::vector<std::pair<long long, int>> stops{{0, a}};
        for (int i = 0; i < static_cast<int>(points_.size()); ++i) {
            Point p = points_[static_cast<std::size_t>(i)];
            if (onOpenSegment(p, pa, pb)) {
                long long along = static_cast<long long>(p.x - pa.x) * (pb.x - pa.x) +
                                  static_cast<long long>(p.y - pa.y) * (pb.y - pa.y);
                stops.emplace_back(along, i);
            }
        }
        std::sort(stops.begin(), stops.end());
        // Added after sorting, so b comes last whatever its key; the -1 is not compared.
        stops.emplace_back(-1, b);
        for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
            int u = stops[i].second;
            int v = stops[i + 1].second;
            links.emplace_back(std::min(u, v), std::max(u, v));
        }
    }
    // Overlapping lines yield the same piece twice, and unique removes only neighbours that are
    // equal, so the sort must come first.
    std::sort(links.begin(), links.end());
    links.erase(std::unique(links.begin(), links.end()), links.end());

    // Dots no line reached are dropped, so a sketch never leaves a stray dot on the board.
    std::vector<int> renumber(points_.size(), -1);
    Figure figure;
    for (auto [a, b] : links) {
        for (int v : {a, b}) {
            if (renumber[static_cast<std::size_t>(v)] < 0) {
                renumber[static_cast<std::size_t>(v)] = static_cast<int>(figure.points.size());
                figure.points.push_back(points_[static_cast<std::size_t>(v)]);
            }
        }
    }
    for (auto [a, b] : links) {
        int u = renumber[static_cast<std::size_t>(a)];
        int v = renumber[static_cast<std::size_t>(b)];
        // The new numbers follow the first appearance in the links, which can reverse a pair, so
        // the pairs are ordered and sorted again.
        figure.links.emplace_back(std::min(u, v), std::max(u, v));
    }
    std::sort(figure.links.begin(), figure.links.end());
    return figure;
}

void mergeStraightDots(Figure& figure) {
    // A merge shifts the indices and replaces the figure, so the search starts over with fresh
    // degrees. It ends because each merge removes a point.
    for (bool merged = true; merged;) {
        merged = false;
        auto degree = figure.degrees();
        for (int v = 0; v < figure.nodeCount() && !merged; ++v) {
            if (degree[static_cast<std::size_t>(v)] != 2) {
                continue;
            }
            std::vector<int> ends;
            for (auto [a, b] : figure.links) {
                if (a == v || b == v) {
                    ends.push_back(a == v ? b : a);
                }
            }
            Point p = figure.points[static_cast<std::size_t>(v)];
            Point u = figure.points[static_cast<std::size_t>(ends[0])];
            Point w = figure.points[static_cast<std::size_t>(ends[1])];
            // The dot goes only if it lies strictly between its two neighbours. If these are
            // already linked, merging would create that link a second time.
            if (!onOpenSegment(p, u, w) || figure.hasLink(ends[0], ends[1])) {
                continue;
            }
            Figure out;
            for (int i = 0; i < figure.nodeCount(); ++i) {
                if (i != v) {
                    out.points.push_back(figure.points[static_cast<std::size_t>(i)]);
                }
            }
            // Closes the gap left by v: when v is 3, index 5 becomes 4 and index 2 stays.
            auto renumber = [v](int i) { return i > v ? i - 1 : i; };
            for (auto [a, b] : figure.links) {
                if (a != v && b != v) {
                    out.links.emplace_back(renumber(a), renumber(b));
                }
            }
            int a = renumber(ends[0]);
            int b = renumber(ends[1]);
            out.links.emplace_back(std::min(a, b), std::max(a, b));
            std::sort(out.links.begin(), out.links.end());
            figure = std::move(out);
            merged = true;
        }
    }
}

namespace {

template <typename Map>
Figure mapped(const Figure& figure, Map map) {
    Figure out = figure;
    // The bounds are those of the unmapped figure, so all points are moved against the same box.
    // Point indices do not change, and the links can be kept as they are.
    Bounds bounds = boundsOf(figure.points);
    for (Point& p : out.points) {
        p = map(p, bounds);
    }
    return out;
}

}  // namespace

Figure mirroredAcross(const Figure& figure) {
    return mapped(figure, [](Point p, const Bounds& b) {
        // Reflects within the bounding box: when x runs from 2 to 10, 3 becomes 9 and the box
        // stays in place.
        return Point{b.minX + b.maxX - p.x, p.y};
    });
}

Figure flippedOver(const Figure& figure) {
    return mapped(figure, [](Point p, const Bounds& b) {
        return Point{p.x, b.minY + b.maxY - p.y};
    });
}

Figure turnedQuarter(const Figure& figure) {
    // The point (3, 1) becomes (-1, 3), so coordinates may turn negative; normalized brings them
    // back to start at 0.
    return mapped(figure, [](Point p, const Bounds&) { return Point{-p.y, p.x}; });
}

Figure normalized(const Figure& figure) {
    if (figure.points.empty()) {
        return figure;
    }
    Bounds bounds = boundsOf(figure.points);
    int factor = 0;
    for (Point p : figure.points) {
        // gcd with 0 gives the other number, so 0 is a neutral start. The points (2, 4), (6, 4)
        // and (6, 10) have offsets 4 and 6 besides zeros, giving factor 2 and the result (0, 0),
        // (2, 0), (2, 3).
        factor = std::gcd(factor, std::gcd(p.x - bounds.minX, p.y - bounds.minY));
    }
    // The factor is still 0 when all points coincide, and the division below would fail.
    factor = std::max(factor, 1);
    Figure out = figure;
    for (Point& p : out.points) {
        p = {(p.x - bounds.minX) / factor, (p.y - bounds.minY) / factor};
    }
    return out;
}

std::optional<Level> toLevel(const Figure& figure) {
    std::vector<int> order(figure.points.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int l, int r) {
        Point a = figure.points[static_cast<std::size_t>(l)];
        Point b = figure.points[static_cast<std::size_t>(r)];
        // Numbers the dots from the highest y down and from left to right within a row. Comparing
        // the indices last keeps the order definite even for equal points.
        return a.y != b.y ? a.y > b.y : (a.x != b.x ? a.x < b.x : l < r);
    });
    std::vector<int> number(figure.points.size());
    Level level;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // Maps a figure index to its dot number in the level, which counts from 1.
        number[static_cast<std::size_t>(order[i])] = static_cast<int>(i) + 1;
        Point p = figure.points[static_cast<std::size_t>(order[i])];
        level.nodes.push_back({static_cast<int>(i) + 1, p.x, p.y});
    }
    for (auto [a, b] : figure.links) {
        int u = number[static_cast<std::size_t>(a)];
        int v = number[static_cast<std::size_t>(b)];
        // The new numbering can reverse the ends of a link, so the smaller is put first again
        // before sorting.
        level.links.push_back({std::min(u, v), std::max(u, v)});
    }
    std::sort(level.links.begin(), level.links.end(),
              [](const Link& l, const Link& r) { return l.a != r.a ? l.a < r.a : l.b < r.b; });
    auto stroke = findOneStroke(level);
    // Any outcome other than a path means there is no level to return.
    if (!std::holds_alternative<std::vector<int>>(stroke)) {
        return std::nullopt;
    }
    level.path = std::get<std::vector<int>>(stroke);
    return level;
}

std::pair<double, double> cosSinOfTurn(double turns) {
    constexpr double kPi = 3.14159265358979323846;
    // Drops whole turns to leave a value from -0.5 up to 0.5: 0.75 becomes -0.25, which is -pi/2.
    // The series needs this small range to converge within its fixed number of terms.
    double x = 2 * kPi * (turns - std::floor(turns + 0.5));
    double term = 1.0;
    double cosine = 0.0;
    double sine = 0.0;
    // Taylor series: x lies in [-pi, pi], where 30 terms are accurate to the last bit we use.
    for (int k = 0; k < 30; ++k) {
        if (k % 4 == 0) {
            cosine += term;
        } else if (k % 4 == 1) {
            sine += term;
        } else if (k % 4 == 2) {
            cosine -= term;
        } else {
            sine -= term;
        }
        // Before this line term is x^k / k!, so this makes it the next one: 1, x, x*x/2 and so on.
        term = term * x / (k + 1);
    }
    return {cosine, sine};
}

int roundToInt(double value) {
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. Plain floor(value
    // + 0.5) would give -2 there and make symmetric shapes lopsided.
    return static_cast<int>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

}  // namespace strokewise::levels
