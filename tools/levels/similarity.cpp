#include "levels/similarity.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>
#include <vector>

namespace strokewise::levels {

namespace {

using Coord = std::pair<long long, long long>;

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
    factor = std::max(factor, 1LL);
    for (auto& [x, y] : points) {
        x /= factor;
        y /= factor;
    }
    std::vector<std::pair<Coord, Coord>> bars;
    for (const Link& link : level.links) {
        Coord a = points[static_cast<std::size_t>(link.a - 1)];
        Coord b = points[static_cast<std::size_t>(link.b - 1)];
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

std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ULL;
    return h ^ (h >> 29);
}

}  // namespace

std::string shapeKey(const Level& level) {
    std::string best;
    for (int symmetry = 0; symmetry < 8; ++symmetry) {
        std::string key = keyUnder(level, symmetry);
        if (symmetry == 0 || key < best) {
            best = std::move(key);
        }
    }
    return best;
}

std::string structureKey(const Level& level) {
    std::size_t n = level.nodes.size();
    std::vector<std::vector<std::size_t>> next(n);
    for (const Link& link : level.links) {
        next[static_cast<std::size_t>(link.a - 1)].push_back(static_cast<std::size_t>(link.b - 1));
        next[static_cast<std::size_t>(link.b - 1)].push_back(static_cast<std::size_t>(link.a - 1));
    }
    std::vector<std::uint64_t> colour(n);
    for (std::size_t v = 0; v < n; ++v) {
        colour[v] = mix(0, next[v].size());
    }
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
    std::sort(colour.begin(), colour.end());
    std::string key = std::to_string(n) + ":" + std::to_string(level.links.size()) + ":";
    for (std::uint64_t c : colour) {
        key += std::to_string(c) + ",";
    }
    return key;
}

}  // namespace strokewise::levels
