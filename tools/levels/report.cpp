/*
 * Gathers what is measured about each level into a report and prints the reports as a table,
 * followed by summaries per tier and per pack. measureLevel fills one report from its level alone;
 * findNeighbours then compares levels with each other, so it needs the whole list and the numbers
 * already set. printReport only reads the results, and its first-use stars and pack groups follow
 * the order of the list it is given.
 */
#include "levels/report.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "levels/likeness.h"

namespace strokewise::levels {

namespace {

// A number with a fixed count of decimals, right-aligned in `width` (0: as wide as it is).
std::string fixed(double value, int decimals, int width = 0, bool sign = false) {
    // The width is a minimum: 12.34 with one decimal and width 7 gives three spaces and 12.3,
    // while a longer number is printed whole and pushes its row to the right.
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << (sign ? std::showpos : std::noshowpos)
         << std::setw(width) << value;
    return text.str();
}

// The mean gets one decimal more than the ends.
std::string spreadText(const Spread& spread, int decimals) {
    return fixed(spread.min, decimals) + " / " + fixed(spread.mean, decimals + 1) + " / " +
           fixed(spread.max, decimals);
}

}  // namespace

// Two bars cross when the ends of each lie strictly on opposite sides of the other. For
// (0,0)-(2,2) and (0,2)-(2,0) the turns are +1 and -1 both ways round, so both products are -1 and
// the answer is true. An end that merely touches the other bar, or bars along one line, give a
// zero turn and do not count; nor do bars that share a dot.
bool barsCross(const Level& level, const Link& first, const Link& second) {
    if (first.a == second.a || first.a == second.b || first.b == second.a || first.b == second.b) {
        return false;
    }
    // Node numbers start at 1 and are used as positions, so the nodes must be stored in number
    // order and the links must name existing dots.
    auto at = [&](int index) { return level.nodes[static_cast<std::size_t>(index - 1)]; };
    // Which side of the line o-p the point q lies on: 1, -1, or 0 when it is on the line. Keeping
    // just the sign means the products below stay between -1 and 1.
    auto turn = [](const Node& o, const Node& p, const Node& q) {
        const long long value = static_cast<long long>(p.x - o.x) * (q.y - o.y) -
                                static_cast<long long>(p.y - o.y) * (q.x - o.x);
        return (value > 0) - (value < 0);
    };
    const Node a = at(first.a), b = at(first.b), c = at(second.a), d = at(second.b);
    return turn(a, b, c) * turn(a, b, d) < 0 && turn(c, d, a) * turn(c, d, b) < 0;
}

std::vector<std::string> asksOf(const Level& level, const Difficulty& difficulty) {
    std::vector<std::string> asks;
    // Indexed by node number. Slot 0 belongs to no dot and stays 0, which is even and below 4, so
    // it affects none of the tests.
    std::vector<int> degree(level.nodes.size() + 1, 0);
    for (const Link& link : level.links) {
        ++degree[static_cast<std::size_t>(link.a)];
        ++degree[static_cast<std::size_t>(link.b)];
    }
    // A stroke that draws every bar once must start and end on the odd dots if there are any, so
    // the player has to find the right start.
    if (std::any_of(degree.begin(), degree.end(), [](int d) { return d % 2 == 1; })) {
        asks.emplace_back("start");
    }
    bool cross = false;
    // Crossing is symmetric, so each pair is tried once, and both loops end at the first hit.
    for (std::size_t i = 0; i < level.links.size() && !cross; ++i) {
        for (std::size_t j = i + 1; j < level.links.size() && !cross; ++j) {
            cross = barsCross(level, level.links[i], level.links[j]);
        }
    }
    if (cross) {
        asks.emplace_back("cross");
    }
    // Passing through a dot uses up two bars, so a dot with four or more is one the stroke has to
    // come back to.
    if (std::any_of(degree.begin(), degree.end(), [](int d) { return d >= 4; })) {
        asks.emplace_back("hub");
    }
    // deadEnds is a mean over many strokes: 0.4 alone does not make a trap, but a single wrong
    // first move does.
    if (difficulty.deadEnds >= 1 || difficulty.wrongFirstMoves > 0) {
        asks.emplace_back("trap");
    }
    return asks;
}

// reports[i] and levels[i] must be the same level, since prints are made from one list and looked
// up by position in the other. Prints are made once up front because each is compared many times.
// Closeness goes by level number, not position: level 15 is compared with levels 5 to 25.
void findNeighbours(std::vector<LevelReport>& reports, const std::vector<Level>& levels) {
    std::vector<Print> prints;
    for (const Level& level : levels) {
        prints.push_back(printOf(level));
    }
    for (std::size_t i = 0; i < reports.size(); ++i) {
        for (std::size_t j = 0; j < reports.size(); ++j) {
            if (i == j || std::abs(reports[i].number - reports[j].number) > kTwinReach) {
                continue;
            }
            const double alike = likeness(prints[i], prints[j]);
            // Strictly greater, so of two equally alike neighbours the one earlier in the list is
            // kept.
            if (alike > reports[i].likeness) {
                reports[i].likeness = alike;
                reports[i].closestNeighbour = reports[j].number;
            }
        }
    }
}

// Expects a figure that has passed checkFigure, as both measuring calls do, and the link ends
// index the degree table directly. If the budget runs out, the difficulty numbers are partial, and
// the "trap" entry drawn from them may be missing.
LevelReport measureLevel(const Level& level, int number, Budget& budget) {
    LevelReport report;
    report.number = number;
    report.bars = static_cast<int>(level.links.size());
    report.dots = static_cast<int>(level.nodes.size());
    std::vector<int> degree(level.nodes.size() + 1, 0);
    for (const Link& link : level.links) {
        ++degree[static_cast<std::size_t>(link.a)];
        ++degree[static_cast<std::size_t>(link.b)];
    }
    report.oddDots =
        static_cast<int>(std::count_if(degree.begin(), degree.end(), [](int d) { return d % 2; }));
    report.look = measureLook(level);
    report.difficulty = measureDifficulty(level, budget);
    report.asks = asksOf(level, report.difficulty);
    return report;
}

Spread spreadOf(const std::vector<double>& values) {
    Spread spread;
    // With no values there is no smallest or largest element to read, and the mean would divide by
    // zero.
    if (values.empty()) {
        return spread;
    }
    spread.min = *std::min_element(values.begin(), values.end());
    spread.max = *std::max_element(values.begin(), values.end());
    double total = 0;
    for (double value : values) {
        total += value;
    }
    spread.mean = total / static_cast<double>(values.size());
    return spread;
}

void printReport(const std::vector<LevelReport>& levels, std::ostream& out) {
    out << "level  bars  dots  odd  closest  angle  offset  wrong starts  wrong first moves  "
           "dead ends  like  asks                       pack / name (family)\n";
    // Ideas already met further up the table. The first level to ask for one gets a star: if level
    // 3 is the first with a crossing, its row says "*cross" and later rows say "cross".
    std::set<std::string> seen;
    for (const LevelReport& level : levels) {
        std::string asks;
        for (const std::string& idea : level.asks) {
            asks += (asks.empty() ? "" : " ") + (seen.insert(idea).second ? "*" + idea : idea);
        }
        // Number 0 means no neighbour was found. Otherwise a likeness of 0.973 to level 12 reads
        // "97% 12".
        std::string like = level.closestNeighbour == 0 ? "-"
                                                       : fixed(level.likeness * 100, 0) + "% " +
                                                             std::to_string(level.closestNeighbour);
        // Numbers arrive already padded by fixed, and just the two text columns are padded by the
        // stream. setw lasts for one item but left stays in force, hence the return to right at
        // the end.
        out << fixed(level.number, 0, 5) << fixed(level.bars, 0, 6) << fixed(level.dots, 0, 6)
            << fixed(level.oddDots, 0, 5) << fixed(level.look.closestDots, 0, 9)
            << fixed(level.look.smallestAngle, 1, 7) << fixed(level.look.inkOffset, 0, 8, true)
            << fixed(level.difficulty.wrongStarts, 0, 14)
            << fixed(level.difficulty.wrongFirstMoves, 0, 19)
            << fixed(level.difficulty.deadEnds, 1, 11) << "  " << std::left << std::setw(9) << like
            << std::setw(27) << (asks.empty() ? "-" : asks) << std::right;
        if (!level.pack.empty() || !level.name.empty()) {
            out << level.pack << (level.pack.empty() ? "" : " / ") << level.name;
            if (!level.family.empty() && level.family != level.name) {
                out << " (" << level.family << ")";
            }
        }
        if (!level.difficulty.complete) {
            out << "  (gave up: partial)";
        }
        out << "\n";
    }
    // Shared by tiers and packs: the map's keys set the order of the groups, and heading turns a
    // key and its members into the title line.
    auto printGroups = [&](const std::map<int, std::vector<const LevelReport*>>& groups,
                           auto heading) {
        for (const auto& [key, members] : groups) {
            // clang 14 (clang-tidy) cannot capture a structured binding in a lambda.
            const std::vector<const LevelReport*>& inGroup = members;
            // Runs one measure over the group's levels and returns its smallest, mean and largest
            // value.
            auto spread = [&](auto measure) {
                std::vector<double> values;
                for (const LevelReport* level : inGroup) {
                    values.push_back(measure(*level));
                }
                return spreadOf(values);
            };
            int open = static_cast<int>(std::count_if(
                members.begin(), members.end(), [](auto* level) { return level->oddDots > 0; }));
            // The offset is summarised without its sign, or pictures pushed to opposite sides
            // would cancel out: -30 and 30 average 30 here, not 0.
            out << heading(key, members) << "\n"
                << "  bars " << spreadText(spread([](auto& l) { return l.bars; }), 0) << "; dots "
                << spreadText(spread([](auto& l) { return l.dots; }), 0) << "; odd dots "
                << spreadText(spread([](auto& l) { return l.oddDots; }), 0) << " (" << open
                << " of " << members.size() << " with a forced start)\n"
                << "  closest dots "
                << spreadText(spread([](auto& l) { return l.look.closestDots; }), 0)
                << "; smallest angle "
                << spreadText(spread([](auto& l) { return l.look.smallestAngle; }), 1)
                << "; off the middle "
                << spreadText(spread([](auto& l) { return std::fabs(l.look.inkOffset); }), 0)
                << "\n"
                << "  wrong starts "
                << spreadText(spread([](auto& l) { return l.difficulty.wrongStarts; }), 0)
                << "; wrong first moves "
                << spreadText(spread([](auto& l) { return l.difficulty.wrongFirstMoves; }), 0)
                << "; dead ends "
                << spreadText(spread([](auto& l) { return l.difficulty.deadEnds; }), 1) << "\n";
        }
    };
    std::map<int, std::vector<const LevelReport*>> tiers;
    for (const LevelReport& level : levels) {
        // tierOf counts from 0 and level numbers from 1, hence the subtraction: level 20 gives 19
        // / 20 = 0 and level 21 gives 1. The groups hold pointers into `levels`, which stays
        // unchanged while they are in use.
        tiers[tierOf(level.number - 1)].push_back(&level);
    }
    out << "\nper tier of " << kTierSize
        << " levels (min / mean / max; closest dots and angles in canvas units and degrees):\n";
    // The last number is worked out from the group's size, so a third tier of 7 levels reads
    // "levels 41-47"; that holds when the levels are numbered without gaps.
    printGroups(tiers, [](int tier, const auto& members) {
        return "tier " + std::to_string(tier + 1) + " (levels " +
               std::to_string(tier * kTierSize + 1) + "-" +
               std::to_string(tier * kTierSize + static_cast<int>(members.size())) + ")";
    });
    // Packs in the order they come, when the levels know theirs.
    std::map<int, std::vector<const LevelReport*>> packs;
    std::map<int, std::string> packNames;
    int order = -1;
    std::string current;
    for (const LevelReport& level : levels) {
        if (level.pack.empty()) {
            continue;
        }
        // A new group starts whenever the pack name changes from that of the last level that had
        // one, so groups follow the list's order rather than the alphabet. A name that returns
        // after another pack gets a second group.
        if (order < 0 || level.pack != current) {
            current = level.pack;
            packNames[++order] = current;
        }
        packs[order].push_back(&level);
    }
    if (!packs.empty()) {
        out << "\nper pack (min / mean / max):\n";
        // front and back are there to read because a group exists only once a level has been put
        // in it; they give the true range when the list is in level order.
        printGroups(packs, [&](int key, const auto& members) {
            return "pack " + std::to_string(key + 1) + " \"" + packNames[key] + "\" (levels " +
                   std::to_string(members.front()->number) + "-" +
                   std::to_string(members.back()->number) + ")";
        });
    }
}

}  // namespace strokewise::levels
