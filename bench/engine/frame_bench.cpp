// One frame of a busy scene: 500 objects, 100 of them tweening, every one with a component that
// updates. The frame loop must leave the rest of a 16 ms frame to drawing.
#include <benchmark/benchmark.h>

#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

class Spinner : public sw::ComponentOf<Spinner> {
  public:
    void update() override { gameObject().setLocalRotation(gameObject().localRotation() + 1); }
    void OnUpdateTween(sw::Color colour) {
        if (auto* image = gameObject().getComponent<sw::Image>())
            image->color = colour;
    }
};

void BM_FrameOf500ObjectsWith100Tweens(benchmark::State& state) {
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    sw::GameObject& canvas = runtime.createObject("Canvas");
    std::vector<sw::GameObject*> objects;
    for (int i = 0; i < 500; ++i) {
        sw::GameObject& parent =
            i % 10 == 0 ? canvas : *objects[static_cast<std::size_t>(i / 10 * 10)];
        sw::GameObject& object = runtime.createObject("node_" + std::to_string(i), &parent);
        object.addComponent<sw::Image>();
        object.addComponent<Spinner>();
        objects.push_back(&object);
    }
    runtime.runFrame(1.0 / 60);
    // Tweens of hours, so the same hundred run for the whole measurement.
    auto startTweens = [&] {
        for (int i = 0; i < 100; ++i) {
            sw::TweenOptions options;
            options.time = 36000;
            if (i % 2 == 0) {
                runtime.tweener().moveToX(*objects[static_cast<std::size_t>(i * 5)], 700, options);
            } else {
                sw::GameObject& object = *objects[static_cast<std::size_t>(i * 5)];
                runtime.tweener().valueTo(
                    object, sw::Color{1, 1, 1, 1}, sw::Color{0, 1, 0, 1}, options,
                    sw::weakCall(*object.getComponent<Spinner>(), &Spinner::OnUpdateTween));
            }
        }
    };
    startTweens();
    for (auto _ : state) {
        runtime.runFrame(1.0 / 60);
    }
    state.counters["tweens"] = runtime.tweener().runningCount();
}
BENCHMARK(BM_FrameOf500ObjectsWith100Tweens)->Unit(benchmark::kMicrosecond);

// What a window pays each still frame to learn that nothing changed: the signature of a scene of
// 300 objects (a full puzzle screen has about 150), each a shape, every third with a label.
void BM_SignatureOf300Objects(benchmark::State& state) {
    sw::Runtime runtime;
    sw::GameObject& canvas = runtime.createObject("Canvas");
    for (int i = 0; i < 300; ++i) {
        sw::GameObject& object = runtime.createObject("node_" + std::to_string(i), &canvas);
        object.setLocalPosition({static_cast<float>(i), static_cast<float>(i * 2), 0});
        object.addComponent<sw::Image>().shape = sw::Shape::Circle;
        if (i % 3 == 0) {
            object.addComponent<sw::Text>().text = "LEVEL " + std::to_string(i);
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(sw::sceneSignature(runtime));
    }
}
BENCHMARK(BM_SignatureOf300Objects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
