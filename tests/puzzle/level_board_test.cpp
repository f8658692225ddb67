// Reading a level text ("<nodes>%<links>%<answer path>") into a board, and every reason a text
// makes none.
#include <gtest/gtest.h>

#include "puzzle/level_board.h"

namespace {

// The nodes are listed as 2, 1, 3 and two links have their higher end first, so both the sorting
// into slots and the turning of links are put to work.
TEST(LevelBoard, TheTriangleGivesItsNodesLinksAndBox) {
    const ParsedBoard parsed = parseLevelBoard("2_4_0_1_0_0_3_2_6_%2_1_3_2_1_3_%1_2_3_1_");
    // The test must stop here when there is no board, because the optional is dereferenced below.
    ASSERT_TRUE(parsed.board) << parsed.problem;
    EXPECT_TRUE(parsed.problem.empty());
    const LevelBoard& board = *parsed.board;

    ASSERT_EQ(board.nodes.size(), 3u);
    const std::vector<std::tuple<int, int, int>> expectedNodes = {{1, 0, 0}, {2, 4, 0}, {3, 2, 6}};
    for (std::size_t i = 0; i < expectedNodes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto [index, x, y] = expectedNodes[i];
        EXPECT_EQ(board.nodes[i].index, index) << "slot i holds node i + 1, whatever the order";
        EXPECT_EQ(board.nodes[i].x, x);
        EXPECT_EQ(board.nodes[i].y, y);
    }
    // The text gives 2-1, 3-2 and 1-3; each pair is turned to put its lower end first, but the
    // pairs themselves are not sorted.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expectedLinks = {
        {1, 2}, {2, 3}, {1, 3}};
    EXPECT_EQ(board.links, expectedLinks) << "in the text's order, lower end first";
    // The raw entries keep the text's own order within a pair. The closing underscore leaves an
    // empty last string, so three links make seven entries, and code that counts links must allow
    // for it.
    EXPECT_EQ(board.linkData, (std::vector<std::string>{"2", "1", "3", "2", "1", "3", ""}));
    EXPECT_EQ(board.answerData, (std::vector<std::string>{"1", "2", "3", "1", ""}));
    EXPECT_EQ(board.minX, 0);
    EXPECT_EQ(board.maxX, 4);
    EXPECT_EQ(board.minY, 0);
    EXPECT_EQ(board.maxY, 6);
}

// Both ends of the 32-bit range are valid coordinates. The box is then 4294967295 wide, more than
// a 32-bit integer holds, so arithmetic on its limits needs a wider type.
TEST(LevelBoard, NegativeAndExtremeCoordinatesKeepTheirBox) {
    const ParsedBoard parsed = parseLevelBoard("1_-2147483648_5_2_2147483647_-7_%1_2_%2_1_");
    ASSERT_TRUE(parsed.board) << parsed.problem;
    EXPECT_EQ(parsed.board->minX, -2147483648LL);
    EXPECT_EQ(parsed.board->maxX, 2147483647LL);
    EXPECT_EQ(parsed.board->minY, -7);
    EXPECT_EQ(parsed.board->maxY, 5);
}

TEST(LevelBoard, ABadTextGivesNoBoardAndItsReason) {
    struct Case {
        const char* what;
        const char* text;
        const char* problem;
    };
    // Each list must end in an underscore, and the piece after the last one is not counted: the
    // path "1_2" has one entry, where one link needs two. Indices must run from 1 to the number of
    // nodes, so 4 fails with two nodes. Link ends are matched as text, which is why "01" names no
    // node, and messages quote a link as written, 2-1 rather than 1-2.
    const std::vector<Case> cases = {
        {"empty", "", "1 parts instead of 3"},
        {"four parts", "1_0_0_2_2_0_%1_2_%1_2_%9_", "4 parts instead of 3"},
        {"no nodes", "%1_2_%1_2_", "the node list is not a list of (index, x, y) triples"},
        {"an unfinished node list", "1_0_0_2_2_0%1_2_%1_2_",
         "the node list is not a list of (index, x, y) triples"},
        {"a node short of a value", "1_0_0_2_2_%1_2_%1_2_",
         "the node list is not a list of (index, x, y) triples"},
        {"a decimal point", "1_0_0_2_2.5_0_%1_2_%1_2_",
         "node entry \"2_2.5_0\" is not three integers"},
        {"beyond 32 bits", "1_0_0_2_2147483648_0_%1_2_%1_2_",
         "node entry \"2_2147483648_0\" is not three integers"},
        {"an index out of range", "1_0_0_4_2_0_%1_2_%1_2_", "node index 4 is outside 1 to 2"},
        {"index zero", "0_0_0_2_2_0_%1_2_%1_2_", "node index 0 is outside 1 to 2"},
        {"a node listed twice", "1_0_0_1_2_0_%1_2_%1_2_", "node index 1 appears twice"},
        {"every node at one point", "1_3_3_2_3_3_%1_2_%1_2_", "every node is at one point"},
        {"no links", "1_0_0_2_2_0_%%1_", "the link list is not a list of pairs"},
        {"a half link", "1_0_0_2_2_0_%1_2_1_%1_2_", "the link list is not a list of pairs"},
        {"a link to no node", "1_0_0_2_2_0_%1_2_2_3_%1_2_3_", "link 2-3 names no node"},
        {"a padded index", "1_0_0_2_2_0_%01_2_%1_2_", "link 01-2 names no node"},
        {"a link to itself", "1_0_0_2_2_0_%1_2_2_2_%1_2_2_", "link 2-2 joins a node to itself"},
        {"a link listed twice, either way round", "1_0_0_2_2_0_%1_2_2_1_%1_2_1_",
         "link 2-1 appears twice"},
        {"a short answer path", "1_0_0_2_2_0_3_1_2_%1_2_2_3_%1_2_",
         "the answer path has 2 entries for 2 links"},
        {"an unfinished answer path", "1_0_0_2_2_0_%1_2_%1_2",
         "the answer path has 1 entries for 1 links"},
        {"a path entry naming no node", "1_0_0_2_2_0_%1_2_%1_5_",
         "answer path entry \"5\" names no node"},
    };
    for (const Case& c : cases) {
        // The trace adds the case's name to a failure, since several cases share the same message.
        SCOPED_TRACE(c.what);
        const ParsedBoard parsed = parseLevelBoard(c.text);
        EXPECT_FALSE(parsed.board);
        // The whole message is compared, so a change of wording in the parser has to be made in
        // this table too.
        EXPECT_EQ(parsed.problem, c.problem);
    }
}

}  // namespace
