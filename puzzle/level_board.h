#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One dot of a board: its number in the level (1-based) and its place in level units.
struct BoardNode {
    std::int32_t index = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    BoardNode() = default;
    BoardNode(std::int32_t index_, std::int32_t x_, std::int32_t y_)
        : index(index_), x(x_), y(y_) {}
};

// A level text ("<nodes>%<links>%<answer path>", every entry followed by "_") read into what the
// puzzle screen builds its board from.
struct LevelBoard {
    std::vector<std::string> linkData;    // the link list as written, ending in ""
    std::vector<std::string> answerData;  // the answer path as written, ending in ""
    std::vector<BoardNode> nodes;         // slot i holds node i + 1
    std::vector<std::pair<std::int32_t, std::int32_t>>
        links;                                            // in the text's order, lower end first
    std::int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;  // the nodes' bounding box
};

// The board of a level text, or the reason there is none: the whole text is checked before
// anything is built, so a bad level builds no board at all.
struct ParsedBoard {
    std::optional<LevelBoard> board;
    std::string problem;  // empty when board is set
};

ParsedBoard parseLevelBoard(std::string_view text);
