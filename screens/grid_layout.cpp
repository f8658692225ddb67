/*
 * Collects the active children in order, measures the whole frame, then sets each child's local x
 * and y and keeps its z.
 */
#include "screens/grid_layout.h"

#include <vector>

void GridLayout::arrange() {
    std::vector<sw::GameObject*> placed;
    for (const auto& child : gameObject().children()) {
        if (child->activeSelf()) {
            placed.push_back(child.get());
        }
    }
    if (placed.empty()) {
        return;
    }
    const int count = static_cast<int>(placed.size());
    const int across = columns > 0 ? columns : count;
    // Rounds up so that a part-filled row counts: 7 children over 3 columns give (7 + 3 - 1) / 3 =
    // 3 rows.
    const int down = rows > 0 ? rows : (count + across - 1) / across;
    const float width =
        static_cast<float>(across) * cell.x + static_cast<float>(across - 1) * spacing.x;
    const float height =
        static_cast<float>(down) * cell.y + static_cast<float>(down - 1) * spacing.y;
    for (int index = 0; index < count; ++index) {
        const int column = index % across;
        const int row = index / across;
        sw::GameObject& child = *placed[static_cast<std::size_t>(index)];
        // Two cells 100 wide without spacing make a width of 200 and centres at -50 and 50.
        const float x = -width / 2 + cell.x / 2 + static_cast<float>(column) * (cell.x + spacing.x);
        const float y = height / 2 - cell.y / 2 - static_cast<float>(row) * (cell.y + spacing.y);
        child.setLocalPosition({x, y, child.localPosition().z});
    }
}
