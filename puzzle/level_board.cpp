/*
 * Reads a level text into nodes, links and an answer path, and refuses it with a reason at the
 * first rule it breaks. check() splits the text and fills the board as it goes, each part relying
 * on the one before: links need the node count, and the answer needs the number of links.
 * parseLevelBoard() hands the board on only when check() finds no problem, so a half-filled one is
 * dropped.
 */
#include "puzzle/level_board.h"

#include <algorithm>
#include <limits>
#include <set>

#include "engine/numbers.h"

namespace {

// Splits at every separator, keeping empty pieces: "1_2_" gives "1", "2", "".
std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) {
            pieces.emplace_back(text.substr(begin));
            return pieces;
        }
        pieces.emplace_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    return sw::parseWholeNumber<std::int32_t>(text);
}

// Link and path entries must be written exactly as a node's index, since nodes are found by
// the name "node_" followed by that text.
bool namesNode(std::string_view entry, std::int32_t nodeCount) {
    const std::optional<std::int32_t> index = parseInt32(entry);
    // Comparing with the number written out again refuses other spellings: "01" is not "1", and no
    // node is called "node_01".
    return index && *index >= 1 && *index <= nodeCount && std::to_string(*index) == entry;
}

// The reason the level text cannot make a board, or none.
std::optional<std::string> check(std::string_view text, LevelBoard& board) {
    const std::vector<std::string> parts = splitAt(text, '%');
    if (parts.size() != 3) {
        return std::to_string(parts.size()) + " parts instead of 3";
    }
    const std::vector<std::string> nodeEntries = splitAt(parts[0], '_');
    board.linkData = splitAt(parts[1], '_');
    board.answerData = splitAt(parts[2], '_');
    // Every entry ends in "_", so n nodes split into 3n + 1 pieces with an empty last one.
    // "1_0_0_2_5_0_" gives 7 pieces, two nodes.
    if (nodeEntries.size() < 4 || nodeEntries.size() % 3 != 1 || !nodeEntries.back().empty()) {
        return std::string("the node list is not a list of (index, x, y) triples");
    }
    const std::size_t count = nodeEntries.size() / 3;
    if (count > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        return std::string("too many nodes");
    }
    const auto nodeCount = static_cast<std::int32_t>(count);
    board.nodes.assign(count, BoardNode());
    std::vector<bool> seen(count, false);
    // The bounds start the wrong way round, so the first node sets all four.
    board.minX = board.minY = std::numeric_limits<std::int32_t>::max();
    board.maxX = board.maxY = std::numeric_limits<std::int32_t>::min();
    for (std::size_t i = 0; i + 2 < nodeEntries.size(); i += 3) {
        const std::optional<std::int32_t> index = parseInt32(nodeEntries[i]);
        const std::optional<std::int32_t> x = parseInt32(nodeEntries[i + 1]);
        const std::optional<std::int32_t> y = parseInt32(nodeEntries[i + 2]);
        if (!index || !x || !y) {
            return "node entry \"" + nodeEntries[i] + "_" + nodeEntries[i + 1] + "_" +
                   nodeEntries[i + 2] + "\" is not three integers";
        }
        // Must precede the use of the index in seen and nodes, which are only as long as the node
        // list.
        if (*index < 1 || *index > nodeCount) {
            return "node index " + std::to_string(*index) + " is outside 1 to " +
                   std::to_string(nodeCount);
        }
        // As many entries as slots, all in range and none repeated, means that every slot is
        // filled, whatever order the nodes are written in.
        if (seen[*index - 1]) {
            return "node index " + std::to_string(*index) + " appears twice";
        }
        seen[*index - 1] = true;
        board.nodes[*index - 1] = BoardNode(*index, *x, *y);
        board.minX = std::min<std::int64_t>(board.minX, *x);
        board.maxX = std::max<std::int64_t>(board.maxX, *x);
        board.minY = std::min<std::int64_t>(board.minY, *y);
        board.maxY = std::max<std::int64_t>(board.maxY, *y);
    }
    // A row or column of nodes passes, since one side of the box still has a length. A single node
    // does not.
    if (board.minX == board.maxX && board.minY == board.maxY) {
        return std::string("every node is at one point");
    }
    const std::vector<std::string>& linkData = board.linkData;
    // n links give 2n + 1 pieces, the last one empty, and at least one link is required.
    if (linkData.size() < 3 || linkData.size() % 2 != 1 || !linkData.back().empty()) {
        return std::string("the link list is not a list of pairs");
    }
    std::set<std::pair<std::int32_t, std::int32_t>> known;
    for (std::size_t p = 0; p + 1 < linkData.size(); p += 2) {
        if (!namesNode(linkData[p], nodeCount) || !namesNode(linkData[p + 1], nodeCount)) {
            return "link " + linkData[p] + "-" + linkData[p + 1] + " names no node";
        }
        // Both texts have passed namesNode(), so these results hold a value.
        const std::int32_t a = *parseInt32(linkData[p]);
        const std::int32_t b = *parseInt32(linkData[p + 1]);
        // With the lower end first, "3_1_" after "1_3_" is found to be the same link. The pair
        // refers to a and b, which live until the end of the loop's body.
        const auto pair = std::minmax(a, b);
        if (a == b) {
            return "link " + linkData[p] + "-" + linkData[p + 1] + " joins a node to itself";
        }
        if (!known.emplace(pair.first, pair.second).second) {
            return "link " + linkData[p] + "-" + linkData[p + 1] + " appears twice";
        }
        board.links.emplace_back(pair.first, pair.second);
    }
    const std::vector<std::string>& answerData = board.answerData;
    // A stroke over n links visits n + 1 dots, and the closing "_" adds an empty piece. Three
    // links need four dots, so five pieces.
    if (answerData.size() != board.links.size() + 2 || !answerData.back().empty()) {
        return "the answer path has " + std::to_string(answerData.size() - 1) + " entries for " +
               std::to_string(board.links.size()) + " links";
    }
    for (std::size_t p = 0; p + 1 < answerData.size(); ++p) {
        if (!namesNode(answerData[p], nodeCount)) {
            return "answer path entry \"" + answerData[p] + "\" names no node";
        }
    }
    return std::nullopt;
}

}  // namespace

ParsedBoard parseLevelBoard(std::string_view text) {
    ParsedBoard parsed;
    LevelBoard board;
    if (std::optional<std::string> problem = check(text, board)) {
        parsed.problem = std::move(*problem);
    } else {
        parsed.board = std::move(board);
    }
    return parsed;
}
