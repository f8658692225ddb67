// The window placement reader: any bytes as DATA_DIR/window.json, read as the window reads it at
// start. What it accepts must come back unchanged through the writer's format.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"
#include "platform/window_placement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("strokewise-fuzz-window-" + std::to_string(::getpid()));
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    if (const auto placement = sw::platform::parseWindowPlacement(text, error)) {
        std::string again;
        const auto reread = sw::platform::parseWindowPlacement(
            sw::platform::formatWindowPlacement(*placement), again);
        if (!reread || !(*reread == *placement)) {
            std::abort();
        }
    }
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "window.json", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    sw::Log log;
    log.setEchoToStderr(false);
    (void)sw::platform::loadWindowPlacement(dir.string(), log);
    return 0;
}
