/*
 * Looks up one level's answer in the shipped JSON, checking the shape at each step so a missing or
 * malformed level gives an empty path.
 */
#include "tests/support/levels.h"

#include <nlohmann/json.hpp>

#include "engine/files.h"

namespace testing_support {

std::string shippedLevelsPath() {
    return std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json";
}

std::vector<std::string> answerPath(int levelIndex) {
    std::vector<std::string> path;
    const auto text = sw::Files::readAll(shippedLevelsPath());
    if (!text || levelIndex < 0) {
        return path;
    }
    // With exceptions off, malformed text parses to a discarded value, which the array check below
    // turns away.
    const nlohmann::json levels = nlohmann::json::parse(*text, nullptr, false);
    if (!levels.is_array() || levels.size() <= static_cast<std::size_t>(levelIndex)) {
        return path;
    }
    const nlohmann::json& level = levels[static_cast<std::size_t>(levelIndex)];
    if (!level.is_array() || level.size() < 3 || !level[2].is_array()) {
        return path;
    }
    // A step is written as a number or as text; either reads as the node's number.
    for (const nlohmann::json& step : level[2]) {
        // dump() would keep the quotes around text; this way 7 and "7" both come out as 7.
        path.push_back(step.is_string() ? step.get<std::string>() : step.dump());
    }
    return path;
}

}  // namespace testing_support
