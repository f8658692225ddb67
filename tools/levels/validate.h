#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "levels/fault.h"
#include "levels/level.h"
#include "levels/level_file.h"
#include "levels/packs.h"

namespace strokewise::levels {

// The game needs this many levels in its file.
inline constexpr std::size_t kTotalLevels = 260;

// The first levels stay exactly as they shipped: players have stars and scores on them, and saved
// progress belongs to a level's index. The generator designs them as it always has, and the
// validator notes, rather than faults, the rules added since (near-copies, off-centre pictures)
// that they break.
inline constexpr std::size_t kKeptLevels = 60;

// How long the checks of one level may take before they give up with a TimeBound fault.
inline constexpr std::uint64_t kStepsPerLevel = 50'000'000;
inline constexpr std::chrono::milliseconds kTimePerLevel{5000};

struct ValidateOptions {
    std::size_t minLevels = kTotalLevels;
    // Also judge how each board looks once scaled onto the canvas (dot spacing, bar clearance).
    bool checkLayout = false;
    // With the layout, also hold the levels after the kept ones to what a finger needs
    // (checkFinger): what the shipped file and the tool's validate ask.
    bool checkFinger = false;
    // No two levels may share a figure graph, whatever the numbering of their dots, and none may
    // repeat an earlier one on the same dots with a bar or two changed.
    bool checkRepeats = true;
    // Levels 1..keptLevels are kept as shipped: their near-copies and off-centre pictures are
    // notes, not faults.
    std::size_t keptLevels = 0;
    // The packs the level menu shows (the pack file beside the level file): when given, their
    // rules and the difficulty they climb are checked too.
    std::optional<std::vector<Pack>> packs;
    std::uint64_t stepsPerLevel = kStepsPerLevel;
    std::chrono::milliseconds timePerLevel = kTimePerLevel;
};

struct Findings {
    std::vector<Fault> faults;
    std::vector<Fault> notes;  // rules that kept levels break, for the designer to see
};

// Every fault of a whole file, in file order, and the notes on kept levels.
Findings examineFile(const FlatFile& file, const ValidateOptions& options = {});

// The faults alone.
std::vector<Fault> validateFile(const FlatFile& file, const ValidateOptions& options = {});

// A fault for each level whose figure is the same graph as an earlier level's, up to renumbering
// its dots (levels whose figure cannot be built are left out).
std::vector<Fault> checkRepeatedGraphs(const FlatFile& file, const ValidateOptions& options = {});

// A fault for each level that repeats an earlier one as the player sees it (isNearCopy), naming
// both; a level already reported as a repeated graph is not reported again.
std::vector<Fault> checkNearCopies(const FlatFile& file,
                                   const std::vector<Fault>& repeatedGraphs = {});

// A fault for each level after the kept ones that looks like another within kTwinReach levels
// (LooksAlike), or like any other after the kept ones so closely that it is the same design,
// perhaps at another size (SameDesign); levels whose figure cannot be built are left out.
// A level already named in `reported` (a repeated graph or a near-copy) is not named again.
std::vector<Fault> checkLookAlikes(const FlatFile& file, std::size_t keptLevels,
                                   const std::vector<Fault>& reported = {});

// Every fault of one level; number is the level as the player numbers it. With the layout, a
// level after fingerAfter is also held to the finger's rules (checkFinger).
std::vector<Fault> validateLevel(const FlatLevel& level, int number, bool checkLayout = false,
                                 std::size_t fingerAfter = kTotalLevels);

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

// Whether the picture sits in the middle of the board: the middle of its bars at most
// kMaxInkOffset from the board's middle line (OffCentre).
std::vector<Fault> checkCentring(const Level& level, int number);

}  // namespace strokewise::levels
