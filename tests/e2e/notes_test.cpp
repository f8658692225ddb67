// The game-services note in the real program, where a player first meets it: on the puzzle screen
// started with --level, and on the main menu. It covers no control, not the level title and not
// the clock, whatever the board; and it comes once a day.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/e2e/run_game.h"

namespace {

using nlohmann::json;

struct Box {
    float left, bottom, right, top;
};

Box boxOf(const json& object) {
    const float x = object["pos"][0].get<float>(), y = object["pos"][1].get<float>();
    const float w = object["size"][0].get<float>(), h = object["size"][1].get<float>();
    return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
}

bool overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}

// What the note must leave in sight: every control, the title and the clock.
bool keptClear(const json& object) {
    const std::string name = object["name"].get<std::string>();
    const std::string path = object["path"].get<std::string>();
    if (path.rfind("GameServicesNote", 0) == 0) {
        return false;
    }
    return object.contains("interactable") || object.contains("isOn") || name == "lb_level" ||
           name == "clock" || name == "txtTitle";
}

void expectNoteClear(const json& dump, const std::string& where) {
    SCOPED_TRACE(where);
    const json* note = nullptr;
    for (const json& object : dump["objects"]) {
        if (object["path"].get<std::string>() == "GameServicesNote/note") {
            note = &object;
        }
    }
    ASSERT_NE(note, nullptr) << "the note is shown";
    const Box noteBox = boxOf(*note);
    EXPECT_GE(noteBox.bottom, 0);
    EXPECT_LE(noteBox.top, 1280);
    int checked = 0;
    for (const json& object : dump["objects"]) {
        if (!keptClear(object) || !object.contains("size")) {
            continue;
        }
        ++checked;
        EXPECT_FALSE(overlap(noteBox, boxOf(object)))
            << "the note covers " << object["path"].get<std::string>();
    }
    EXPECT_GT(checked, 3) << "the screen's controls were looked at";
}

TEST(Notes, TheGameServicesNoteCoversNoControlTitleOrClockOnAnyPuzzle) {
    // A small board, a wide one, a tall one, one of the largest, and the last.
    for (const char* level : {"1", "12", "60", "150", "260"}) {
        const e2e::GameRun run =
            e2e::runGame({"--headless", "--level", level}, "frames 4\ndump\nquit\n");
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_EQ(run.dumps().size(), 1u);
        expectNoteClear(json::parse(run.dumps()[0]), std::string("level ") + level);
    }
}

TEST(Notes, TheNoteShowsOnTheMainMenuOnceADay) {
    const std::string dir = e2e::freshDir("notes_day");
    const std::string script = "wait 4.5\ndump\nquit\n";
    const std::vector<std::string> args = {"--headless", "--data-dir", dir, "--wall-clock",
                                           "2026-05-03T09:00:00"};
    const e2e::GameRun first = e2e::runGame(args, script);
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(first.dumps().size(), 1u);
    const json shown = json::parse(first.dumps()[0]);
    ASSERT_EQ(shown["scene"], "MainMenu");
    expectNoteClear(shown, "the main menu");

    auto noteIn = [](const e2e::GameRun& run) {
        return e2e::objectNamed(json::parse(run.dumps().at(0)), "GameServicesNote") != nullptr;
    };
    const e2e::GameRun again = e2e::runGame(args, script);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(noteIn(again)) << "a second start the same day";
    EXPECT_NE(again.err.find("Game services: signed in as"), std::string::npos)
        << "the sign-in itself still happens";
    const e2e::GameRun tomorrow = e2e::runGame(
        {"--headless", "--data-dir", dir, "--wall-clock", "2026-05-04T09:00:00"}, script);
    ASSERT_EQ(tomorrow.status, 0) << tomorrow.err;
    EXPECT_TRUE(noteIn(tomorrow)) << "a new day";
}

}  // namespace
