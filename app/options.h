#pragma once

#include <optional>
#include <string>
#include <variant>

// The command line of strokewise.
struct Options {
    bool headless = false;
    std::optional<std::string> script;  // "-" reads standard input
    std::optional<int> level;           // 1 = the first level
    std::optional<std::string> dataDir;
    std::optional<std::string> assetsDir;
    std::optional<std::string> settingsFile;
    bool development = false;
    std::optional<long long> wallClock;  // local epoch seconds
    std::optional<std::string> logFile;
    std::optional<std::string> recordFile;  // the session written as a script
    // The headless picture's size in pixels (the canvas fitted into it, as in a window).
    int windowWidth = 720;
    int windowHeight = 1280;
    bool windowSizeGiven = false;
    bool help = false;
    bool version = false;
};

// The options, or a message naming what is wrong.
std::variant<Options, std::string> parseOptions(int argc, const char* const* argv);

extern const char* const kUsage;

// Where saved data and the desktop services' files live: --data-dir, else the user's data folder.
std::string dataDirOf(const Options& options);
