#include "levels/shapes/generate.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "levels/budget.h"
#include "levels/finger.h"
#include "levels/geometry.h"
#include "levels/likeness.h"
#include "levels/measure.h"
#include "levels/packs.h"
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

// Hard levels to fill may stray a little further from their size, never far.
int toleranceFor(int target, int attempt) {
    return std::min(std::max(1, target / 8) + attempt / 400, std::max(2, target / 6));
}

// One try at a level from a family: its drawing, varied (mirrored, flipped, turned, bars left out
// or added) and mended to one stroke, kept only when near the target size, clear on the canvas and
// solved. Draws from `random` in a fixed order, so a seed always gives the same tries.
std::optional<Level> sketchLevel(const Family& family, Random& random, int target, int tolerance,
                                 bool wantOpen, std::string* title = nullptr) {
    Design draft = family.make(random, target);
    if (title != nullptr) {
        *title = std::string(draft.title.empty() ? family.name : draft.title);
    }
    Figure figure = draft.figure;
    if (draft.mayMirror && random.chance(50)) {
        figure = mirroredAcross(figure);
    }
    if (draft.mayFlip && random.chance(30)) {
        figure = flippedOver(figure);
    }
    if (draft.mayTurn && random.chance(30)) {
        figure = turnedQuarter(figure);
    }
    figure = normalized(figure);
    if (random.chance(draft.dropPercent)) {
        dropLinks(figure, random, random.between(1, 3));
    }
    if (random.chance(draft.bracePercent)) {
        addBraces(figure, random, random.between(1, 2));
    }
    if (!mendParity(figure, random, draft.mend)) {
        return std::nullopt;
    }
    // Whether the start is forced is a wish, not a rule: some figures cannot change it with one
    // clean bar, and pictures of things keep the parity they were drawn with.
    if (draft.mend != Mend::RemovingOnly && draft.mend != Mend::Never) {
        setOpen(figure, random, wantOpen, draft.mend);
    }
    mergeStraightDots(figure);
    if (std::abs(figure.linkCount() - target) > tolerance || figure.linkCount() > kMaxLinks) {
        return std::nullopt;
    }
    if (!looksRight(figure)) {
        return std::nullopt;
    }
    std::optional<Level> level = toLevel(figure);
    if (!level || !checkFigure(*level, 1).empty() || !checkPath(*level, 1).empty()) {
        return std::nullopt;
    }
    return level;
}

class Planner {
  public:
    // Designs the first `designed` of `count` levels (the sizes follow the whole count).
    Planner(std::uint64_t seed, int count, int designed)
        : random_(seed), count_(count), designed_(std::min(count, std::max(designed, 0))) {}

    std::vector<GeneratedLevel> run() {
        std::vector<GeneratedLevel> levels;
        for (int i = 0; i < designed_; ++i) {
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
            const Family& family = pickFamily(index, target, attempt);
            ++failures_[std::string(family.name)];
            std::optional<Level> level =
                sketchLevel(family, random_, target, toleranceFor(target, attempt), wantOpen);
            if (!level) {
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
            return GeneratedLevel{std::move(*level), std::string(family.name),
                                  std::string(family.name)};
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
    int designed_;
    std::set<std::string> shapes_;
    std::set<std::string> structures_;
    std::vector<std::string> recent_;
    std::map<std::string, int> uses_;
    std::map<std::string, int> failures_;
};

bool isOffCentre(const Level& level) {
    return offCentre(inkOffsetOf(level));
}

// The solver's measure of a level, the same on every machine (a step budget, no clock).
double deadEndsOf(const Level& level) {
    Budget budget(kStepsPerLevel);
    return measureDifficulty(level, budget).deadEnds;
}

// What each pack after the first two draws (the first two, and levels 51-60 of the third, are
// kept as shipped). A pack's families take turns; its last level is its showpiece, the largest
// and hardest of the pack.
struct PackTheme {
    std::vector<std::string_view> families;
    // The fewest traps (the solver's dead ends) a level of the pack may have; the showpiece has
    // one more. Rising from pack to pack, so each pack is harder than the one before.
    double trapFloor = 0;
    // When set, no picture comes more often than this in the pack, however long the search:
    // for a pack with families enough to fill it without repeats.
    int mostOfOnePicture = 0;
};

const std::vector<PackTheme>& packThemes() {
    static const std::vector<PackTheme> themes = {
        {{}, 0},  // kept
        {{}, 0},  // kept
        {{"star polygon", "kite", "crown", "gem", "nested polygons", "compound star", "heart"},
         0.8},
        {{"fish", "cat", "bird", "butterfly", "snail", "owl", "turtle", "animal mosaic"}, 1.0},
        {{"sailboat", "rocket", "car", "lorry", "train", "steamer", "vehicle mosaic"}, 1.2},
        {{"house", "street", "tower", "windmill", "lighthouse", "church", "castle",
          "building mosaic"},
         1.4},
        {{"spanner", "paint roller", "mallet", "key", "toolbox", "paint brush", "padlock",
          "garden fork", "pliers", "workbench", "hammer", "ladder", "axe", "spade", "tool mosaic"},
         1.8,
         3},
        {{"signpost", "road sign", "traffic light", "stop sign post", "block letter", "digit",
          "calendar", "feathered arrow", "chequered flag", "shop sign", "letter mosaic"},
         2.0},
        {{"fir tree", "flower", "tulip", "cactus", "palm", "leaf", "tree", "tall sunflower",
          "potted plant", "toadstool", "spreading tree", "garden carrot", "plant mosaic"},
         2.1},
        {{"face", "cat face", "robot", "bear cub", "fox face", "pig face", "owl face", "bear face",
          "pumpkin lantern", "clown face", "bearded king", "astronaut helmet", "fox head",
          "smiling sun", "face mosaic"},
         2.2},
        {{"train", "steamer", "lighthouse", "church", "windmill", "castle gate", "steam locomotive",
          "tall ship", "lighthouse on rocks", "striped balloon"},
         2.4},
    };
    return themes;
}

bool isShowpiece(int index, int count) {
    return index % kPackSize == kPackSize - 1 || index == count - 1;
}

// How far above its floor a level's traps may go: packs overlap a little, never much.
constexpr double kTrapBand = 1.6;
constexpr int kPackAttempts = 6000;
// How far a pack's mean of traps aims above the pack before's.
constexpr double kClimbMargin = 0.1;

// Designs every level after the kept ones pack by pack: pictures of the pack's theme, held to the
// finger's rules, unlike their neighbours and every earlier design, and with the pack's traps.
class PackDesigner {
  public:
    PackDesigner(std::uint64_t seed, std::vector<GeneratedLevel>& levels, int count, int designed)
        : seed_(seed),
          levels_(levels),
          count_(count),
          designed_(std::min(designed, count)),
          kept_(static_cast<int>(levels.size())) {
        for (const GeneratedLevel& level : levels_) {
            remember(level.level);
        }
    }

    bool run() {
        for (int index = static_cast<int>(levels_.size()); index < designed_; ++index) {
            std::optional<GeneratedLevel> level = design(index);
            if (!level) {
                return false;
            }
            remember(level->level);
            levels_.push_back(std::move(*level));
        }
        return true;
    }

  private:
    std::optional<GeneratedLevel> design(int index) {
        const std::size_t pack = static_cast<std::size_t>(index / kPackSize);
        const PackTheme& theme = packThemes()[std::min(pack, packThemes().size() - 1)];
        const bool showpiece = isShowpiece(index, count_);
        const double floor = climbingFloor(index, packTrapFloor(index, count_));
        const int target = targetOf(index);
        // The pack's other levels stay smaller than its showpiece is meant to be.
        const int packShowpiece = index / kPackSize * kPackSize + kPackSize - 1;
        const int below = targetOf(std::min(packShowpiece, count_ - 1));
        Random random(seed_ ^ (0xd1b54a32d192ed03ULL * static_cast<std::uint64_t>(index + 1)));
        const bool wantOpen = random.chance(55);
        // When the strict search finds nothing, a second allows a family's drawings more often
        // in a pack and a wider band of traps, and a last one any number of a family's drawings
        // and a floor of traps half way down to one (a showpiece any number above it); the
        // validator still holds the pack to the climb of traps.
        for (int attempt = 0; attempt < 3 * kPackAttempts; ++attempt) {
            const bool relaxed = attempt >= kPackAttempts;
            const bool lowered = attempt >= 2 * kPackAttempts;
            const Family* family = pickFamily(random, index, theme, attempt % kPackAttempts);
            if (family == nullptr) {
                continue;
            }
            std::string title;
            // Pictures come in the sizes they come in: a pack's level may stray further from its
            // size than the first levels did, since its traps, not its bars, set how hard it is.
            const int tolerance = std::min(std::max(2, target / 6) + attempt % kPackAttempts / 100,
                                           std::max(2, target / (relaxed ? 2 : 3)));
            std::optional<Level> level =
                sketchLevel(*family, random, target, tolerance, wantOpen, &title);
            // The showpiece is the pack's largest picture.
            if (level && (showpiece ? level->links.size() < packLargest(index)
                                    : static_cast<int>(level->links.size()) >= below - 1)) {
                continue;
            }
            if (!level || overused(index, title, relaxed, lowered, theme.mostOfOnePicture) ||
                !fitsFinger(*level) || isOffCentre(*level) || shapes_.count(shapeKey(*level)) ||
                structures_.count(structureKey(*level)) || looksLikeAnother(index, *level)) {
                continue;
            }
            const double traps = deadEndsOf(*level);
            if (traps < (lowered ? std::max(1.0, (floor + 1.0) / 2) : floor) ||
                ((!lowered || !showpiece) && traps > floor + kTrapBand * (relaxed ? 2 : 1))) {
                continue;
            }
            return GeneratedLevel{std::move(*level), std::string(family->name), title};
        }
        return std::nullopt;
    }

    // The pack's families in turn, never one twice running (unless that is all that fits).
    // A level never borrows a family from another pack's theme.
    const Family* pickFamily(Random& random, int index, const PackTheme& theme, int attempt) {
        std::vector<const Family*> pool;
        for (std::string_view name : theme.families) {
            const Family* family = familyNamed(name);
            if (family != nullptr &&
                (attempt > kPackAttempts / 4 || !usedWithin(index, family->name, 1))) {
                pool.push_back(family);
            }
        }
        // A pack kept as it shipped has no theme of its own; a shorter game that designs some of
        // its levels draws them from the families those levels came from.
        if (theme.families.empty()) {
            for (const Family& family : shapeFamilies()) {
                if (!usedWithin(index, family.name, 3)) {
                    pool.push_back(&family);
                }
            }
        }
        if (pool.empty()) {
            return nullptr;
        }
        return random.pick(pool);
    }

    // A design with a title of its own (a mosaic) comes once in the game; a family's own drawings
    // at most kTitlesPerPack times in a pack (unless the search is lowered; a pack's own cap,
    // when it has one, holds always), and never in the level before.
    static constexpr int kTitlesPerPack = 4;
    bool overused(int index, const std::string& title, bool relaxed, bool lowered,
                  int packCap) const {
        const Family* family = familyNamed(title);
        int inPack = 0;
        for (int i = kept_; i < index; ++i) {
            const GeneratedLevel& earlier = levels_[static_cast<std::size_t>(i)];
            if (earlier.name != title) {
                continue;
            }
            if (family == nullptr || i == index - 1) {
                return true;
            }
            inPack += i / kPackSize == index / kPackSize;
        }
        if (packCap > 0) {
            return inPack >= packCap;
        }
        return !lowered && inPack >= kTitlesPerPack + (relaxed ? 2 : 0);
    }

    // Each pack's mean of traps must end above the pack before's. Designed levels land a little
    // under a band's width above their floor, so when the pack's levels so far leave it short,
    // the floor for this one rises (never by more than kTrapBand) to make up the rest.
    double climbingFloor(int index, double floor) const {
        const int first = index / kPackSize * kPackSize;
        if (first < kPackSize) {
            return floor;
        }
        double before = 0;
        for (int i = first - kPackSize; i < first; ++i) {
            before += traps_[static_cast<std::size_t>(i)];
        }
        const double aim = before / kPackSize + kClimbMargin;
        const int last = std::min(first + kPackSize, count_);
        double sofar = 0;
        for (int i = first; i < index; ++i) {
            sofar += traps_[static_cast<std::size_t>(i)];
        }
        const double needed = (aim * (last - first) - sofar) / (last - index);
        return std::clamp(needed - kTrapBand / 2, floor, floor + kTrapBand);
    }

    // The size a level aims for: its place in the game's climb, and more for a showpiece.
    int targetOf(int index) const {
        const int size = targetLinks(index, count_);
        return isShowpiece(index, count_) ? std::min(kMaxLinks - 4, size + 6) : size;
    }

    // The most bars of any level before this one in its pack.
    std::size_t packLargest(int index) const {
        std::size_t largest = 0;
        for (int i = index / kPackSize * kPackSize; i < index; ++i) {
            largest = std::max(largest, levels_[static_cast<std::size_t>(i)].level.links.size());
        }
        return largest;
    }

    bool usedWithin(int index, std::string_view name, int reach) const {
        for (int i = std::max(0, index - reach); i < index; ++i) {
            if (levels_[static_cast<std::size_t>(i)].family == name) {
                return true;
            }
        }
        return false;
    }

    bool looksLikeAnother(int index, const Level& level) const {
        auto [from, to] = byDots_.equal_range(dotsKey(level));
        for (auto it = from; it != to; ++it) {
            if (isNearCopy(levels_[it->second].level, level)) {
                return true;
            }
        }
        const Print print = printOf(level);
        for (int i = kept_; i < index; ++i) {
            const double alike = likeness(print, prints_[static_cast<std::size_t>(i)]);
            if (alike >= kSameDesignLikeness ||
                (index - i <= kTwinReach && alike >= kTwinLikeness)) {
                return true;
            }
        }
        return false;
    }

    void remember(const Level& level) {
        traps_.push_back(deadEndsOf(level));
        shapes_.insert(shapeKey(level));
        structures_.insert(structureKey(level));
        byDots_.emplace(dotsKey(level), prints_.size());
        prints_.push_back(printOf(level));
    }

    std::uint64_t seed_;
    std::vector<GeneratedLevel>& levels_;
    int count_;
    int designed_;  // the levels designed: count_, or fewer when only the first ones are wanted
    int kept_;      // the levels designed before, which the packs' rules leave alone
    std::set<std::string> shapes_;
    std::set<std::string> structures_;
    std::multimap<std::string, std::size_t> byDots_;  // level index by dotsKey
    std::vector<Print> prints_;
    std::vector<double> traps_;  // each level's traps, by index
};

}  // namespace

double packTrapFloor(int index, int count) {
    const std::size_t pack = static_cast<std::size_t>(std::max(index, 0) / kPackSize);
    const PackTheme& theme = packThemes()[std::min(pack, packThemes().size() - 1)];
    return theme.trapFloor + (isShowpiece(index, count) ? 1.0 : 0.0);
}

std::vector<std::string_view> packThemeFamilies(int pack) {
    if (pack < 0) {
        return {};
    }
    const auto& themes = packThemes();
    return themes[std::min(static_cast<std::size_t>(pack), themes.size() - 1)].families;
}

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

std::vector<GeneratedLevel> generateLevels(std::uint64_t seed, int count, int keptLevels,
                                           int designed) {
    designed = designed < 0 ? count : std::min(designed, count);
    std::vector<GeneratedLevel> levels = Planner(seed, count, std::min(keptLevels, designed)).run();
    if (static_cast<int>(levels.size()) == std::min({count, keptLevels, designed})) {
        PackDesigner(seed, levels, count, designed).run();
    }
    return levels;
}

}  // namespace strokewise::levels
