#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace leaderboard {

// How fast one client may go: `perSecond` requests a second on average, with bursts of up to
// `burst`. A rate of 0 turns the limit off.
struct RateLimit {
    double perSecond = 0;
    double burst = 0;
};

// A token bucket per key (a client's address, a player id). Thread-safe. Buckets that have
// filled up again are forgotten, so the table holds only the clients active lately.
class RateLimiter {
  public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(RateLimit limit, std::size_t sweepAbove = 100000);

    // Takes one request's token from the key's bucket. Answers 0 when it may go on, otherwise
    // the whole seconds until a token is free again (at least 1), for Retry-After.
    int take(const std::string& key, Clock::time_point now = Clock::now());
    // Puts back a token taken for a request that will be taken again (and pay again).
    void giveBack(const std::string& key);

    std::size_t trackedKeys() const;

  private:
    struct Bucket {
        double tokens;
        Clock::time_point updated;
    };
    double refilled(const Bucket& bucket, Clock::time_point now) const;

    RateLimit limit_;
    std::size_t sweepAbove_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    Clock::time_point lastSweep_{};
};

}  // namespace leaderboard
