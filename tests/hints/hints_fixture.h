#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/time.h"
#include "hints/tip_clock.h"
#include "hints/tip_panel.h"
#include "tests/puzzle/puzzle_fixture.h"

namespace hints_testing {

// The puzzle screen with a wall clock that starts at a known local time, and the hint state as
// saved before the screen opens.
class HintsFixture : public ::testing::Test, public puzzle_testing::PuzzleFixture {
  public:
    static constexpr const char* kStart = "2026-05-03T15:00:00";

    HintsFixture() { runtime().time().startWallClockAt(*sw::parseLocalTime(kStart)); }

    // Saved hints and countdown start, read when the screen opens.
    void saveHints(int count, const std::string& start = "0") {
        prefs().setInt("tipRemain", count);
        prefs().setString("tipStart", start);
    }
    std::int64_t tipNow() { return tipClockNow(runtime().time()); }
    // The countdown start of `secondsAgo` seconds before now.
    std::string startedAgo(std::int64_t secondsAgo) {
        return std::to_string(tipNow() - secondsAgo);
    }

    TipPanel& tipPanel() { return *find("TipPanel")->getComponent<TipPanel>(); }
    // The step numbers on a dot; "" when its label is hidden.
    std::string steps(int index) {
        sw::GameObject* label = node(index) != nullptr ? node(index)->child("lb_tip") : nullptr;
        if (label == nullptr || !label->activeSelf()) {
            return "";
        }
        return label->getComponent<sw::Text>()->text;
    }
    bool interactable(const std::string& name) {
        sw::GameObject* object = find(name);
        EXPECT_NE(object, nullptr) << name;
        return object != nullptr && object->getComponent<sw::Button>()->interactable;
    }
    // The countdown label's text while it is shown; none while hidden.
    std::optional<std::string> countdown() {
        sw::GameObject* label = find("lb_notip");
        if (label == nullptr) {
            return std::nullopt;
        }
        return label->getComponent<sw::Text>()->text;
    }
    // Runs whole countdown ticks (21 frames each).
    void ticks(int count) { frames(21 * count); }
};

}  // namespace hints_testing
