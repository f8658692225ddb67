// How long the level file takes to parse (it is read once, as the game starts) and how long a
// level request takes to put the largest board on the screen (every start and every retry).
#include <benchmark/benchmark.h>

#include <optional>
#include <string>

#include "core/game_data.h"
#include "core/level_data.h"
#include "engine/runtime.h"
#include "puzzle/main_script.h"
#include "scenes/scenes.h"

namespace {

const std::string kAssets = STROKEWISE_ASSETS_DIR;

std::optional<std::string> levelFile() {
    return sw::Files::readAll(kAssets + "/levels.json");
}

void BM_ParseLevelFile(benchmark::State& state) {
    const std::optional<std::string> text = levelFile();
    if (!text) {
        state.SkipWithError("assets/levels.json is missing");
        return;
    }
    for (auto _ : state) {
        LevelData::ParsedLevels parsed = LevelData::parseLevels(*text);
        benchmark::DoNotOptimize(parsed.levels);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text->size()));
}
BENCHMARK(BM_ParseLevelFile)->Unit(benchmark::kMicrosecond);

// The level with the most nodes and links, by the length of its level text.
int largestLevel(const LevelData::Levels& levels) {
    int best = 0;
    std::size_t bestLength = 0;
    for (int i = 0; i < LevelData::levelCount(levels); ++i) {
        const LevelData::LevelText level = LevelData::buildLevelText(levels, i);
        if (level.text && level.text->size() > bestLength) {
            bestLength = level.text->size();
            best = i;
        }
    }
    return best;
}

// Each iteration clears the board and asks for the level again, as retry does: "GetLevelData"
// by name, the level text, and the whole board built under "gamePanel".
void BM_GetLevelDataAndBuildTheLargestBoard(benchmark::State& state) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    runtime.files().setAssetsPath(kAssets);
    registerScenes(runtime);
    startAtLevel(runtime, 0);
    runtime.runFrame(1.0 / 60);
    auto* loader = runtime.find("LevelData")->getComponent<LevelData::LevelData>();
    if (!loader->levels) {
        state.SkipWithError("assets/levels.json is missing or unreadable");
        return;
    }
    const int index = largestLevel(*loader->levels);
    GameData::getInstance().cLevel = index;
    MainScript& main = *runtime.find("gamePanel")->getComponent<MainScript>();
    for (auto _ : state) {
        main.clearGame();
        loader->GetLevelData(index);
        benchmark::DoNotOptimize(main.nodes->data());
    }
    state.counters["level"] = index + 1;
    state.counters["objects"] = static_cast<double>(main.nodes->size());
}
BENCHMARK(BM_GetLevelDataAndBuildTheLargestBoard)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
