// The real program under a finger, through the script runner's pointer events: the answer of a
// level drawn as one drag wins, and a tap between the two closest dots of a board starts on the
// nearer one. Dots are where the program's first dump puts them, never written in here.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/run_game.h"
#include "tests/support/levels.h"

namespace {

using nlohmann::json;

struct Dot {
    float x = 0;
    float y = 0;
};

// The board of a level as the program lays it out: node number to centre.
std::map<std::string, Dot> boardOf(int level) {
    const e2e::GameRun run =
        e2e::runGame({"--headless", "--level", std::to_string(level)}, "frames 2\ndump\nquit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, Dot> dots;
    if (run.dumps().empty()) {
        return dots;
    }
    const json dump = json::parse(run.dumps().front());
    for (const json& object : dump["objects"]) {
        const std::string name = object.value("name", "");
        if (name.rfind("node_", 0) == 0) {
            dots[name.substr(5)] = {object["pos"][0].get<float>(), object["pos"][1].get<float>()};
        }
    }
    return dots;
}

std::string point(const char* command, float x, float y) {
    return std::string(command) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// One drag through the dots, a move of at most `step` units a frame.
std::string dragThrough(const std::vector<Dot>& dots, float step) {
    std::string script = point("press", dots.front().x, dots.front().y) + "frames 1\n";
    for (std::size_t i = 1; i < dots.size(); ++i) {
        const Dot from = dots[i - 1];
        const Dot to = dots[i];
        const int moves = std::max(
            1, static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.y - from.y) / step)));
        for (int move = 1; move <= moves; ++move) {
            const float t = static_cast<float>(move) / static_cast<float>(moves);
            script += point("drag", from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t) +
                      "frames 1\n";
        }
    }
    return script + point("release", dots.back().x, dots.back().y) + "frames 1\n";
}

const json* dotOf(const json& dump, const std::string& node) {
    const std::string tail = "/node_" + node + "/dot";
    for (const json& object : dump["objects"]) {
        const std::string path = object.value("path", "");
        if (path.size() >= tail.size() && path.ends_with(tail)) {
            return &object;
        }
    }
    return nullptr;
}

TEST(Finger, TheAnswerDrawnAsOneDragWinsTheLevel) {
    for (const int level : {1, 113, 260}) {
        SCOPED_TRACE("level " + std::to_string(level));
        const std::map<std::string, Dot> board = boardOf(level);
        const std::vector<std::string> answer = testing_support::answerPath(level - 1);
        ASSERT_GE(answer.size(), 2u);
        std::vector<Dot> way;
        for (const std::string& node : answer) {
            ASSERT_EQ(board.count(node), 1u) << "node_" << node;
            way.push_back(board.at(node));
        }
        const e2e::GameRun run = e2e::runGame({"--headless", "--level", std::to_string(level)},
                                              "frames 2\n" + dragThrough(way, 8) + "dump\nquit\n");
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.dumps().size(), 1u);
        const json dump = json::parse(run.dumps().front());
        EXPECT_EQ(dump["gameData"]["isWin"], true);
        EXPECT_EQ(dump["gameData"]["isfail"], false);
        EXPECT_EQ(dump["gameData"]["nLink"], 0);
    }
}

TEST(Finger, ATapBetweenTheTwoClosestDotsStartsOnTheNearerOne) {
    const std::map<std::string, Dot> board = boardOf(113);
    ASSERT_GE(board.size(), 2u);
    std::string near, far;
    float closest = 1e9f;
    for (const auto& [a, p] : board) {
        for (const auto& [b, q] : board) {
            const float apart = std::hypot(p.x - q.x, p.y - q.y);
            if (a != b && apart < closest) {
                closest = apart;
                near = a;
                far = b;
            }
        }
    }
    const Dot p = board.at(near);
    const Dot q = board.at(far);
    // 4 units nearer `near`, and never farther than 40 from it.
    const float t = std::min(closest / 2 - 4, 40.0f) / closest;
    const e2e::GameRun run =
        e2e::runGame({"--headless", "--level", "113"},
                     "frames 2\n" + point("tapat", p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t) +
                         "wait 0.5\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const json dump = json::parse(run.dumps().at(0));
    const json* started = dotOf(dump, near);
    const json* other = dotOf(dump, far);
    ASSERT_NE(started, nullptr);
    ASSERT_NE(other, nullptr);
    // The first dot of a stroke takes the walked teal; an untouched one stays white.
    EXPECT_NEAR((*started)["color"][0].get<float>(), 0.15f, 0.02f) << "node_" << near;
    EXPECT_NEAR((*other)["color"][0].get<float>(), 1.0f, 0.02f) << "node_" << far;
}

}  // namespace
