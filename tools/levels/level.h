#pragma once

#include <vector>

namespace strokewise::levels {

// One dot of a board: its number as the game shows it (1-based) and its board coordinates
// (y grows upwards on the screen).
struct Node {
    int index = 0;
    int x = 0;
    int y = 0;
};

// A bar between two dots, by node number; the order of the ends does not matter to play.
struct Link {
    int a = 0;
    int b = 0;
};

// One level as the game plays it: the dots, the bars and the answer the tips walk along.
struct Level {
    std::vector<Node> nodes;
    std::vector<Link> links;
    std::vector<int> path;
};

}  // namespace strokewise::levels
