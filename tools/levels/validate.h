#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "levels/fault.h"
#include "levels/level.h"
#include "levels/level_file.h"

namespace strokewise::levels {

// The game needs this many levels in its file.
inline constexpr std::size_t kTotalLevels = 260;

struct ValidateOptions {
    std::size_t minLevels = kTotalLevels;
    // Also judge how each board looks once scaled onto the canvas (dot spacing, bar clearance).
    bool checkLayout = false;
    // No two levels may share a figure graph, whatever the numbering of their dots.
    bool checkRepeats = true;
};

// Every fault of a whole file, in file order.
std::vector<Fault> validateFile(const FlatFile& file, const ValidateOptions& options = {});

// A fault for each level whose figure is the same graph as an earlier level's, up to renumbering
// its dots (levels whose figure cannot be built are left out).
std::vector<Fault> checkRepeatedGraphs(const FlatFile& file);

// Every fault of one level; number is the level as the player numbers it.
std::vector<Fault> validateLevel(const FlatLevel& level, int number, bool checkLayout = false);

// Builds the nodes and links of a level, adding a fault for each thing that stops the figure
// from being built (bad node list, links naming no node). The answer path is left empty.
std::optional<Level> readFigure(const FlatLevel& level, int number, std::vector<Fault>& faults);

// Rules on the figure itself: links present, no self-links or repeats, no shared points, no link
// through a third node, one connected piece, and at most two nodes of odd degree.
std::vector<Fault> checkFigure(const Level& level, int number);

// Rules on the answer: one entry more than links, each step along a link, every link once.
std::vector<Fault> checkPath(const Level& level, int number);

// Dot spacing and bar clearance of the scaled board.
std::vector<Fault> checkLevelLayout(const Level& level, int number);

}  // namespace strokewise::levels
