#include "levels/report.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

namespace strokewise::levels {

namespace {

// A number with a fixed count of decimals, right-aligned in `width` (0: as wide as it is).
std::string fixed(double value, int decimals, int width = 0, bool sign = false) {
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
    return report;
}

Spread spreadOf(const std::vector<double>& values) {
    Spread spread;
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
           "dead ends\n";
    for (const LevelReport& level : levels) {
        out << fixed(level.number, 0, 5) << fixed(level.bars, 0, 6) << fixed(level.dots, 0, 6)
            << fixed(level.oddDots, 0, 5) << fixed(level.look.closestDots, 0, 9)
            << fixed(level.look.smallestAngle, 1, 7) << fixed(level.look.inkOffset, 0, 8, true)
            << fixed(level.difficulty.wrongStarts, 0, 14)
            << fixed(level.difficulty.wrongFirstMoves, 0, 19)
            << fixed(level.difficulty.deadEnds, 1, 11);
        if (!level.difficulty.complete) {
            out << "  (gave up: partial)";
        }
        out << "\n";
    }
    std::map<int, std::vector<const LevelReport*>> tiers;
    for (const LevelReport& level : levels) {
        tiers[tierOf(level.number - 1)].push_back(&level);
    }
    out << "\nper tier of " << kTierSize
        << " levels (min / mean / max; closest dots and angles in canvas units and degrees):\n";
    for (const auto& [tier, members] : tiers) {
        // clang 14 (clang-tidy) cannot capture a structured binding in a lambda.
        const std::vector<const LevelReport*>& inTier = members;
        auto spread = [&](auto measure) {
            std::vector<double> values;
            for (const LevelReport* level : inTier) {
                values.push_back(measure(*level));
            }
            return spreadOf(values);
        };
        int open = static_cast<int>(std::count_if(members.begin(), members.end(),
                                                  [](auto* level) { return level->oddDots > 0; }));
        out << "tier " << tier + 1 << " (levels " << tier * kTierSize + 1 << "-"
            << tier * kTierSize + static_cast<int>(members.size()) << ")\n"
            << "  bars " << spreadText(spread([](auto& l) { return l.bars; }), 0) << "; dots "
            << spreadText(spread([](auto& l) { return l.dots; }), 0) << "; odd dots "
            << spreadText(spread([](auto& l) { return l.oddDots; }), 0) << " (" << open << " of "
            << members.size() << " with a forced start)\n"
            << "  closest dots "
            << spreadText(spread([](auto& l) { return l.look.closestDots; }), 0)
            << "; smallest angle "
            << spreadText(spread([](auto& l) { return l.look.smallestAngle; }), 1)
            << "; off the middle "
            << spreadText(spread([](auto& l) { return std::fabs(l.look.inkOffset); }), 0) << "\n"
            << "  wrong starts "
            << spreadText(spread([](auto& l) { return l.difficulty.wrongStarts; }), 0)
            << "; wrong first moves "
            << spreadText(spread([](auto& l) { return l.difficulty.wrongFirstMoves; }), 0)
            << "; dead ends "
            << spreadText(spread([](auto& l) { return l.difficulty.deadEnds; }), 1) << "\n";
    }
}

}  // namespace strokewise::levels
