// The level loader: any bytes as the level file, then every level's text built from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/level_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const LevelData::ParsedLevels parsed = LevelData::parseLevels(text);
    if (parsed.levels) {
        const std::int32_t count = LevelData::levelCount(*parsed.levels);
        for (std::int32_t i = -1; i <= count && i < 300; ++i) {
            (void)LevelData::buildLevelText(*parsed.levels, i);
        }
    }
    return 0;
}
