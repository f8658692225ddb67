// One frame of the largest board through the offscreen software renderer, at 720 x 1280: a
// gradient, 45 turned bars, 30 outlined dots and three labels, drawn as the scene draws them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render.h"
#include "platform/window.h"

namespace {

// Bars and dots sit in separate lists so that drawFrame can submit the bars first; each bar runs
// from centre to centre, and the dots then cover its ends.
struct Board {
    std::vector<sw::ImageDraw> bars;
    std::vector<sw::ImageDraw> dots;
};

// Thirty dots on a jittered 5 x 6 grid, joined to their right, upper and diagonal neighbours
// until there are 45 bars.
Board largestBoard() {
    Board board;
    std::vector<sw::Vec2> nodes;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 5; ++column) {
            // The remainder 0 to 8 becomes an offset from -24 to 24 in steps of 6, the same on
            // every run. Node 0 gets -24 and lands at (86, 324); node 1 gets 13 % 9 = 4, so 0, and
            // lands at (235, 300).
            const float jitter = static_cast<float>((row * 7 + column * 13) % 9) * 6.0f - 24.0f;
            nodes.push_back({110 + static_cast<float>(column) * 125 + jitter,
                             300 + static_cast<float>(row) * 140 - jitter});
        }
    }
    auto link = [&](int a, int b) {
        const sw::Vec2 p = nodes[static_cast<std::size_t>(a)];
        const sw::Vec2 q = nodes[static_cast<std::size_t>(b)];
        sw::ImageDraw bar;
        bar.shape = sw::Shape::Bar;
        // A bar is a rectangle about its midpoint, as long as the distance between the nodes and
        // turned by the angle in degrees. From (86, 324) to (235, 300) that is centre (160.5,
        // 312), length about 150.9 and rotation about -9.15.
        bar.centre = {(p.x + q.x) * 0.5f, (p.y + q.y) * 0.5f};
        bar.size = {std::hypot(q.x - p.x, q.y - p.y), 12};
        bar.rotation = std::atan2(q.y - p.y, q.x - p.x) * 180.0f / 3.14159265f;
        // The size before the push is the new bar's index, so bars 0, 3, 6 and so on are opaque
        // green, 15 of the 45, and the rest are translucent.
        bar.color = board.bars.size() % 3 == 0 ? sw::Color{0.36f, 0.85f, 0.55f, 1}
                                               : sw::Color{0.75f, 0.78f, 0.9f, 0.8f};
        board.bars.push_back(bar);
    };
    for (int row = 0; row < 6 && board.bars.size() < 45; ++row) {
        for (int column = 0; column < 5 && board.bars.size() < 45; ++column) {
            const int at = row * 5 + column;
            // This link needs no count test of its own, as the loop condition has just made it.
            // Rows 0 to 3 give 11 bars apiece, 44 in all, and the first link of row 4 is the 45th.
            if (column < 4) {
                link(at, at + 1);
            }
            if (row < 5 && board.bars.size() < 45) {
                link(at, at + 5);
            }
            if (row < 5 && column < 4 && (row + column) % 2 == 0 && board.bars.size() < 45) {
                link(at, at + 6);
            }
        }
    }
    for (const sw::Vec2 node : nodes) {
        sw::ImageDraw dot;
        dot.shape = sw::Shape::Circle;
        dot.centre = node;
        dot.size = {60, 60};
        dot.color = {1, 1, 1, 1};
        dot.outlineWidth = 5;
        dot.outlineColor = {0.55f, 0.65f, 1, 0.7f};
        board.dots.push_back(dot);
    }
    return board;
}

void drawFrame(sw::Renderer& renderer, const Board& board, const std::vector<std::string>& words) {
    renderer.beginFrameWithMargins({{0.09f, 0.11f, 0.2f, 1}, {0.09f, 0.11f, 0.2f, 1}});
    sw::ImageDraw background;
    background.shape = sw::Shape::VerticalGradient;
    background.centre = {360, 640};
    background.size = {720, 1280};
    background.color = {0.1f, 0.13f, 0.28f, 1};
    background.color2 = {0.33f, 0.25f, 0.55f, 1};
    renderer.drawImage(background);
    for (const auto& bar : board.bars) {
        renderer.drawImage(bar);
    }
    for (const auto& dot : board.dots) {
        renderer.drawImage(dot);
    }
    // One entry per label: `words` may hold at most three strings, or the index below runs past
    // both arrays.
    const float heights[3] = {1180, 1110, 120};
    const float sizes[3] = {56, 30, 40};
    for (std::size_t i = 0; i < words.size(); ++i) {
        sw::TextDraw text;
        text.centre = {360, heights[i]};
        text.size = {640, 80};
        // The draw holds a pointer to the caller's string, so `words` must outlive the call.
        text.text = &words[i];
        text.fontSize = sizes[i];
        text.weight = i == 0 ? sw::Text::Weight::Bold : sw::Text::Weight::Regular;
        text.color = {1, 1, 1, 1};
        renderer.drawText(text);
    }
    renderer.endFrame();
}

void BM_LargestBoardFrame(benchmark::State& state) {
    std::string error;
    auto renderer = sw::platform::createOffscreenRenderer(STROKEWISE_SOURCE_DIR "/assets", error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The renderer, board and labels are made before the loop, so the timing covers drawFrame
    // alone.
    const Board board = largestBoard();
    const std::vector<std::string> words = {"LEVEL 260", "Draw every bar in one stroke", "01:54"};
    for (auto _ : state) {
        drawFrame(*renderer, board, words);
    }
    state.SetLabel(std::to_string(board.dots.size()) + " dots, " +
                   std::to_string(board.bars.size()) + " bars");
}
BENCHMARK(BM_LargestBoardFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
