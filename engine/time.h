#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace sw {

// Where real time comes from: the system's steady clock in a window, a virtual one that the frame
// loop advances under --headless and in tests.
class ClockSource {
  public:
    virtual ~ClockSource() = default;
    virtual double now() = 0;  // seconds since some fixed start
};

class SteadyClock final : public ClockSource {
  public:
    double now() override;

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class VirtualClock final : public ClockSource {
  public:
    double now() override { return seconds_; }
    void advance(double seconds) { seconds_ += seconds; }

  private:
    double seconds_ = 0;
};

// The clocks a game reads. Game time is real time scaled by the time scale (ads set it to 0).
class Time {
  public:
    double gameTime() const { return gameTime_; }
    double realTime() const { return realTime_; }
    double deltaTime() const { return deltaTime_; }
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    long long frameCount() const { return frameCount_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

    // Local wall clock, in seconds since the epoch. It moves with real time from where it started;
    // moveWallClock shifts it (a player changing the phone's clock, or a test).
    long long wallClock() const;
    void startWallClockAt(long long epochSeconds) { wallClockStart_ = epochSeconds; }
    // The clock reads this time now, whatever real time has passed (a replayed session).
    void setWallClockNow(long long epochSeconds) {
        wallClockStart_ = epochSeconds;
        wallClockOffset_ = -realTime_;
    }
    // The clock saturates at the years 1 and 9999.
    void moveWallClock(double seconds);
    std::string wallClockText() const;  // local time as 2026-05-03T15:00:02

    void beginFrame(double realDelta);

  private:
    double gameTime_ = 0;
    double realTime_ = 0;
    double deltaTime_ = 0;
    double unscaledDeltaTime_ = 0;
    long long frameCount_ = 0;
    float timeScale_ = 1;
    long long wallClockStart_ = 0;
    double wallClockOffset_ = 0;
};

// Local time text of an epoch second, and its inverse; none for text that is no such time.
std::string formatLocalTime(long long epochSeconds);
std::optional<long long> parseLocalTime(const std::string& text);
long long systemWallClock();

}  // namespace sw
