/*
 * Turns the words of the command line into an Options value or one message saying what is wrong,
 * and derives the saved-data folder from the result. The words are read once from left to right:
 * an option that takes a value consumes the next word, and its form and range are checked on the
 * spot. Rules between options wait until the loop is done, so the order of the words does not
 * matter. Parsing stops at the first error.
 */
#include "app/options.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/log.h"
#include "engine/script.h"
#include "engine/time.h"

const char* const kUsage =
    "usage: strokewise [options]\n"
    "  --headless            no window, no sound device, virtual clocks; runs as fast as it can\n"
    "  --script FILE         run the commands in FILE ('-' reads standard input), then quit\n"
    "  --level N             start on the puzzle screen with level N (1 = the first level)\n"
    "  --data-dir DIR        saved data (default $XDG_DATA_HOME/strokewise, else "
    "~/.local/share/strokewise)\n"
    "  --assets DIR          the assets folder (default: the one installed beside the program)\n"
    "  --settings FILE       a JSON file whose members replace those of assets/settings.json\n"
    "  --development         run as a development build\n"
    "  --wall-clock TIME     local date-time the wall clock starts at, as 2026-05-03T15:00:00\n"
    "                        (with --headless)\n"
    "  --window-size WxH     the size of the headless picture, as 390x844 (default 720x1280;\n"
    "                        with --headless)\n"
    "  --log FILE            write log lines to FILE as well\n"
    "  --record FILE         write the session to FILE as a script that --script replays\n"
    "  --help, --version\n";

std::variant<Options, std::string> parseOptions(int argc, const char* const* argv) {
    Options options;
    // Skips the program's name, so argc must be at least 1; the browser's main puts "strokewise"
    // first for this reason.
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word by moving the loop's own index, so the loop does not see it as an
        // option. The word is taken whatever it looks like: after `--script --headless` the script
        // is "--headless". Null when the words have run out.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                return std::nullopt;
            }
            return args[++i];
        };
        auto needs = [&](const char* what) { return arg + " needs " + what; };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--development") {
            options.development = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--script") {
            options.script = value();
            if (!options.script)
                return needs("a file ('-' for standard input)");
        } else if (arg == "--level") {
            auto text = value();
            if (!text)
                return needs("a level number");
            // The upper limit also keeps the narrowing to int below from losing anything.
            const auto number = sw::parseDecimalInteger(*text, 1, 100000);
            if (!number) {
                return "--level needs a level number from 1 to 100000 in decimal digits, not \"" +
                       sw::clipForLog(*text) + "\"";
            }
            options.level = static_cast<int>(*number);
        } else if (arg == "--data-dir") {
            options.dataDir = value();
            // An empty word, as from an unset shell variable in quotes, is refused too: dataDirOf
            // would answer it as the folder.
            if (!options.dataDir || options.dataDir->empty())
                return needs("a folder");
        } else if (arg == "--assets") {
            options.assetsDir = value();
            if (!options.assetsDir)
                return needs("a folder");
        } else if (arg == "--settings") {
            options.settingsFile = value();
            if (!options.settingsFile)
                return needs("a file");
        } else if (arg == "--log") {
            options.logFile = value();
            if (!options.logFile)
                return needs("a file");
        } else if (arg == "--record") {
            options.recordFile = value();
            if (!options.recordFile || options.recordFile->empty())
                return needs("a file");
        } else if (arg == "--window-size") {
            auto text = value();
            // For "390x844" the 'x' is at 3, so the width is read from "390" and the height from
            // "844". A missing value and a word without 'x' both give npos, which leaves both
            // numbers null without touching `text`, and one message covers these cases and a size
            // out of range.
            const std::size_t x = text ? text->find('x') : std::string::npos;
            const std::optional<long long> w =
                x != std::string::npos ? sw::parseDecimalInteger(text->substr(0, x), 90, 4096)
                                       : std::nullopt;
            const std::optional<long long> h =
                x != std::string::npos ? sw::parseDecimalInteger(text->substr(x + 1), 160, 4096)
                                       : std::nullopt;
            if (!w || !h) {
                return "--window-size needs a size such as 390x844 (90x160 to 4096x4096)";
            }
            options.windowWidth = static_cast<int>(*w);
            options.windowHeight = static_cast<int>(*h);
            // The size has defaults, so `--window-size 720x1280` could not be told from no option
            // at all without this flag.
            options.windowSizeGiven = true;
        } else if (arg == "--wall-clock") {
            auto text = value();
            if (!text)
                return needs("a local date-time such as 2026-05-03T15:00:00");
            options.wallClock = sw::parseLocalTime(*text);
            if (!options.wallClock) {
                return "--wall-clock needs a local date-time such as 2026-05-03T15:00:00, not \"" +
                       *text + "\"";
            }
        } else {
            return "unknown option \"" + sw::clipForLog(arg) + "\"";
        }
    }
    // Tested after the loop, so `--wall-clock TIME --headless` is as good as the other order.
    if (options.wallClock && !options.headless) {
        return "--wall-clock goes with --headless";
    }
    if (options.windowSizeGiven && !options.headless) {
        return "--window-size goes with --headless (a window takes the size it is given)";
    }
    if (options.headless && !options.script) {
        return "--headless needs --script: with no window there is nothing else to drive the game";
    }
    return options;
}

// The first of these that is set wins, and an empty variable counts as unset. With only
// HOME=/home/player the answer is /home/player/.local/share/strokewise; with neither variable it
// is a folder in the working directory. Nothing is created here.
std::string dataDirOf(const Options& options) {
    if (options.dataDir) {
        return *options.dataDir;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return (std::filesystem::path(xdg) / "strokewise").string();
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return (std::filesystem::path(home) / ".local" / "share" / "strokewise").string();
    }
    return "strokewise-data";
}
