#include "levels/shapes/generate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "levels/shapes/families.h"
#include "levels/shapes/figure.h"
#include "levels/shapes/repair.h"
#include "levels/similarity.h"
#include "levels/validate.h"

namespace strokewise::levels {

namespace {

// A board narrower than this (in canvas units) on either axis looks like a strip, not a picture.
constexpr double kMinBoardSide = 360.0;
// The biggest level the game should show.
constexpr int kMaxLinks = 44;
// Coordinates stay small, like squared paper.
constexpr int kMaxCoordinate = 40;
// A family rests for this many levels after it is used, and appears at most kFamilyShare times in
// any kFamilyWindow levels, unless a level has been kPatience attempts in the making.
constexpr int kFamilyGap = 3;
constexpr int kFamilyWindow = 15;
constexpr int kFamilyShare = 2;
constexpr int kPatience = 1000;
// A level not found in this many attempts means the families cannot fill the game.
constexpr int kMaxAttempts = 20000;

bool looksRight(const Figure& figure) {
    // A figure without a loop is a bare path: nothing to puzzle over.
    if (figure.linkCount() < 3 || figure.linkCount() < figure.nodeCount()) {
        return false;
    }
    if (!figure.connected() || figure.oddCount() > 2 || hasNarrowAngle(figure)) {
        return false;
    }
    Bounds bounds = boundsOf(figure.points);
    if (bounds.maxX > kMaxCoordinate || bounds.maxY > kMaxCoordinate) {
        return false;
    }
    double scale = boardScale(bounds);
    if (scale * (bounds.maxX - bounds.minX) < kMinBoardSide ||
        scale * (bounds.maxY - bounds.minY) < kMinBoardSide) {
        return false;
    }
    return layoutIsClear(figure.points, figure.links);
}

class Planner {
  public:
    Planner(std::uint64_t seed, int count) : random_(seed), count_(count) {}

    std::vector<GeneratedLevel> run() {
        std::vector<GeneratedLevel> levels;
        for (int i = 0; i < count_; ++i) {
            std::optional<GeneratedLevel> level = design(i);
            if (!level) {
                break;
            }
            levels.push_back(std::move(*level));
        }
        return levels;
    }

  private:
    std::optional<GeneratedLevel> design(int index) {
        int target = targetLinks(index, count_);
        // The first level is closed; the second already asks for the right starting dot; after
        // that a little over half the levels have a forced start.
        bool wantOpen = index == 1 || (index > 1 && random_.chance(55));
        failures_.clear();
        for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
            // Hard levels to fill may stray a little further from their size, never far.
            int tolerance =
                std::min(std::max(1, target / 8) + attempt / 400, std::max(2, target / 6));
            const Family& family = pickFamily(index, target, attempt);
            ++failures_[std::string(family.name)];
            Design draft = family.make(random_, target);
            Figure figure = draft.figure;
            if (draft.mayMirror && random_.chance(50)) {
                figure = mirroredAcross(figure);
            }
            if (draft.mayFlip && random_.chance(30)) {
                figure = flippedOver(figure);
            }
            if (draft.mayTurn && random_.chance(30)) {
                figure = turnedQuarter(figure);
            }
            figure = normalized(figure);
            if (random_.chance(draft.dropPercent)) {
                dropLinks(figure, random_, random_.between(1, 3));
            }
            if (random_.chance(draft.bracePercent)) {
                addBraces(figure, random_, random_.between(1, 2));
            }
            if (!mendParity(figure, random_, draft.mend)) {
                continue;
            }
            // Whether the start is forced is a wish, not a rule: some figures cannot change it
            // with one clean bar, and pictures of things keep the parity they were drawn with.
            if (draft.mend != Mend::RemovingOnly && draft.mend != Mend::Never) {
                setOpen(figure, random_, wantOpen, draft.mend);
            }
            mergeStraightDots(figure);
            if (std::abs(figure.linkCount() - target) > tolerance ||
                figure.linkCount() > kMaxLinks) {
                continue;
            }
            if (!looksRight(figure)) {
                continue;
            }
            std::optional<Level> level = toLevel(figure);
            if (!level || !checkFigure(*level, index + 1).empty() ||
                !checkPath(*level, index + 1).empty()) {
                continue;
            }
            // Figures of one graph always share a structure key, so refusing a known key keeps
            // every graph to one level (and also drops the rare distinct graph with that key).
            std::string shape = shapeKey(*level);
            std::string structure = structureKey(*level);
            if (shapes_.count(shape) || structures_.count(structure)) {
                continue;
            }
            shapes_.insert(shape);
            structures_.insert(structure);
            recent_.push_back(std::string(family.name));
            ++uses_[std::string(family.name)];
            return GeneratedLevel{std::move(*level), std::string(family.name)};
        }
        return std::nullopt;
    }

    const Family& pickFamily(int index, int target, int attempt) {
        const auto& families = shapeFamilies();
        std::vector<const Family*> fitting;
        for (const Family& family : families) {
            bool fits = family.minLinks <= target && target <= family.maxLinks;
            if (index == 0) {
                fits = family.name == "polygon";
            }
            if (fits) {
                fitting.push_back(&family);
            }
        }
        // Recently used families rest, unless nothing else fits.
        std::vector<const Family*> rested;
        auto since = [&](int levels) {
            return recent_.size() > static_cast<std::size_t>(levels) ? recent_.end() - levels
                                                                     : recent_.begin();
        };
        for (const Family* family : fitting) {
            std::string name(family->name);
            bool justUsed = std::find(since(kFamilyGap), recent_.end(), name) != recent_.end();
            auto lately = std::count(since(kFamilyWindow), recent_.end(), name);
            if (!justUsed && lately < kFamilyShare) {
                rested.push_back(family);
            }
        }
        const auto& pool = rested.empty() || attempt > kPatience ? fitting : rested;
        // Families used less so far are likelier, so every one gets its share.
        std::vector<int> weights;
        int total = 0;
        for (const Family* family : pool) {
            // A family that keeps failing for this level (its sizes are used up) fades out.
            int uses = uses_[std::string(family->name)];
            int failures = failures_[std::string(family->name)];
            int weight = family->weight * 1200000 / ((2 + uses) * (2 + uses)) /
                         (10 + failures * failures / 4);
            weight = std::max(weight, 1);
            weights.push_back(weight);
            total += weight;
        }
        int roll = random_.between(0, total - 1);
        for (std::size_t i = 0; i < pool.size(); ++i) {
            roll -= weights[i];
            if (roll < 0) {
                return *pool[i];
            }
        }
        return *pool.back();
    }

    Random random_;
    int count_;
    std::set<std::string> shapes_;
    std::set<std::string> structures_;
    std::vector<std::string> recent_;
    std::map<std::string, int> uses_;
    std::map<std::string, int> failures_;
};

}  // namespace

int targetLinks(int index, int count) {
    if (index <= 0 || count <= 1) {
        return 3;
    }
    if (index < 3) {
        return 4;
    }
    double progress = static_cast<double>(index) / (count - 1);
    // Half straight, half progress^0.75 (square roots only, which round the same everywhere).
    double curve = 0.5 * progress + 0.5 * std::sqrt(progress) * std::sqrt(std::sqrt(progress));
    double base = 3 + 34 * curve;
    // Each run of ten levels opens a little easier than it closes.
    static constexpr double kWave[10] = {0.85, 0.9, 0.95, 1.0, 1.0, 1.05, 1.0, 1.05, 1.1, 1.1};
    if (index >= 10) {
        base *= kWave[index % 10];
    }
    return std::clamp(static_cast<int>(std::floor(base + 0.5)), 3, 42);
}

std::vector<GeneratedLevel> generateLevels(std::uint64_t seed, int count) {
    return Planner(seed, count).run();
}

}  // namespace strokewise::levels
