#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

struct GameRun {
    int status = -1;
    std::string out;  // standard output: one JSON line per dump
    std::string err;  // standard error: the log
    std::vector<std::string> dumps() const;
};

// Runs the real program with the arguments and the script text on standard input
// ("--script -" is added), in a fresh data folder unless the arguments name one.
GameRun runGame(const std::vector<std::string>& args, const std::string& script);

// A new empty folder under the system's temporary folder.
std::string freshDir(const std::string& label);

// One integer from DATA_DIR/prefs.sqlite3, none if absent.
std::optional<long long> storedInt(const std::string& dataDir, const std::string& key);

// The first object of a dump (parsed) with this name, or none.
const nlohmann::json* objectNamed(const nlohmann::json& dump, const std::string& name);

}  // namespace e2e
