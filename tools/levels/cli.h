#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace strokewise::levels {

// The level tool's command line: validate, solve and generate. Returns the exit status: 0 when
// all went well, 1 when the work failed (faults found, a file unreadable), 2 for bad usage.
int runLevelTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace strokewise::levels
