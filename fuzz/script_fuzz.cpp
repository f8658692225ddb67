// The script runner's line parser: each line of the input is one command for a bare runtime.
// Frames are counted, not run past a few, so a long `wait` costs nothing.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/runtime.h"
#include "engine/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    long frames = 0;
    sw::ScriptRunner::Hooks hooks;
    hooks.runFrame = [&] {
        if (++frames <= 4) {
            runtime.runFrame(1.0 / 60);
        }
    };
    hooks.onKey = [](const std::string&) {};
    sw::ScriptRunner runner(runtime, hooks);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::ostringstream out;
    while (std::getline(in, line)) {
        bool quit = false;
        int status = 2;
        (void)runner.execute(line, out, quit, status);
        if (quit) {
            break;
        }
    }
    return 0;
}
