#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/runtime.h"

namespace testing_support {

// Runs frames of 1/60 s, with a short sleep between them so replies from a real server on
// loopback can arrive, until the condition holds; false if it never did within the wall-clock
// limit.
inline bool runFramesUntil(sw::Runtime& runtime, const std::function<bool()>& done,
                           std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        runtime.runFrame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testing_support
