#pragma once

#include <cstdint>

namespace sw {
class Time;
}

// The clock of the free-hint countdown: the local date and time less 50 days, as whole seconds
// since midnight at the start of 1 January of year 1. Saved counts ("tipStart") are in this unit,
// so the count must stay the same across versions of the game.
std::int64_t tipClockSeconds(long long epochSeconds);
std::int64_t tipClockNow(const sw::Time& time);
