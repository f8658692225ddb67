#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The shipped level file, assets/levels.json.
std::string shippedLevelsPath();

// The answer path of a level of the shipped level file (index from 0), as node numbers in
// walking order; empty when the file or the level cannot be read.
std::vector<std::string> answerPath(int levelIndex);

}  // namespace testing_support
