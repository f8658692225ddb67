/*
 * Compares levels in three senses: the same picture up to shift, scale, turn and mirror; the same
 * graph however it is drawn; and nearly the same bars on the same dots. The first and third turn
 * dots into coordinates that no longer depend on numbering or position. The graph test colours
 * dots by their surroundings, which settles many unequal pairs cheaply, and then searches for an
 * exact matching. Links name dots by their place in the node list counted from 1, hence the - 1 at
 * each lookup.
 */
#include "levels/similarity.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace strokewise::levels {

namespace {

using Coord = std::pair<long long, long long>;

// Two flips and a swap of the axes, in this fixed order, give the eight turns and mirrors of a
// square as symmetry runs from 0 to 7. Dots (2, 2), (6, 2), (2, 8) shift to (0, 0), (4, 0), (0,
// 6), and dividing by their common factor 2 leaves (0, 0), (2, 0), (0, 3).
std::string keyUnder(const Level& level, int symmetry) {
    std::vector<Coord> points;
    for (const Node& node : level.nodes) {
        long long x = node.x;
        long long y = node.y;
        if (symmetry & 1) {
            x = -x;
        }
        if (symmetry & 2) {
            y = -y;
        }
        if (symmetry & 4) {
            std::swap(x, y);
        }
        points.emplace_back(x, y);
    }
    long long minX = std::numeric_limits<long long>::max();
    long long minY = std::numeric_limits<long long>::max();
    for (auto [x, y] : points) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
    }
    long long factor = 0;
    for (auto& [x, y] : points) {
        x -= minX;
        y -= minY;
        factor = std::gcd(factor, std::gcd(x, y));
    }
    // When all dots share one place the common factor is 0, which must not be divided by.
    factor = std::max(factor, 1LL);
    for (auto& [x, y] : points) {
        x /= factor;
        y /= factor;
    }
    std::vector<std::pair<Coord, Coord>> bars;
    for (const Link& link : level.links) {
        Coord a = points[static_cast<std::size_t>(link.a - 1)];
        Coord b = points[static_cast<std::size_t>(link.b - 1)];
        // Ordering the ends here and the bars below makes the key independent of how the links are
        // listed.
        bars.emplace_back(std::min(a, b), std::max(a, b));
    }
    std::sort(bars.begin(), bars.end());
    std::string key;
    for (const auto& [a, b] : bars) {
        key += std::to_string(a.first) + "," + std::to_string(a.second) + "-" +
               std::to_string(b.first) + "," + std::to_string(b.second) + ";";
    }
    return key;
}

// The outcome depends on the order in which values are fed in, so callers sort anything that has
// no order of its own. Unsigned arithmetic wraps, which is intended.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    return h ^ (h >> 29);
}

// Neighbours of every dot, by position in the node list; a dot joined by two bars to another lists
// it twice.
std::vector<std::vector<std::size_t>> neighbours(const Level& level) {
    std::vector<std::vector<std::size_t>> next(level.nodes.size());
    for (const Link& link : level.links) {
        next[static_cast<std::size_t>(link.a - 1)].push_back(static_cast<std::size_t>(link.b - 1));
        next[static_cast<std::size_t>(link.b - 1)].push_back(static_cast<std::size_t>(link.a - 1));
    }
    return next;
}

// The number of bars between every pair of dots, row by row.
std::vector<int> barCounts(const Level& level) {
    const std::size_t n = level.nodes.size();
    std::vector<int> bars(n * n, 0);
    for (const Link& link : level.links) {
        const auto a = static_cast<std::size_t>(link.a - 1);
        const auto b = static_cast<std::size_t>(link.b - 1);
        ++bars[a * n + b];
        if (a != b) {
            ++bars[b * n + a];
        }
    }
    return bars;
}

// Colour refinement: each dot starts coloured by its number of bars and takes, round after round,
// a colour made of its own and its neighbours' colours. Renumbering the dots permutes the colours
// and changes none of them.
std::vector<std::uint64_t> refinedColours(const Level& level) {
    const std::size_t n = level.nodes.size();
    const auto next = neighbours(level);
    std::vector<std::uint64_t> colour(n);
    for (std::size_t v = 0; v < n; ++v) {
        colour[v] = mix(0, next[v].size());
    }
    // News travels one bar per round, and n rounds are enough for the grouping of dots to settle.
    // Each round writes to a separate list, so all dots read colours of the same round. Graphs are
    // comparable only after equal numbers of rounds, which equal dot counts ensure.
    for (std::size_t round = 0; round < n; ++round) {
        std::vector<std::uint64_t> refined(n);
        for (std::size_t v = 0; v < n; ++v) {
            std::vector<std::uint64_t> around;
            for (std::size_t w : next[v]) {
                around.push_back(colour[w]);
            }
            std::sort(around.begin(), around.end());
            std::uint64_t h = mix(colour[v], around.size());
            for (std::uint64_t c : around) {
                h = mix(h, c);
            }
            refined[v] = h;
        }
        colour = std::move(refined);
    }
    return colour;
}

}  // namespace

std::string shapeKey(const Level& level) {
    std::string best;
    for (int symmetry = 0; symmetry < 8; ++symmetry) {
        std::string key = keyUnder(level, symmetry);
        // The first key has to be taken unconditionally, because the empty string sorts before any
        // other.
        if (symmetry == 0 || key < best) {
            best = std::move(key);
        }
    }
    return best;
}

// Different keys prove different graphs, but equal keys do not prove equal ones. A hexagon and two
// separate triangles both have 6 dots, 6 bars and two bars at each dot, so all colours agree;
// sameGraph tells them apart.
std::string structureKey(const Level& level) {
    std::vector<std::uint64_t> colour = refinedColours(level);
    std::sort(colour.begin(), colour.end());
    std::string key =
        std::to_string(level.nodes.size()) + ":" + std::to_string(level.links.size()) + ":";
    for (std::uint64_t c : colour) {
        key += std::to_string(c) + ",";
    }
    return key;
}

bool sameGraph(const Level& a, const Level& b) {
    Budget unlimited;
    // Dereferencing is valid only while a default Budget never refuses to spend, as a refusal
    // gives an empty result.
    return *sameGraph(a, b, unlimited);
}

// An empty result means that the budget ran out with the question still open, not that the graphs
// differ. The comparisons before the search spend nothing.
std::optional<bool> sameGraph(const Level& a, const Level& b, Budget& budget) {
    const std::size_t n = a.nodes.size();
    if (b.nodes.size() != n || a.links.size() != b.links.size()) {
        return false;
    }
    const std::vector<int> barsA = barCounts(a);
    const std::vector<int> barsB = barCounts(b);
    const std::vector<std::uint64_t> colourA = refinedColours(a);
    const std::vector<std::uint64_t> colourB = refinedColours(b);
    std::vector<std::uint64_t> sortedA = colourA;
    std::vector<std::uint64_t> sortedB = colourB;
    std::sort(sortedA.begin(), sortedA.end());
    std::sort(sortedB.begin(), sortedB.end());
    if (sortedA != sortedB) {
        return false;
    }

    // Dots of a are placed in an order where each one after the first of its piece touches dots
    // already placed, so a wrong choice shows at once; rare colours go first.
    std::vector<std::size_t> order;
    std::vector<bool> ordered(n, false);
    while (order.size() < n) {
        std::size_t best = n;
        int bestLinks = -1;
        long bestRarity = 0;
        for (std::size_t v = 0; v < n; ++v) {
            if (ordered[v]) {
                continue;
            }
            // In a path of three dots the middle one has a colour of its own, so it goes first and
            // has a single possible target; either end then touches it. Starting bestLinks at -1
            // lets the first free dot win.
            int links = 0;
            for (std::size_t w : order) {
                links += barsA[v * n + w] > 0;
            }
            const long rarity = std::count(colourA.begin(), colourA.end(), colourA[v]);
            if (links > bestLinks || (links == bestLinks && rarity < bestRarity)) {
                best = v;
                bestLinks = links;
                bestRarity = rarity;
            }
        }
        ordered[best] = true;
        order.push_back(best);
    }

    std::vector<std::size_t> image(n, n);
    std::vector<bool> taken(n, false);
    // Dot order[depth] of a may go to dot target of b: same colour, same bars to itself and to
    // every dot mapped before it.
    auto fits = [&](std::size_t depth, std::size_t target) {
        const std::size_t u = order[depth];
        if (taken[target] || colourB[target] != colourA[u] ||
            barsA[u * n + u] != barsB[target * n + target]) {
            return false;
        }
        // Counts must agree even where they are 0, so missing bars match missing bars. A full
        // mapping is therefore exact, and two colours that collide by chance cost time but cannot
        // cause a wrong answer.
        for (std::size_t earlier = 0; earlier < depth; ++earlier) {
            const std::size_t w = order[earlier];
            if (barsA[u * n + w] != barsB[target * n + image[w]]) {
                return false;
            }
        }
        return true;
    };
    // Depth-first search over the dots in `order`, without recursion; depth is how many are
    // mapped, tried[depth] the next dot of b to try for order[depth].
    std::vector<std::size_t> tried(n, 0);
    std::size_t depth = 0;
    while (true) {
        if (depth == n) {
            return true;
        }
        // Charged before each pass at its upper bound: n targets, each compared with itself and up
        // to depth earlier dots.
        if (!budget.spend(n * (depth + 1))) {
            return std::nullopt;
        }
        const std::size_t u = order[depth];
        bool placed = false;
        for (std::size_t target = tried[depth]; target < n; ++target) {
            if (fits(depth, target)) {
                image[u] = target;
                taken[target] = true;
                tried[depth] = target + 1;
                placed = true;
                break;
            }
        }
        if (placed) {
            ++depth;
            if (depth < n) {
                // Targets that failed under an earlier partial mapping may fit under this one, so
                // the new depth starts over.
                tried[depth] = 0;
            }
            continue;
        }
        if (depth == 0) {
            return false;
        }
        // Undoes the latest placement. tried keeps its value at this depth, so the search resumes
        // with the target after the one that failed.
        --depth;
        const std::size_t back = order[depth];
        taken[image[back]] = false;
        image[back] = n;
    }
}

namespace {

// The dots moved to start at the origin, in node-list order.
std::vector<Coord> movedToOrigin(const Level& level) {
    long long minX = std::numeric_limits<long long>::max();
    long long minY = std::numeric_limits<long long>::max();
    for (const Node& node : level.nodes) {
        minX = std::min<long long>(minX, node.x);
        minY = std::min<long long>(minY, node.y);
    }
    std::vector<Coord> points;
    for (const Node& node : level.nodes) {
        points.emplace_back(node.x - minX, node.y - minY);
    }
    return points;
}

// Identifies bars by where they lie, not by dot numbers. The sorting is required by the set
// difference in barsDiffering.
std::vector<std::pair<Coord, Coord>> barsByPlace(const Level& level) {
    const std::vector<Coord> points = movedToOrigin(level);
    std::vector<std::pair<Coord, Coord>> bars;
    for (const Link& link : level.links) {
        Coord p = points[static_cast<std::size_t>(link.a - 1)];
        Coord q = points[static_cast<std::size_t>(link.b - 1)];
        bars.emplace_back(std::min(p, q), std::max(p, q));
    }
    std::sort(bars.begin(), bars.end());
    return bars;
}

}  // namespace

// Unlike shapeKey, this undoes only a shift: a mirrored or enlarged copy usually gets another key.
// Dots without bars count too.
std::string dotsKey(const Level& level) {
    std::vector<Coord> points = movedToOrigin(level);
    std::sort(points.begin(), points.end());
    std::string key;
    for (auto [x, y] : points) {
        key += std::to_string(x) + "," + std::to_string(y) + ";";
    }
    return key;
}

// A bar moved elsewhere counts twice, once as missing and once as extra.
int barsDiffering(const Level& a, const Level& b) {
    const auto barsA = barsByPlace(a);
    const auto barsB = barsByPlace(b);
    std::vector<std::pair<Coord, Coord>> differing;
    std::set_symmetric_difference(barsA.begin(), barsA.end(), barsB.begin(), barsB.end(),
                                  std::back_inserter(differing));
    return static_cast<int>(differing.size());
}

bool isNearCopy(const Level& a, const Level& b) {
    if (dotsKey(a) != dotsKey(b)) {
        return false;
    }
    const auto most = static_cast<long long>(std::max(a.links.size(), b.links.size()));
    // Multiplying both sides avoids fractions. With 20 bars each and one moved, 200 is compared
    // with 20 times kNearCopyPercent, so the limit must be at least 10 to call them near copies.
    // Two levels without bars pass when their dots agree.
    return 100LL * barsDiffering(a, b) <= kNearCopyPercent * most;
}

}  // namespace strokewise::levels
