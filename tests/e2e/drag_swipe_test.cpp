// The real program on level 1: the script runner's swipe from the first dot of the level's first
// link to the second walks that link, as two taps would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "tests/e2e/run_game.h"

namespace {

using nlohmann::json;

// Starts the game twice on level 1. The first run only dumps the scene, which gives the positions
// of the two dots; the second swipes between those positions and dumps the result. The dot numbers
// and the link count come from levels.json, so the expectations follow the level data. The lookup
// returns a pointer into the parsed dump, so that json must outlive it.
const json* objectAt(const json& dump, const std::string& path) {
    for (const json& object : dump["objects"]) {
        if (object["path"].get<std::string>().ends_with(path)) {
            return &object;
        }
    }
    return nullptr;
}

TEST(DragSwipe, ASwipeAcrossTheFirstLinkOfLevelOneWalksIt) {
    const auto text =
        sw::Files::readAll(std::string(STROKEWISE_SOURCE_DIR) + "/assets/levels.json");
    ASSERT_TRUE(text);
    const json level = json::parse(*text).at(0);
    const int from = level.at(1).at(0).at(0).get<int>();
    const int to = level.at(1).at(0).at(1).get<int>();
    const int links = static_cast<int>(level.at(1).size());
    // The lookup name puts the smaller dot number first: a link stored as 5, 2 is sought as
    // linkLine_2_5.
    const std::string link =
        "linkLine_" + std::to_string(std::min(from, to)) + "_" + std::to_string(std::max(from, to));

    // Where the dots are, from a first run.
    e2e::GameRun run = e2e::runGame({"--headless", "--level", "1"}, "frames 2\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const json before = json::parse(run.dumps().at(0));
    const json* start = objectAt(before, "node_" + std::to_string(from) + "/dot");
    const json* end = objectAt(before, "node_" + std::to_string(to) + "/dot");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(before["gameData"]["nLink"], links);

    // The dumped numbers go into the script as JSON text, with no formatting by the test in
    // between.
    const std::string swipe = "swipe " + (*start)["pos"][0].dump() + " " +
                              (*start)["pos"][1].dump() + " " + (*end)["pos"][0].dump() + " " +
                              (*end)["pos"][1].dump() + "\n";
    run = e2e::runGame({"--headless", "--level", "1"},
                       "frames 2\n" + swipe + "wait 0.5\ndump\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const json after = json::parse(run.dumps().at(0));
    // Exactly one link fewer: a swipe that did not register would leave the count at links.
    EXPECT_EQ(after["gameData"]["nLink"], links - 1);
    EXPECT_EQ(after["gameData"]["isfail"], false);
    const json* bar = objectAt(after, link + "/mc");
    ASSERT_NE(bar, nullptr);
    // The walked colour, not the white of an unwalked bar.
    EXPECT_LT((*bar)["color"][0].get<float>(), 0.5f) << bar->dump();
    const json* head = objectAt(after, "node_" + std::to_string(to) + "/dot");
    ASSERT_NE(head, nullptr);
    const float gold[] = {1.0f, 0.85f, 0.42f, 1};
    for (int channel = 0; channel < 4; ++channel) {
        EXPECT_NEAR((*head)["color"][channel].get<float>(), gold[channel], 1e-3f)
            << "the far dot is the head: " << head->dump();
    }
}

}  // namespace
