#pragma once

#include <string>
#include <variant>
#include <vector>

#include "levels/fault.h"
#include "levels/level.h"
#include "levels/level_file.h"

namespace strokewise::levels {

enum class StrokeFailure {
    NoLinks,
    Disconnected,
    TooManyOddNodes,
};

// One stroke through every link (Hierholzer's algorithm). It starts at the lower-numbered of the
// two odd-degree nodes when there are two, otherwise at the lowest-numbered node with a link, and
// takes links in file order, so the same level always gets the same answer. Nodes must be
// numbered 1..N in order, as readFigure leaves them.
std::variant<std::vector<int>, StrokeFailure> findOneStroke(const Level& level);

struct SolveOutcome {
    std::vector<Level> levels;    // every level with its answer filled in
    std::vector<Fault> errors;    // levels that could not be solved; nothing may be written
    std::vector<Fault> warnings;  // other rules the solved levels still break
};

// Fills in the answer of every level from its nodes and links. The answer part may be empty,
// hold an old answer, or be left out (a level of two parts).
SolveOutcome solveFile(const FlatFile& file);

}  // namespace strokewise::levels
