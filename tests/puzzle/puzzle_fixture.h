#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "puzzle/main_script.h"
#include "puzzle/pylo_link.h"
#include "puzzle/pylo_node.h"
#include "puzzle/win_panel.h"
#include "scenes/scenes.h"
#include "tests/support/play.h"

namespace puzzle_testing {

// Three nodes, three links, the answer 1-2-3-1.
inline const std::string kTriangle = R"([[[1,0,0],[2,2,0],[3,1,2]],[[1,2],[2,3],[3,1]],[1,2,3,1]])";

// A path of `links` links snaking over a grid five nodes wide, so the dots stay well apart:
// nodes 1 .. links + 1, answer path 1, 2, ..., links + 1.
inline std::string chain(int links) {
    std::string nodes, pairs, path;
    for (int i = 1; i <= links + 1; ++i) {
        const int row = (i - 1) / 5;
        const int column = row % 2 == 0 ? (i - 1) % 5 : 4 - (i - 1) % 5;
        nodes += (i > 1 ? "," : "") + std::string("[") + std::to_string(i) + "," +
                 std::to_string(column) + "," + std::to_string(row) + "]";
        path += (i > 1 ? "," : "") + std::to_string(i);
        if (i <= links) {
            pairs += (i > 1 ? "," : "") + std::string("[") + std::to_string(i) + "," +
                     std::to_string(i + 1) + "]";
        }
    }
    return "[[" + nodes + "],[" + pairs + "],[" + path + "]]";
}

// A level file of 260 levels: the triangle everywhere except where told.
inline std::string levelFile(const std::map<int, std::string>& levels) {
    std::string text = "[";
    for (int i = 0; i < GameData::totalLevel; ++i) {
        const auto found = levels.find(i);
        text += (i > 0 ? ",\n" : "") + (found != levels.end() ? found->second : kTriangle);
    }
    return text + "]";
}

inline sw::Color nodeWhite() {
    return {1, 1, 1, 1};
}
inline sw::Color onPath() {
    return {0.15f, 0.82f, 0.67f, 1};
}
inline sw::Color head() {
    return {1.0f, 0.85f, 0.42f, 1};
}
inline sw::Color walked() {
    return {0.33f, 0.86f, 0.74f, 1};
}
inline sw::Color red() {
    return {1, 0, 0, 1};
}

inline ::testing::AssertionResult sameColour(sw::Color actual, sw::Color expected) {
    const float tolerance = 1e-3f;
    if (std::abs(actual.r - expected.r) < tolerance &&
        std::abs(actual.g - expected.g) < tolerance &&
        std::abs(actual.b - expected.b) < tolerance &&
        std::abs(actual.a - expected.a) < tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "colour (" << actual.r << ", " << actual.g << ", " << actual.b << ", " << actual.a
           << ") instead of (" << expected.r << ", " << expected.g << ", " << expected.b << ", "
           << expected.a << ")";
}

// The puzzle screen on a level file of our own, started as `strokewise --level` does.
class PuzzleFixture : public testing_support::PlayFixture {
  public:
    PuzzleFixture() {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("strokewise_puzzle_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(dir_);
        runtime().files().setAssetsPath(dir_.string());
    }
    ~PuzzleFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void writeLevels(const std::string& text) {
        ASSERT_TRUE(sw::Files::writeAll((dir_ / "levels.json").string(), text));
    }
    // Writes the levels and opens the puzzle screen on the level index, for one frame.
    void play(int index, const std::map<int, std::string>& levels = {}) {
        writeLevels(levelFile(levels));
        open(index);
    }
    void open(int index) {
        startAtLevel(runtime(), index);
        frames(1);
    }

    MainScript& main() {
        sw::GameObject* panel = find("gamePanel");
        EXPECT_NE(panel, nullptr);
        return *panel->getComponent<MainScript>();
    }
    GameData& data() { return GameData::getInstance(); }
    sw::GameObject* node(int index) { return find("node_" + std::to_string(index)); }
    sw::Image& dotImage(int index) { return *node(index)->child("dot")->getComponent<sw::Image>(); }
    sw::Image& barImage(const std::string& link) {
        return *find(link)->child("mc")->getComponent<sw::Image>();
    }
    // Taps the dots in order, one frame each.
    void tapPath(std::initializer_list<int> path) {
        for (int index : path) {
            EXPECT_TRUE(tap("node_" + std::to_string(index))) << "no node_" << index;
        }
    }
    // Lets the colour tweens (0.3 s) finish.
    void settle() { seconds(0.4); }
    // Runs frames until the clock shows the value.
    void runClockTo(int value) {
        for (int i = 0; i < 60 * 130 && main().timeCount > value; ++i) {
            frames(1);
        }
        ASSERT_EQ(main().timeCount, value);
    }
    WinPanel& winPanel() { return *find("PanelWin")->getComponent<WinPanel>(); }
    bool pictureShown(int stars) {
        sw::GameObject* picture = find("star" + std::to_string(stars));
        return picture != nullptr && picture->getComponent<sw::Image>()->enabled();
    }
    bool logged(const std::string& line) { return runtime().log().contains(line); }

  private:
    std::filesystem::path dir_;
};

}  // namespace puzzle_testing
