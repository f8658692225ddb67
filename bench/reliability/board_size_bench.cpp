// How long the puzzle screen takes to build a board of N bars (100 dots, every pair in turn), up
// to the loader's limit of 2000: the time should grow in proportion to N (the complexity line of
// the output), not with its square as it did when each bar was moved to the front on its own.
#include <benchmark/benchmark.h>

#include <string>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "puzzle/main_script.h"
#include "scenes/scenes.h"

namespace {

std::string boardText(int links) {
    constexpr int kDots = 100;
    std::string text;
    for (int i = 1; i <= kDots; ++i) {
        text += std::to_string(i) + "_" + std::to_string((i % 10) * 40) + "_" +
                std::to_string((i / 10) * 40) + "_";
    }
    text += "%";
    int made = 0;
    for (int a = 1; a <= kDots && made < links; ++a) {
        for (int b = a + 1; b <= kDots && made < links; ++b, ++made) {
            text += std::to_string(a) + "_" + std::to_string(b) + "_";
        }
    }
    text += "%";
    for (int i = 0; i <= links; ++i) {
        text += std::to_string(i % kDots + 1) + "_";
    }
    return text;
}

void BM_BuildABoardOfNBars(benchmark::State& state) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    runtime.files().setAssetsPath(STROKEWISE_ASSETS_DIR);
    registerScenes(runtime);
    startAtLevel(runtime, 0);
    runtime.runFrame(1.0 / 60);
    MainScript& main = *runtime.find("gamePanel")->getComponent<MainScript>();
    const std::string text = boardText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        main.clearGame();
        main.levelDataCallBack(text);
        benchmark::DoNotOptimize(main.nodes->data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["objects"] = static_cast<double>(main.nodes->size());
}
BENCHMARK(BM_BuildABoardOfNBars)
    ->RangeMultiplier(2)
    ->Range(250, 2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
