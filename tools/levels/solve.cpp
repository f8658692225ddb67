/*
 * Turns a figure of numbered nodes and links into one walk that uses each link once, or gives the
 * reason there is none. solveFile builds each level with readFigure, passes it to findOneStroke,
 * stores the walk as the answer and runs checkFigure on the result. A level that fails is noted
 * and the loop goes on, so one run covers the whole file.
 */
#include "levels/solve.h"

#include <algorithm>

#include "levels/validate.h"

namespace strokewise::levels {

namespace {

// One direction of a link. Both directions carry the same link index, so marking it used closes
// the link from either end, and parallel links stay distinct.
struct Edge {
    int to = 0;
    std::size_t link = 0;
};

}  // namespace

std::variant<std::vector<int>, StrokeFailure> findOneStroke(const Level& level) {
    if (level.links.empty()) {
        return StrokeFailure::NoLinks;
    }
    std::size_t n = level.nodes.size();
    std::vector<std::vector<Edge>> edges(n + 1);
    for (std::size_t i = 0; i < level.links.size(); ++i) {
        const Link& link = level.links[i];
        edges[static_cast<std::size_t>(link.a)].push_back({link.b, i});
        edges[static_cast<std::size_t>(link.b)].push_back({link.a, i});
    }
    std::vector<int> odd;
    int start = 0;
    for (std::size_t v = 1; v <= n; ++v) {
        if (edges[v].size() % 2 == 1) {
            odd.push_back(static_cast<int>(v));
        }
        if (start == 0 && !edges[v].empty()) {
            start = static_cast<int>(v);
        }
    }
    if (odd.size() > 2) {
        return StrokeFailure::TooManyOddNodes;
    }
    // With two odd nodes an open walk has to begin at one of them.
    if (!odd.empty()) {
        start = odd.front();
    }

    std::vector<bool> used(level.links.size(), false);
    std::vector<std::size_t> next(n + 1, 0);
    std::vector<int> stack{start};
    std::vector<int> path;
    path.reserve(level.links.size() + 1);
    // Go forward while an unused link is left, otherwise move the node to the path. With links
    // 1-2, 1-3, 3-4 and 4-1 the walk is stuck at 2, backs up to 1 and goes round 3, 4, 1. The path
    // fills as 2, 1, 4, 3, 1 and is reversed to 1, 3, 4, 1, 2.
    while (!stack.empty()) {
        auto v = static_cast<std::size_t>(stack.back());
        auto& out = edges[v];
        while (next[v] < out.size() && used[out[next[v]].link]) {
            ++next[v];
        }
        if (next[v] == out.size()) {
            path.push_back(stack.back());
            stack.pop_back();
        } else {
            used[out[next[v]].link] = true;
            stack.push_back(out[next[v]].to);
        }
    }
    // A walk that misses links (or nodes with links) means the figure is in several pieces.
    if (path.size() != level.links.size() + 1) {
        return StrokeFailure::Disconnected;
    }
    // A node without links leaves the path length right, so it needs its own test.
    for (std::size_t v = 1; v <= n; ++v) {
        if (edges[v].empty()) {
            return StrokeFailure::Disconnected;
        }
    }
    std::reverse(path.begin(), path.end());
    return path;
}

SolveOutcome solveFile(const FlatFile& file) {
    SolveOutcome outcome;
    if (!file.topIsArray) {
        outcome.errors.push_back(
            {0, Rule::FileNotArray, "the top level is not an array of levels"});
        return outcome;
    }
    int number = 0;
    for (const FlatLevel& flat : file.levels) {
        ++number;
        std::vector<Fault> errors = flat.faults;
        // An answer part that is left out is fine here: solving writes it.
        if (flat.isArray && flat.partCount == kPartCount - 1) {
            errors.clear();
        }
        // Faults of the answer part are not taken over, since the old answer is overwritten below.
        errors.insert(errors.end(), flat.partFaults[0].begin(), flat.partFaults[0].end());
        errors.insert(errors.end(), flat.partFaults[1].begin(), flat.partFaults[1].end());
        std::optional<Level> level;
        if (errors.empty()) {
            level = readFigure(flat, number, errors);
        }
        if (!level) {
            outcome.errors.insert(outcome.errors.end(), errors.begin(), errors.end());
            continue;
        }
        auto stroke = findOneStroke(*level);
        if (auto* failure = std::get_if<StrokeFailure>(&stroke)) {
            std::string why = *failure == StrokeFailure::NoLinks ? "it has no links"
                              : *failure == StrokeFailure::Disconnected
                                  ? "the figure is not one connected piece"
                                  : "more than two nodes have an odd number of links";
            Rule rule = *failure == StrokeFailure::NoLinks        ? Rule::NoLinks
                        : *failure == StrokeFailure::Disconnected ? Rule::Disconnected
                                                                  : Rule::TooManyOddNodes;
            outcome.errors.push_back({number, rule, "no one-stroke answer: " + why});
            continue;
        }
        level->path = std::get<std::vector<int>>(stroke);
        // The solver has already ruled out missing links, separate pieces and too many odd nodes.
        // What can remain is a self link, a duplicate link, a shared point or a link through a
        // node.
        std::vector<Fault> remaining = checkFigure(*level, number);
        outcome.warnings.insert(outcome.warnings.end(), remaining.begin(), remaining.end());
        outcome.levels.push_back(std::move(*level));
    }
    return outcome;
}

}  // namespace strokewise::levels
