/*
 * Refills token buckets lazily: no timer runs, and take computes what a key has earned since its
 * last call, then spends one token or returns a wait. One mutex guards the table and the sweep
 * time.
 */
#include "rate_limit.h"

#include <algorithm>
#include <cmath>

namespace leaderboard {

RateLimiter::RateLimiter(RateLimit limit, std::size_t sweepAbove)
    : limit_(limit), sweepAbove_(sweepAbove) {
    // With a cap below 1, no bucket could ever hold the whole token take needs.
    limit_.burst = std::max(limit_.burst, 1.0);
}

double RateLimiter::refilled(const Bucket& bucket, Clock::time_point now) const {
    const double seconds = std::chrono::duration<double>(now - bucket.updated).count();
    // A time earlier than the last update counts as zero, so tokens never shrink here.
    return std::min(limit_.burst, bucket.tokens + std::max(seconds, 0.0) * limit_.perSecond);
}

int RateLimiter::take(const std::string& key, Clock::time_point now) {
    if (limit_.perSecond <= 0) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    // A sweep walks the whole table, so it runs at most once a second.
    if (buckets_.size() > sweepAbove_ && now - lastSweep_ >= std::chrono::seconds(1)) {
        lastSweep_ = now;
        // A full bucket equals a new one, so erasing it loses nothing.
        std::erase_if(buckets_, [&](const auto& entry) {
            return refilled(entry.second, now) >= limit_.burst;
        });
    }
    auto [at, fresh] = buckets_.try_emplace(key, Bucket{limit_.burst, now});
    Bucket& bucket = at->second;
    bucket.tokens = refilled(bucket, now);
    bucket.updated = now;
    if (bucket.tokens >= 1) {
        bucket.tokens -= 1;
        return 0;
    }
    // With 0.25 tokens at 0.5 a second, 0.75 / 0.5 = 1.5 rounds up to 2.
    return std::max(1, static_cast<int>(std::ceil((1 - bucket.tokens) / limit_.perSecond)));
}

void RateLimiter::giveBack(const std::string& key) {
    if (limit_.perSecond <= 0) {
        return;
    }
    std::lock_guard lock(mutex_);
    const auto at = buckets_.find(key);
    if (at != buckets_.end()) {
        at->second.tokens = std::min(limit_.burst, at->second.tokens + 1);
    }
}

std::size_t RateLimiter::trackedKeys() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

}  // namespace leaderboard
