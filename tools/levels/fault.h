#pragma once

#include <string>

namespace strokewise::levels {

// Every rule a level file can break. Tests and tools match on the rule; the message is for people.
enum class Rule {
    // The file as a whole.
    FileNotArray,
    TooFewLevels,
    // The shape of one level's JSON.
    LevelNotArray,
    PartCount,
    PartNotArray,
    NestedTooDeep,
    NotANumber,
    NotAnInteger,
    OutOfRange,
    // More than the game reads (its dot, bar and answer limits): nothing further is checked.
    TooManyNodes,
    TooManyLinks,
    PathTooLong,
    // The node list.
    NodeListNotTriples,
    NodeIndexOutOfRange,
    NodeIndexRepeated,
    NodeIndexMissing,
    // The link list.
    LinkListNotPairs,
    LinkEndNotPlain,
    LinkEndUnknown,
    // The figure.
    NoLinks,
    SelfLink,
    DuplicateLink,
    SharedPoint,
    LinkThroughNode,
    Disconnected,
    TooManyOddNodes,
    // The answer path.
    PathEntryNotPlain,
    PathEntryUnknown,
    PathLength,
    PathStepNotLink,
    PathRepeatsLink,
    PathMissesLink,
    // How the board looks once scaled onto the canvas (checked on request).
    NodesTooClose,
    NodeTooCloseToLink,
    BoardTooLarge,
    OffCentre,
    // What a finger needs, after the kept levels (checked with the layout).
    DotsTooCloseForFinger,
    BarsTooNarrowForFinger,
    NotDraggable,
    SingleLoop,
    // Between levels.
    RepeatedGraph,
    NearCopy,
    LooksAlike,
    SameDesign,
    // The packs and the difficulty they climb (checked when a pack file is given).
    PackFile,
    PackNotHarder,
    NoTrap,
    BelowPackMedian,
    // The checks of one level took longer than they may.
    TimeBound,
};

// One broken rule. level is the number the player sees (index + 1), or 0 for the file itself.
struct Fault {
    int level = 0;
    Rule rule = Rule::FileNotArray;
    std::string message;
};

// "level 12: link 3-7 passes through node 5", or "file: ..." for faults of the whole file.
std::string describe(const Fault& fault);

}  // namespace strokewise::levels
