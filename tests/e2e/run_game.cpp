/*
 * Drives the game binary from the tests as a child process and reads back what it leaves behind. A
 * run gets its own folder, where the script is written, the shell redirects both output streams,
 * and the saved data goes unless the caller names another place. The call blocks until the process
 * ends, and only then are the captured files read into the result. Dumps are picked out of that
 * text, while saved integers are read straight from the SQLite file.
 */
#include "tests/e2e/run_game.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace e2e {

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A single quote inside the text closes the quoting, adds an escaped quote and reopens it, so it's
// becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}
}  // namespace

std::vector<std::string> GameRun::dumps() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '{') {
            lines.push_back(line);
        }
    }
    return lines;
}

std::string freshDir(const std::string& label) {
    static std::atomic<int> counter{0};
    // The process id separates test processes running side by side, the counter separates calls
    // within one.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("strokewise-" + label + "-" + std::to_string(::getpid()) + "-" +
                      std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

GameRun runGame(const std::vector<std::string>& args, const std::string& script) {
    const std::string dir = freshDir("run");
    const std::string scriptPath = dir + "/script.txt";
    // The unnamed stream is destroyed at the end of this statement, so the script is flushed and
    // closed before the shell opens it.
    std::ofstream(scriptPath) << script;
    std::string command = quote(STROKEWISE_BINARY);
    bool hasDataDir = false;
    for (const auto& arg : args) {
        hasDataDir = hasDataDir || arg == "--data-dir";
        command += " " + quote(arg);
    }
    if (!hasDataDir) {
        command += " --data-dir " + quote(dir + "/data");
    }
    command += " --script - < " + quote(scriptPath) + " > " + quote(dir + "/out.txt") + " 2> " +
               quote(dir + "/err.txt");
    GameRun run;
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: on Linux, exit code 2 arrives as 512.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readFile(dir + "/out.txt");
    run.err = readFile(dir + "/err.txt");
    return run;
}

std::optional<long long> storedInt(const std::string& dataDir, const std::string& key) {
    sqlite3* db = nullptr;
    const std::string path = dataDir + "/prefs.sqlite3";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, so it is closed here too.
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<long long> value;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ? AND type = 'int'", -1,
                           &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
        }
    }
    // The statement goes first, since sqlite3_close refuses while one is outstanding; finalizing
    // null after a failed prepare does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// The result points into the dump, so the dump must outlive it unchanged.
const nlohmann::json* objectNamed(const nlohmann::json& dump, const std::string& name) {
    for (const nlohmann::json& object : dump["objects"]) {
        if (object["name"] == name) {
            return &object;
        }
    }
    return nullptr;
}

}  // namespace e2e
