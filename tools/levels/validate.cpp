/*
 * Checks a file of levels against the game's rules and collects what it finds as Fault records
 * instead of stopping at the first. examineFile drives it: validateLevel looks at one level at a
 * time, then come the comparisons between levels, then the packs and the climb of difficulty.
 * readFigure is the gate, because the later checks index nodes by number and rely on the sorted,
 * gapless 1..N list it returns. Comparisons between levels rebuild their figures through
 * figuresOf, which leaves out levels that readFigure rejects. Findings are finally split into
 * faults and notes, and the faults sorted by level.
 */
#include "levels/validate.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <utility>

#include "core/level_limits.h"
#include "levels/finger.h"
#include "levels/geometry.h"
#include "levels/likeness.h"
#include "levels/measure.h"
#include "levels/similarity.h"

namespace strokewise::levels {

namespace {

std::string linkName(int a, int b) {
    return std::to_string(a) + "-" + std::to_string(b);
}

// Puts the smaller end first, so links 5-2 and 2-5 share the key (2, 5) and direction plays no
// part in comparisons.
std::pair<int, int> linkKey(const Link& link) {
    return {std::min(link.a, link.b), std::max(link.a, link.b)};
}

// Groups nodes into connected pieces: two nodes belong to the same piece exactly when find gives
// the same root for both.
class UnionFind {
  public:
    explicit UnionFind(std::size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), 0); }
    std::size_t find(std::size_t i) {
        while (parent_[i] != i) {
            // Points each visited entry at its grandparent, which shortens the chain for later
            // searches without changing its root.
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    void join(std::size_t a, std::size_t b) { parent_[find(a)] = find(b); }

  private:
    std::vector<std::size_t> parent_;
};

// Node numbers named by links or the answer must be written exactly as the node's number, since
// the board finds its dots by the name "node_" followed by that text.
std::optional<int> readNodeReference(const std::string& text, int nodeCount, int number,
                                     Rule notPlain, Rule unknown, const std::string& what,
                                     std::vector<Fault>& faults) {
    // The form is tested before the value, so text that is not a plain number gets the notPlain
    // fault alone and is never converted. The caller picks both rules and the word in what, which
    // lets link ends and answer entries share this code.
    if (!isPlainNumber(text)) {
        faults.push_back({number, notPlain,
                          what + " \"" + text +
                              "\" is not a plain node number (digits only, no "
                              "sign or leading zero)"});
        return std::nullopt;
    }
    // Plain numbers longer than the node count's digits cannot name a node; avoid overflow.
    int value = text.size() > 9 ? nodeCount + 1 : scalarValue(text);
    // Text of ten or more digits arrives here as nodeCount + 1 and is refused as unknown; nine
    // digits reach at most 999999999, which a 32-bit int can hold.
    if (value < 1 || value > nodeCount) {
        faults.push_back({number, unknown,
                          what + " " + text + " names no node (the level has " +
                              std::to_string(nodeCount) + ")"});
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Builds nodes and links from the first two parts and leaves the path empty. A level comes back
// only if this call added no fault, and then its nodes are exactly 1..N in order, so node k sits
// at position k - 1. checkFigure, checkLevelLayout and the path checks depend on that.
std::optional<Level> readFigure(const FlatLevel& flat, int number, std::vector<Fault>& faults) {
    // Adds no fault of its own here; validateLevel has by then copied the faults that flat
    // carries.
    if (!flat.isArray || flat.partCount < 2 || !flat.usable[0] || !flat.usable[1]) {
        return std::nullopt;
    }
    // The list may already hold faults from the caller, so success is judged by growth from this
    // size, not by emptiness.
    std::size_t before = faults.size();
    Level level;
    const auto& nodeTexts = flat.parts[0];
    if (nodeTexts.size() % 3 != 0) {
        faults.push_back({number, Rule::NodeListNotTriples,
                          "the node list has " + std::to_string(nodeTexts.size()) +
                              " values, which is not a whole number of (index, x, y) triples"});
        return std::nullopt;
    }
    if (nodeTexts.size() / 3 > LevelData::kMaxNodes) {
        faults.push_back({number, Rule::TooManyNodes,
                          "the level has " + std::to_string(nodeTexts.size() / 3) +
                              " nodes; the game reads at most " +
                              std::to_string(LevelData::kMaxNodes)});
        return std::nullopt;
    }
    // The halving rounds down, so a list of 7 values counts as 3 links here and its odd length is
    // reported further on. Both size limits return at once, before any entry is read, so an
    // oversized list yields one fault and not one per entry.
    if (flat.parts[1].size() / 2 > LevelData::kMaxLinks) {
        faults.push_back({number, Rule::TooManyLinks,
                          "the level has " + std::to_string(flat.parts[1].size() / 2) +
                              " links; the game reads at most " +
                              std::to_string(LevelData::kMaxLinks)});
        return std::nullopt;
    }
    int nodeCount = static_cast<int>(nodeTexts.size() / 3);
    // Counts how often each index occurs. Slot 0 stays unused so that an index can be used
    // directly.
    std::vector<int> seen(static_cast<std::size_t>(nodeCount) + 1, 0);
    for (std::size_t i = 0; i < nodeTexts.size(); i += 3) {
        Node node{scalarValue(nodeTexts[i]), scalarValue(nodeTexts[i + 1]),
                  scalarValue(nodeTexts[i + 2])};
        if (node.index < 1 || node.index > nodeCount) {
            faults.push_back(
                {number, Rule::NodeIndexOutOfRange,
                 "node index " + nodeTexts[i] + " is outside 1.." + std::to_string(nodeCount)});
            continue;
        }
        // Comparing with 2 reports a repeated index once, however many times it occurs. Three
        // triples with indices 1, 2, 2 give two faults: 2 is repeated and 3 is missing.
        if (++seen[static_cast<std::size_t>(node.index)] == 2) {
            faults.push_back(
                {number, Rule::NodeIndexRepeated,
                 "node index " + std::to_string(node.index) + " appears more than once"});
        }
        level.nodes.push_back(node);
    }
    for (int index = 1; index <= nodeCount; ++index) {
        if (seen[static_cast<std::size_t>(index)] == 0) {
            faults.push_back({number, Rule::NodeIndexMissing,
                              "node index " + std::to_string(index) + " is missing"});
        }
    }

    const auto& linkTexts = flat.parts[1];
    if (linkTexts.size() % 2 != 0) {
        faults.push_back({number, Rule::LinkListNotPairs,
                          "the link list has " + std::to_string(linkTexts.size()) +
                              " values, which is not a whole number of pairs"});
    } else {
        for (std::size_t i = 0; i < linkTexts.size(); i += 2) {
            // Both ends are read before either is judged, so a link with two bad ends reports
            // both.
            auto a = readNodeReference(linkTexts[i], nodeCount, number, Rule::LinkEndNotPlain,
                                       Rule::LinkEndUnknown, "link end", faults);
            auto b = readNodeReference(linkTexts[i + 1], nodeCount, number, Rule::LinkEndNotPlain,
                                       Rule::LinkEndUnknown, "link end", faults);
            if (a && b) {
                level.links.push_back({*a, *b});
            }
        }
    }
    // With no new fault, N triples had N indices within 1..N, none repeated or missing, which is
    // what makes the sort below put each node at its index minus one.
    if (faults.size() != before) {
        return std::nullopt;
    }
    std::sort(level.nodes.begin(), level.nodes.end(),
              [](const Node& l, const Node& r) { return l.index < r.index; });
    return level;
}

// Looks at the figure alone, without the answer. The tests run independently and a level can
// collect several faults; the level must come from readFigure or be numbered the same way, since
// nodes and degrees are looked up by index.
std::vector<Fault> checkFigure(const Level& level, int number) {
    std::vector<Fault> faults;
    std::size_t n = level.nodes.size();
    auto pointOf = [&](int index) {
        const Node& node = level.nodes[static_cast<std::size_t>(index - 1)];
        return Point{node.x, node.y};
    };
    if (level.links.empty()) {
        faults.push_back({number, Rule::NoLinks, "the level has no links"});
    }

    std::map<std::pair<int, int>, int> seenLinks;
    for (const Link& link : level.links) {
        if (link.a == link.b) {
            faults.push_back({number, Rule::SelfLink,
                              "link " + linkName(link.a, link.b) + " joins node " +
                                  std::to_string(link.a) + " to itself"});
            continue;
        }
        // Reports a repeated link once, at its second occurrence, whichever way round it is
        // written.
        if (++seenLinks[linkKey(link)] == 2) {
            faults.push_back({number, Rule::DuplicateLink,
                              "link " + linkName(link.a, link.b) + " appears more than once"});
        }
    }

    std::map<std::pair<int, int>, int> firstAtPoint;
    for (const Node& node : level.nodes) {
        // emplace keeps the first node found at a point, so later ones are all reported against
        // it: nodes 2, 4 and 7 on one point give the pairs 2 and 4, then 2 and 7.
        auto [it, inserted] = firstAtPoint.emplace(std::pair{node.x, node.y}, node.index);
        if (!inserted) {
            faults.push_back({number, Rule::SharedPoint,
                              "nodes " + std::to_string(it->second) + " and " +
                                  std::to_string(node.index) + " are both at (" +
                                  std::to_string(node.x) + ", " + std::to_string(node.y) + ")"});
        }
    }

    for (const Link& link : level.links) {
        if (link.a == link.b) {
            continue;
        }
        Point a = pointOf(link.a);
        Point b = pointOf(link.b);
        for (const Node& node : level.nodes) {
            // The link's own ends are left out, since it is meant to touch them.
            if (node.index != link.a && node.index != link.b &&
                onOpenSegment({node.x, node.y}, a, b)) {
                faults.push_back({number, Rule::LinkThroughNode,
                                  "link " + linkName(link.a, link.b) + " passes through node " +
                                      std::to_string(node.index)});
            }
        }
    }

    // Degrees and pieces decide whether one stroke can cover the figure: the links must hang
    // together and at most two nodes may have an odd number of them. Both arrays have n + 1 slots
    // because node numbers start at 1.
    std::vector<int> degree(n + 1, 0);
    UnionFind pieces(n + 1);
    for (const Link& link : level.links) {
        // A self link raises the same node twice, so it leaves odd and even as they were.
        ++degree[static_cast<std::size_t>(link.a)];
        ++degree[static_cast<std::size_t>(link.b)];
        pieces.join(static_cast<std::size_t>(link.a), static_cast<std::size_t>(link.b));
    }
    std::vector<std::size_t> roots;
    int odd = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        // A node without links gets its own fault and is not counted as a piece below. When the
        // level has no links at all, the NoLinks fault stands for all of its nodes.
        if (degree[i] == 0) {
            if (!level.links.empty()) {
                faults.push_back(
                    {number, Rule::Disconnected, "node " + std::to_string(i) + " has no links"});
            }
            continue;
        }
        odd += degree[i] % 2;
        roots.push_back(pieces.find(i));
    }
    std::sort(roots.begin(), roots.end());
    // unique only drops neighbours that are equal, hence the sort before it. What remains is one
    // root per piece.
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    if (roots.size() > 1) {
        faults.push_back(
            {number, Rule::Disconnected,
             "the figure falls into " + std::to_string(roots.size()) + " separate pieces"});
    }
    // The degrees add up to twice the number of links, so the odd count is always even and this
    // fires from 4 upwards.
    if (odd > 2) {
        faults.push_back({number, Rule::TooManyOddNodes,
                          std::to_string(odd) +
                              " nodes have an odd number of links; one stroke can start and end "
                              "at only two of them"});
    }
    return faults;
}

// Replays the answer step by step against the links. Expects path entries already known to be node
// numbers; validateLevel calls it only when the whole answer could be read.
std::vector<Fault> checkPath(const Level& level, int number) {
    std::vector<Fault> faults;
    std::size_t need = level.links.size() + 1;
    // A stroke visits one more node than it has links, so 3 links need 4 entries. A wrong length
    // does not end the check, because the steps below tell which links are at fault.
    if (level.path.size() != need) {
        faults.push_back({number, Rule::PathLength,
                          "the answer path has " + std::to_string(level.path.size()) +
                              " entries; " + std::to_string(level.links.size()) + " links need " +
                              std::to_string(need)});
    }
    // With no entries the length fault says enough; going on would add a fault for each link as
    // well.
    if (level.path.empty()) {
        return faults;
    }
    std::map<std::pair<int, int>, int> unused;
    for (const Link& link : level.links) {
        // Holds how many times each link may still be drawn, so a link listed twice in the level
        // may be drawn twice.
        ++unused[linkKey(link)];
    }
    std::map<std::pair<int, int>, bool> drawn;
    for (std::size_t i = 0; i + 1 < level.path.size(); ++i) {
        Link step{level.path[i], level.path[i + 1]};
        auto key = linkKey(step);
        auto it = unused.find(key);
        // A missing key means the two nodes were never joined, while a count of 0 means that the
        // link exists but is used up. Entries are therefore kept at 0 and not erased, or the two
        // cases could not be told apart.
        if (it == unused.end()) {
            faults.push_back({number, Rule::PathStepNotLink,
                              "answer step " + std::to_string(i + 1) + " (" +
                                  linkName(step.a, step.b) + ") is not a link"});
        } else if (it->second == 0) {
            faults.push_back(
                {number, Rule::PathRepeatsLink,
                 "the answer draws link " + linkName(key.first, key.second) + " more than once"});
        } else {
            --it->second;
        }
    }
    for (const auto& [key, left] : unused) {
        if (left > 0) {
            faults.push_back({number, Rule::PathMissesLink,
                              "the answer never draws link " + linkName(key.first, key.second)});
        }
    }
    return faults;
}

std::vector<Fault> checkLevelLayout(const Level& level, int number) {
    std::vector<Point> points;
    std::vector<int> numbers;
    for (const Node& node : level.nodes) {
        points.push_back({node.x, node.y});
        numbers.push_back(node.index);
    }
    std::vector<std::pair<int, int>> links;
    for (const Link& link : level.links) {
        // Link ends become positions in points, so link 1-3 turns into (0, 2). This holds because
        // the nodes are in index order; numbers gives checkLayout the node number at each
        // position.
        links.emplace_back(link.a - 1, link.b - 1);
    }
    return checkLayout(points, links, number, numbers);
}

std::vector<Fault> checkCentring(const Level& level, int number) {
    std::vector<Fault> faults;
    // The sign carries the side, negative for left, so the message prints the absolute value and
    // names the direction apart.
    const double offset = inkOffsetOf(level);
    if (offCentre(offset)) {
        faults.push_back({number, Rule::OffCentre,
                          "its picture sits " + std::to_string(std::lround(std::fabs(offset))) +
                              (offset < 0 ? " to the left" : " to the right") +
                              " of the board's middle (the middle of its bars, on the canvas); "
                              "it may sit " +
                              std::to_string(std::lround(kMaxInkOffset)) + " off"});
    }
    return faults;
}

// Gathers the faults of one level, from reading to looks. If the figure cannot be built, the rest
// is skipped, since it all needs nodes that can be looked up. The finger check runs only for
// levels numbered above fingerAfter, and only when layout is on.
std::vector<Fault> validateLevel(const FlatLevel& flat, int number, bool layout,
                                 std::size_t fingerAfter) {
    std::vector<Fault> faults = flat.faults;
    for (const auto& part : flat.partFaults) {
        faults.insert(faults.end(), part.begin(), part.end());
    }
    std::optional<Level> level = readFigure(flat, number, faults);
    if (!level) {
        return faults;
    }
    std::vector<Fault> figure = checkFigure(*level, number);
    faults.insert(faults.end(), figure.begin(), figure.end());

    // An overlong answer gives this one fault and its entries are not read. A level without the
    // full number of parts, or with an unusable answer part, passes over the answer here.
    if (flat.partCount == kPartCount && flat.usable[2] &&
        flat.parts[2].size() > std::size_t{LevelData::kMaxLinks} + 1) {
        faults.push_back({number, Rule::PathTooLong,
                          "the answer path has " + std::to_string(flat.parts[2].size()) +
                              " entries; the game's " + std::to_string(LevelData::kMaxLinks) +
                              " links at most need " + std::to_string(LevelData::kMaxLinks + 1)});
    } else if (flat.partCount == kPartCount && flat.usable[2]) {
        int nodeCount = static_cast<int>(level->nodes.size());
        bool readable = true;
        for (const std::string& text : flat.parts[2]) {
            auto index = readNodeReference(text, nodeCount, number, Rule::PathEntryNotPlain,
                                           Rule::PathEntryUnknown, "answer entry", faults);
            if (index) {
                level->path.push_back(*index);
            } else {
                // One unreadable entry stops checkPath, because leaving it out would join its
                // neighbours into a step the answer never made. The loop still goes on, so that
                // other bad entries are reported too.
                readable = false;
            }
        }
        if (readable) {
            std::vector<Fault> path = checkPath(*level, number);
            faults.insert(faults.end(), path.begin(), path.end());
        }
    }
    if (layout) {
        // Self links and shared points can give bars of no length, so the layout, centring and
        // finger checks are left out for them. Other figure faults, such as a duplicate link, do
        // not prevent these checks.
        bool drawable = std::none_of(figure.begin(), figure.end(), [](const Fault& fault) {
            return fault.rule == Rule::SelfLink || fault.rule == Rule::SharedPoint;
        });
        if (drawable) {
            std::vector<Fault> look = checkLevelLayout(*level, number);
            std::vector<Fault> centring = checkCentring(*level, number);
            faults.insert(faults.end(), look.begin(), look.end());
            faults.insert(faults.end(), centring.begin(), centring.end());
            if (static_cast<std::size_t>(number) > fingerAfter) {
                std::vector<Fault> finger = checkFinger(*level, number);
                faults.insert(faults.end(), finger.begin(), finger.end());
            }
        }
    }
    return faults;
}

namespace {
// Declared ahead because examineFile needs it before its definition; both unnamed namespaces are
// the same one within this file.
std::vector<std::pair<int, Level>> figuresOf(const FlatFile& file);
}  // namespace

// Runs the checks the options ask for, in an order that matters: look-alikes need the repeats and
// near copies already reported, and the climb needs packs without faults. Only a top level that is
// not an array ends the work early.
Findings examineFile(const FlatFile& file, const ValidateOptions& options) {
    Findings findings;
    std::vector<Fault>& faults = findings.faults;
    if (!file.topIsArray) {
        faults.push_back({0, Rule::FileNotArray, "the top level is not an array of levels"});
        return findings;
    }
    if (file.levels.size() < options.minLevels) {
        faults.push_back({0, Rule::TooFewLevels,
                          "it holds " + std::to_string(file.levels.size()) +
                              (file.levels.size() == 1 ? " level" : " levels") +
                              "; the game needs at least " + std::to_string(options.minLevels)});
    }
    int number = 0;
    for (const FlatLevel& level : file.levels) {
        // Levels count from 1. With the finger check on, it starts after the kept levels; with it
        // off, kTotalLevels is passed as the threshold instead, which excuses the levels up to
        // that number.
        std::vector<Fault> found =
            validateLevel(level, ++number, options.checkLayout,
                          options.checkFinger ? options.keptLevels : kTotalLevels);
        faults.insert(faults.end(), found.begin(), found.end());
    }
    if (options.checkRepeats) {
        std::vector<Fault> repeats = checkRepeatedGraphs(file, options);
        // Each comparison receives what the earlier ones reported, so a level already called a
        // repeat is not reported again under a weaker rule.
        std::vector<Fault> near = checkNearCopies(file, repeats);
        faults.insert(faults.end(), repeats.begin(), repeats.end());
        faults.insert(faults.end(), near.begin(), near.end());
        std::vector<Fault> reported = repeats;
        reported.insert(reported.end(), near.begin(), near.end());
        std::vector<Fault> alike = checkLookAlikes(file, options.keptLevels, reported);
        faults.insert(faults.end(), alike.begin(), alike.end());
    }
    // Kept levels cannot change: what they break of the newer rules is noted, not refused.
    auto kept = [&](const Fault& fault) {
        // Level 0 stands for the file as a whole and never counts as kept. Testing for it first
        // also keeps the cast to an unsigned type away from anything below 1.
        return (fault.rule == Rule::NearCopy || fault.rule == Rule::OffCentre) && fault.level > 0 &&
               static_cast<std::size_t>(fault.level) <= options.keptLevels;
    };
    // The copy must come before the removal, because remove_if overwrites the faults it takes out.
    std::copy_if(faults.begin(), faults.end(), std::back_inserter(findings.notes), kept);
    faults.erase(std::remove_if(faults.begin(), faults.end(), kept), faults.end());
    if (options.packs) {
        std::vector<Fault> packs = checkPacks(*options.packs, static_cast<int>(file.levels.size()));
        faults.insert(faults.end(), packs.begin(), packs.end());
        // The climb is measured on the figures that can be played (the others have faults of
        // their own and count as no traps), on a file whose packs are right.
        if (packs.empty()) {
            // One slot per level of the file, so level k is found at k - 1 even when figuresOf
            // skips some. Levels that are skipped or faulty stay at 0.
            std::vector<double> traps(file.levels.size(), 0.0);
            for (const auto& [which, level] : figuresOf(file)) {
                if (checkFigure(level, which).empty()) {
                    // A new budget for each level, so a costly figure does not use up the steps or
                    // time of those after it.
                    Budget budget(options.stepsPerLevel, options.timePerLevel);
                    traps[static_cast<std::size_t>(which - 1)] =
                        measureDifficulty(level, budget).deadEnds;
                }
            }
            std::vector<Fault> climb = checkClimb(*options.packs, traps, options.keptLevels);
            faults.insert(faults.end(), climb.begin(), climb.end());
        }
    }
    // A stable sort keeps the faults of one level in the order the checks found them; those of the
    // file as a whole, level 0, come first.
    std::stable_sort(faults.begin(), faults.end(),
                     [](const Fault& a, const Fault& b) { return a.level < b.level; });
    return findings;
}

// For callers that want only what must be refused: the notes on kept levels are dropped.
std::vector<Fault> validateFile(const FlatFile& file, const ValidateOptions& options) {
    return examineFile(file, options).faults;
}

namespace {

// Every level's figure by number, for the rules between levels; levels whose figure cannot be
// built are left out.
std::vector<std::pair<int, Level>> figuresOf(const FlatFile& file) {
    std::vector<std::pair<int, Level>> figures;
    int number = 0;
    for (const FlatLevel& flat : file.levels) {
        // Counted before reading, so skipped levels still use up their number: if the second of
        // three cannot be built, the result holds 1 and 3.
        ++number;
        std::vector<Fault> ignored;
        std::optional<Level> figure = readFigure(flat, number, ignored);
        if (figure && ignored.empty()) {
            figures.emplace_back(number, std::move(*figure));
        }
    }
    return figures;
}

}  // namespace

// Compares each level with the earlier ones of equal structureKey and reports it at most once,
// against the first match. A comparison that runs out of budget is a fault too, since newness was
// not shown.
std::vector<Fault> checkRepeatedGraphs(const FlatFile& file, const ValidateOptions& options) {
    // Only figures sharing a structureKey can be the same graph; the exact test runs on those.
    std::map<std::string, std::vector<std::pair<int, Level>>> byKey;
    std::vector<Fault> faults;
    for (auto& [number, figure] : figuresOf(file)) {
        auto& earlier = byKey[structureKey(figure)];
        // One budget covers all the comparisons of this level, so a long list of earlier figures
        // with the same key cannot multiply the time allowed.
        Budget budget(options.stepsPerLevel, options.timePerLevel);
        for (const auto& [earlierNumber, earlierFigure] : earlier) {
            std::optional<bool> same = sameGraph(earlierFigure, figure, budget);
            if (!same) {
                faults.push_back(
                    {number, Rule::TimeBound,
                     "comparing its figure with level " + std::to_string(earlierNumber) +
                         "'s took longer than the checks of one level may (" +
                         std::to_string(options.timePerLevel.count()) + " ms or " +
                         std::to_string(options.stepsPerLevel) +
                         " steps); the check gave up, so the level is not known to be new"});
                break;
            }
            if (*same) {
                faults.push_back({number, Rule::RepeatedGraph,
                                  "its figure is the graph of level " +
                                      std::to_string(earlierNumber) + " with the dots renumbered"});
                break;
            }
        }
        // Added after the loop, so a level is never compared with itself, and added even when it
        // was reported, so later levels are compared with it too. The move must come last because
        // sameGraph still reads the figure above.
        earlier.emplace_back(number, std::move(figure));
    }
    return faults;
}

// Groups levels by the places of their dots, so isNearCopy is asked only about figures on the same
// dots. A level is reported once, against the first earlier level it nearly copies.
std::vector<Fault> checkNearCopies(const FlatFile& file, const std::vector<Fault>& repeatedGraphs) {
    std::set<int> reported;
    for (const Fault& fault : repeatedGraphs) {
        reported.insert(fault.level);
    }
    std::map<std::string, std::vector<std::pair<int, Level>>> byDots;
    std::vector<Fault> faults;
    for (auto& [number, figure] : figuresOf(file)) {
        auto& earlier = byDots[dotsKey(figure)];
        // A level named in repeatedGraphs, whether as a repeat or for running out of budget, gets
        // no second fault here. It still joins the group below, so later levels are checked
        // against it.
        if (!reported.count(number)) {
            for (const auto& [earlierNumber, earlierFigure] : earlier) {
                if (isNearCopy(earlierFigure, figure)) {
                    const auto most = std::max(earlierFigure.links.size(), figure.links.size());
                    faults.push_back({number, Rule::NearCopy,
                                      "it repeats level " + std::to_string(earlierNumber) +
                                          ": the same dots in the same places, and only " +
                                          std::to_string(barsDiffering(earlierFigure, figure)) +
                                          " of " + std::to_string(most) + " bars differ (" +
                                          std::to_string(kNearCopyPercent) + "% or fewer)"});
                    break;
                }
            }
        }
        earlier.emplace_back(number, std::move(figure));
    }
    return faults;
}

// Compares the drawn look of the levels after keptLevels, each with those before it. Kept levels
// get no print, so they are neither reported nor used as the earlier side.
std::vector<Fault> checkLookAlikes(const FlatFile& file, std::size_t keptLevels,
                                   const std::vector<Fault>& reported) {
    std::vector<Fault> faults;
    std::set<int> named;
    for (const Fault& fault : reported) {
        named.insert(fault.level);
    }
    std::vector<std::pair<int, Print>> prints;
    for (const auto& [number, level] : figuresOf(file)) {
        if (static_cast<std::size_t>(number) > keptLevels) {
            prints.emplace_back(number, printOf(level));
        }
    }
    // Rounds to whole percents: 0.934 reads as 93%.
    auto percent = [](double value) { return std::to_string(std::lround(value * 100)) + "%"; };
    for (std::size_t i = 0; i < prints.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const int number = prints[i].first;
            const int earlier = prints[j].first;
            // Leaves the inner loop only, so a level already reported is passed over as the later
            // one but still serves as the earlier one for those that follow.
            if (named.count(number)) {
                break;
            }
            const Print& print = prints[i].second;
            const Print& earlierPrint = prints[j].second;
            const double alike = likeness(print, earlierPrint);
            // The same design is refused at any distance in the file, while the twin rule below
            // applies only to levels at most kTwinReach apart. The first earlier level that meets
            // either rule ends the search, so a level gets one fault at most.
            if (alike >= kSameDesignLikeness) {
                faults.push_back({number, Rule::SameDesign,
                                  "it draws the design of level " + std::to_string(earlier) +
                                      " again (" + percent(alike) + " alike, at a common scale)"});
                break;
            }
            if (number - earlier <= kTwinReach && alike >= kTwinLikeness) {
                faults.push_back({number, Rule::LooksAlike,
                                  "it looks like level " + std::to_string(earlier) + " (" +
                                      percent(alike) +
                                      " alike, at a common scale); levels within " +
                                      std::to_string(kTwinReach) + " of each other must differ"});
                break;
            }
        }
    }
    return faults;
}

}  // namespace strokewise::levels
