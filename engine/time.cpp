/*
 * Keeps a game's clocks and converts epoch seconds to and from local time text. beginFrame moves
 * real and game time on by the step it is given. The wall clock is not counted separately but
 * worked out from its start, the real time passed and the shift built up by moveWallClock, so it
 * runs on while a time scale of 0 holds game time still.
 */
#include "engine/time.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace sw {

double SteadyClock::now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Time::beginFrame(double realDelta) {
    ++frameCount_;
    unscaledDeltaTime_ = realDelta;
    realTime_ += realDelta;
    // A step of 0.02 s at scale 0.5 adds 0.02 to real time and 0.01 to game time.
    deltaTime_ = realDelta * timeScale_;
    gameTime_ += deltaTime_;
}

namespace {
// The wall clock stays within the years 1 to 9999, which every date text can show.
constexpr double kEarliestWallClock = -62135596800.0;  // 0001-01-01T00:00:00 UTC
constexpr double kLatestWallClock = 253402300799.0;    // 9999-12-31T23:59:59 UTC
}  // namespace

void Time::moveWallClock(double seconds) {
    // fmin and fmax drop a NaN operand, so without this test a NaN would become the full span and
    // throw the clock to its end.
    if (std::isnan(seconds)) {
        return;
    }
    // Saturates: a shift beyond the calendar leaves the clock at its end, not past it.
    const double span = kLatestWallClock - kEarliestWallClock;
    wallClockOffset_ = std::fmax(-span, std::fmin(span, wallClockOffset_ + seconds));
}

long long Time::wallClock() const {
    // The 1e-9 makes up for rounding in the summed frame steps: 2.9999999999 s counts as 3, not 2.
    // The clamp below comes before the cast, so the value converted is in range.
    const double seconds =
        static_cast<double>(wallClockStart_) + std::floor(realTime_ + wallClockOffset_ + 1e-9);
    return static_cast<long long>(
        std::fmax(kEarliestWallClock, std::fmin(kLatestWallClock, seconds)));
}

std::string Time::wallClockText() const {
    return formatLocalTime(wallClock());
}

std::string formatLocalTime(long long epochSeconds) {
    std::time_t seconds = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

std::optional<long long> parseLocalTime(const std::string& text) {
    std::tm local{};
    int consumed = 0;
    // %n stores how many characters were read and does not count among the six fields; comparing
    // it with the length refuses trailing text.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &local.tm_year, &local.tm_mon,
                    &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec, &consumed) != 6 ||
        consumed != static_cast<int>(text.size())) {
        return std::nullopt;
    }
    if (local.tm_mon < 1 || local.tm_mon > 12 || local.tm_mday < 1 || local.tm_mday > 31 ||
        local.tm_hour > 23 || local.tm_min > 59 || local.tm_sec > 60) {
        return std::nullopt;
    }
    // std::tm counts years from 1900 and months from 0, so 2026-05 becomes 126 and 4. The range
    // checks above need the calendar numbers and so come first.
    local.tm_year -= 1900;
    local.tm_mon -= 1;
    // A negative value lets mktime work out whether daylight saving applies on that date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return static_cast<long long>(seconds);
}

long long systemWallClock() {
    return static_cast<long long>(std::time(nullptr));
}

}  // namespace sw
