#pragma once

#include <chrono>
#include <cstdint>
#include <limits>

namespace strokewise::levels {

// How much work the checks of one level may do before they give up: a number of steps (the same
// on every machine, so the generator's choices never depend on its speed) and, for the validator,
// a wall-clock limit as well. Once spent it stays spent.
class Budget {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Budget(std::uint64_t steps = std::numeric_limits<std::uint64_t>::max(),
                    std::chrono::milliseconds time = std::chrono::milliseconds::max())
        : stepsLeft_(steps), start_(Clock::now()), time_(time) {}

    // Takes `steps` from the budget; false once it is spent.
    bool spend(std::uint64_t steps = 1) {
        if (spent_) {
            return false;
        }
        if (steps > stepsLeft_) {
            spent_ = true;
            return false;
        }
        stepsLeft_ -= steps;
        // Reading the clock costs more than a step, so only now and then.
        if (sinceClock_ >= kClockEvery) {
            sinceClock_ = 0;
            spent_ = outOfTime();
        }
        sinceClock_ += steps;
        return !spent_;
    }

    bool spent() const { return spent_; }
    std::chrono::milliseconds timeLimit() const { return time_; }

  private:
    static constexpr std::uint64_t kClockEvery = 4096;

    bool outOfTime() const {
        return time_ != std::chrono::milliseconds::max() && Clock::now() - start_ >= time_;
    }

    std::uint64_t stepsLeft_;
    Clock::time_point start_;
    std::chrono::milliseconds time_;
    std::uint64_t sinceClock_ = kClockEvery;  // the first step reads it
    bool spent_ = false;
};

}  // namespace strokewise::levels
