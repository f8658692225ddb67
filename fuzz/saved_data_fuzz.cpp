// The saved-data reader: any bytes as prefs.sqlite3, opened as the game opens it, its progress
// read as the game reads it, and one write of progress and settings as the game writes them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "platform/sqlite_prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("strokewise-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        std::ofstream out(dir / "prefs.sqlite3", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    runtime.setPrefs(sw::platform::openPrefsStore(dir.string(), runtime.log(), 0));
    runtime.prefs().setRisingKeys(&GameData::progressCeiling);
    GameData& game = GameData::getInstance();
    game.loadProgress();
    game.resetData();
    (void)game.totalScore();
    runtime.prefs().setInt("levelPassed", game.levelPassed);
    runtime.prefs().setInt("levelStar_3", 1);
    runtime.prefs().setInt("levelScore_3", 100);
    game.saveData();
    runtime.prefs().save();
    return 0;
}
