/*
 * Edits a figure bar by bar so that it can be drawn in one stroke, or grows sparser or denser,
 * while favouring its mirror symmetry. Each editing operation lists candidate changes with the
 * figures they would give, picks one at random with symmetric ones ahead, and takes over its
 * result. The list is rebuilt after each change, because symmetries, degrees and the typical bar
 * length may have shifted. Dots are never moved, added or deleted, so their indices stay valid
 * throughout.
 */
#include "levels/shapes/repair.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace strokewise::levels {

namespace {

// cos(20 degrees): bars meeting at a narrower angle than this read as one.
constexpr double kNarrowAngleCos = 0.9396926207859084;
// New bars stay local: no longer than this many times the figure's typical bar.
constexpr double kBraceLengthFactor = 1.6;

using Edge = std::pair<int, int>;

// Bars are compared as plain pairs, so the smaller end goes first: 7-3 and 3-7 both become {3, 7}.
Edge edge(int a, int b) {
    return {std::min(a, b), std::max(a, b)};
}

// The dot permutations of the mirror images and half turn that map the figure onto itself.
std::vector<std::vector<int>> symmetriesOf(const Figure& figure) {
    Bounds bounds = boundsOf(figure.points);
    std::map<std::pair<int, int>, int> at;
    for (int i = 0; i < figure.nodeCount(); ++i) {
        at[{figure.points[static_cast<std::size_t>(i)].x,
            figure.points[static_cast<std::size_t>(i)].y}] = i;
    }
    std::vector<std::vector<int>> found;
    // Bit 1 of kind mirrors x and bit 2 mirrors y, so 3 is the half turn. Adding both bounds
    // reflects about the middle of the box without halving: in a box from 0 to 7, x = 2 goes to 5.
    for (int kind = 1; kind <= 3; ++kind) {
        std::vector<int> image;
        for (Point p : figure.points) {
            int x = (kind & 1) ? bounds.minX + bounds.maxX - p.x : p.x;
            int y = (kind & 2) ? bounds.minY + bounds.maxY - p.y : p.y;
            auto it = at.find({x, y});
            if (it == at.end()) {
                break;
            }
            image.push_back(it->second);
        }
        if (image.size() != figure.points.size()) {
            continue;
        }
        // Matching dots are not enough: a square with one diagonal keeps its corners under a
        // mirror, but the diagonal lands where there is no bar.
        bool keepsLinks = std::all_of(figure.links.begin(), figure.links.end(), [&](Edge e) {
            return figure.hasLink(image[static_cast<std::size_t>(e.first)],
                                  image[static_cast<std::size_t>(e.second)]);
        });
        if (keepsLinks) {
            found.push_back(std::move(image));
        }
    }
    return found;
}

// Finds the bars that must change together with e to keep the symmetry. A bar can be its own
// image, so duplicates are removed. Sorting gives the same list whichever member it started from,
// which lets candidates recognise a set it has already met.
std::vector<Edge> orbitOf(Edge e, const std::vector<std::vector<int>>& symmetries) {
    std::vector<Edge> orbit{e};
    for (const auto& image : symmetries) {
        orbit.push_back(edge(image[static_cast<std::size_t>(e.first)],
                             image[static_cast<std::size_t>(e.second)]));
    }
    std::sort(orbit.begin(), orbit.end());
    orbit.erase(std::unique(orbit.begin(), orbit.end()), orbit.end());
    return orbit;
}

struct Change {
    std::vector<Edge> edges;
    bool removing = true;
    bool symmetric = true;
    Figure result;
};

// Works on a copy, so figure stays the common base of all candidates. Removal compares whole
// pairs, so edges must be written the same way round as in links.
Figure applied(const Figure& figure, const std::vector<Edge>& edges, bool removing) {
    Figure out = figure;
    for (Edge e : edges) {
        if (removing) {
            out.links.erase(std::remove(out.links.begin(), out.links.end(), e), out.links.end());
        } else {
            out.links.push_back(e);
        }
    }
    std::sort(out.links.begin(), out.links.end());
    return out;
}

// Takes the middle length, the upper one for an even number: 2, 2, 3, 9 gives 3, so one long chord
// hardly matters. With no bars it gives 0, and then fits refuses any bar between separate places.
double typicalLength(const Figure& figure) {
    std::vector<double> lengths;
    for (auto [a, b] : figure.links) {
        Point p = figure.points[static_cast<std::size_t>(a)];
        Point q = figure.points[static_cast<std::size_t>(b)];
        lengths.push_back(std::hypot(double(p.x - q.x), double(p.y - q.y)));
    }
    if (lengths.empty()) {
        return 0;
    }
    std::sort(lengths.begin(), lengths.end());
    return lengths[lengths.size() / 2];
}

// What every clean-fit test of one figure shares, worked out once.
struct FitContext {
    double maxLength = 0;
    double scale = 1;
};

FitContext fitContext(const Figure& figure) {
    return {kBraceLengthFactor * typicalLength(figure), boardScale(boundsOf(figure.points))};
}

// True when a new bar a-b is short, passes no dot, keeps clear of other dots on the canvas and
// leaves every angle at its ends wide enough to tell the bars apart.
bool fits(const Figure& figure, const FitContext& context, int a, int b);

// Compares cosines, which grow as the angle at v shrinks. Arms (4, 1) and (1, 0) give about 0.970,
// too narrow; (2, 1) and (1, 0) give about 0.894 and pass. The length test avoids dividing by zero
// when an end lies on v.
bool narrowAt(const Figure& figure, int v, int a, int b) {
    Point o = figure.points[static_cast<std::size_t>(v)];
    Point p = figure.points[static_cast<std::size_t>(a)];
    Point q = figure.points[static_cast<std::size_t>(b)];
    double ux = p.x - o.x, uy = p.y - o.y, wx = q.x - o.x, wy = q.y - o.y;
    double lengths = std::sqrt((ux * ux + uy * uy) * (wx * wx + wy * wy));
    return lengths > 0 && (ux * wx + uy * wy) / lengths > kNarrowAngleCos;
}

// Collects every candidate change of whole symmetric sets of bars (and of single bars when a set
// has several), keeping those the test accepts.
template <typename Accept>
std::vector<Change> candidates(const Figure& figure, bool removals, bool additions,
                               const std::vector<bool>& endsAllowed, Accept accept) {
    auto symmetries = symmetriesOf(figure);
    FitContext context = fitContext(figure);
    std::vector<Change> found;
    std::vector<std::vector<Edge>> seen;
    auto consider = [&](const std::vector<Edge>& edges, bool removing, bool symmetric) {
        if (std::find(seen.begin(), seen.end(), edges) != seen.end()) {
            return;
        }
        seen.push_back(edges);
        if (!removing) {
            for (Edge e : edges) {
                if (figure.hasLink(e.first, e.second) ||
                    !fits(figure, context, e.first, e.second)) {
                    return;
                }
            }
            // Bars of one set must not share an end at a narrow angle either.
            Figure trial = applied(figure, edges, false);
            // fits compared each new bar only with bars already in the figure. Two mirror images
            // can meet on the axis in a thin V, so pairs within the set are compared here, each
            // once thanks to e < f.
            for (Edge e : edges) {
                for (Edge f : edges) {
                    if (e < f) {
                        for (int v : {e.first, e.second}) {
                            int a = e.first == v ? e.second : e.first;
                            if (f.first == v || f.second == v) {
                                int b = f.first == v ? f.second : f.first;
                                if (narrowAt(trial, v, a, b)) {
                                    return;
                                }
                            }
                        }
                    }
                }
            }
        }
        Change change{edges, removing, symmetric, applied(figure, edges, removing)};
        if (removing) {
            // A bar taken away must not leave a dot dangling on a single bar: a stub reads as a
            // mistake, not a puzzle.
            auto before = figure.degrees();
            auto after = change.result.degrees();
            for (std::size_t v = 0; v < after.size(); ++v) {
                // Only a fall to one bar, as from two, rejects the change; a dot that already hung
                // on one bar does not.
                if (after[v] == 1 && before[v] != 1) {
                    return;
                }
            }
        }
        if (change.result.connected() && accept(change.result)) {
            found.push_back(std::move(change));
        }
    };
    auto allowed = [&](Edge e) {
        return endsAllowed[static_cast<std::size_t>(e.first)] &&
               endsAllowed[static_cast<std::size_t>(e.second)];
    };
    auto offer = [&](Edge e, bool removing) {
        auto orbit = orbitOf(e, symmetries);
        bool whole = std::all_of(orbit.begin(), orbit.end(), allowed);
        if (whole) {
            consider(orbit, removing, true);
        }
        // When an image of the bar ends at a dot that is not allowed, the set as a whole is out,
        // but the bar may still change alone.
        if (orbit.size() > 1 || !whole) {
            consider({e}, removing, false);
        }
    };
    if (removals) {
        for (Edge e : figure.links) {
            if (allowed(e)) {
                offer(e, true);
            }
        }
    }
    if (additions) {
        for (int a = 0; a < figure.nodeCount(); ++a) {
            for (int b = a + 1; b < figure.nodeCount(); ++b) {
                if (allowed({a, b}) && !figure.hasLink(a, b) && fits(figure, context, a, b)) {
                    offer({a, b}, false);
                }
            }
        }
    }
    return found;
}

// Symmetric changes first; within them the preferred kind (when there is a preference) first.
const Change* choose(const std::vector<Change>& changes, Random& random, Mend mend) {
    for (bool symmetric : {true, false}) {
        std::vector<const Change*> preferred;
        std::vector<const Change*> other;
        for (const Change& change : changes) {
            if (change.symmetric != symmetric) {
                continue;
            }
            // Under Either every change is preferred. Under PreferAdding the left side is false,
            // so additions match it; under the other values it is true, so removals do.
            bool isPreferred =
                mend == Mend::Either || (mend != Mend::PreferAdding) == change.removing;
            (isPreferred ? preferred : other).push_back(&change);
        }
        if (!preferred.empty()) {
            return random.pick(preferred);
        }
        if (!other.empty()) {
            return random.pick(other);
        }
    }
    return nullptr;
}

// Crossing another bar away from the dots does not count against a new bar; only dots near its
// path and bars at its ends do.
bool fits(const Figure& figure, const FitContext& context, int a, int b) {
    if (a == b || figure.hasLink(a, b)) {
        return false;
    }
    Point p = figure.points[static_cast<std::size_t>(a)];
    Point q = figure.points[static_cast<std::size_t>(b)];
    double length = std::hypot(double(p.x - q.x), double(p.y - q.y));
    if (length > context.maxLength) {
        return false;
    }
    double scale = context.scale;
    for (int w = 0; w < figure.nodeCount(); ++w) {
        if (w == a || w == b) {
            continue;
        }
        Point r = figure.points[static_cast<std::size_t>(w)];
        // The distance is in grid units, so it is scaled before the comparison. The extra 5 asks
        // for more room than kMinBarClearance alone.
        if (onOpenSegment(r, p, q) || scale * distanceToSegment(r, p, q) < kMinBarClearance + 5) {
            return false;
        }
    }
    for (auto [u, v] : figure.links) {
        for (int end : {a, b}) {
            int other = end == a ? b : a;
            if (u == end && narrowAt(figure, end, other, v)) {
                return false;
            }
            if (v == end && narrowAt(figure, end, other, u)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool hasNarrowAngle(const Figure& figure) {
    std::vector<std::vector<int>> next(figure.points.size());
    for (auto [a, b] : figure.links) {
        next[static_cast<std::size_t>(a)].push_back(b);
        next[static_cast<std::size_t>(b)].push_back(a);
    }
    for (int v = 0; v < figure.nodeCount(); ++v) {
        const auto& around = next[static_cast<std::size_t>(v)];
        for (std::size_t i = 0; i < around.size(); ++i) {
            for (std::size_t j = i + 1; j < around.size(); ++j) {
                if (narrowAt(figure, v, around[i], around[j])) {
                    return true;
                }
            }
        }
    }
    return false;
}

// A connected figure can be drawn in one stroke exactly when it has at most two odd dots. Each
// round must lower their number, so the loop ends. If a later round finds nothing, figure keeps
// the changes already made although the result is false.
bool mendParity(Figure& figure, Random& random, Mend mend) {
    if (mend == Mend::Never) {
        return figure.oddCount() <= 2;
    }
    while (figure.oddCount() > 2) {
        int before = figure.oddCount();
        auto degree = figure.degrees();
        std::vector<bool> odd;
        for (int d : degree) {
            odd.push_back(d % 2 == 1);
        }
        // A bar added or removed between two odd dots turns both even, so four odd dots become
        // two. Within a set, a dot shared by two of its bars stays odd, so the test counts the odd
        // dots of the result itself.
        auto changes = candidates(figure, true, mend != Mend::RemovingOnly, odd,
                                  [&](const Figure& result) { return result.oddCount() < before; });
        const Change* change = choose(changes, random, mend);
        if (change == nullptr) {
            return false;
        }
        figure = change->result;
    }
    return true;
}

bool setOpen(Figure& figure, Random& random, bool open, Mend mend) {
    int odd = figure.oddCount();
    if (odd > 2) {
        return false;
    }
    if ((odd == 2) == open) {
        return true;
    }
    // Any dot may be an end here. Opening works with a bar between any two dots, since both turn
    // odd; closing needs a bar between the two odd dots, and the test on the count finds it.
    std::vector<bool> anyEnd(figure.points.size(), true);
    int want = open ? 2 : 0;
    auto changes = candidates(figure, true, mend != Mend::RemovingOnly, anyEnd,
                              [&](const Figure& result) { return result.oddCount() == want; });
    // One bar at a time: opening or closing should not reshape the figure.
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [](const Change& c) { return c.edges.size() != 1; }),
                  changes.end());
    // mend has already decided whether additions are offered, so both kinds rank equally here. A
    // single bar that is its own mirror image still counts as symmetric and goes first.
    const Change* change = choose(changes, random, Mend::Either);
    if (change == nullptr) {
        return false;
    }
    figure = change->result;
    return true;
}

// Can overshoot, since whole sets are taken: with count 3 and only pairs on offer it removes 2,
// then 2 more. It stops early when no bar can go without splitting the figure or leaving a stub.
// Parity is not watched, so odd dots may appear.
void dropLinks(Figure& figure, Random& random, int count) {
    std::vector<bool> anyEnd(figure.points.size(), true);
    while (count > 0) {
        auto changes = candidates(figure, true, false, anyEnd, [](const Figure&) { return true; });
        const Change* change = choose(changes, random, Mend::Either);
        if (change == nullptr) {
            return;
        }
        count -= static_cast<int>(change->edges.size());
        figure = change->result;
    }
}

// Overshoots and stops early in the same way as dropLinks. The length limit is measured anew each
// round, so braces already added can shift it.
void addBraces(Figure& figure, Random& random, int count) {
    std::vector<bool> anyEnd(figure.points.size(), true);
    while (count > 0) {
        auto changes = candidates(figure, false, true, anyEnd, [](const Figure&) { return true; });
        const Change* change = choose(changes, random, Mend::Either);
        if (change == nullptr) {
            return;
        }
        count -= static_cast<int>(change->edges.size());
        figure = change->result;
    }
}

}  // namespace strokewise::levels
