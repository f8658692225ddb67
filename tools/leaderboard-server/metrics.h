#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "http_server.h"

namespace leaderboard {

// The service's counters, read by a monitoring system from /metrics in the Prometheus text
// format. Thread-safe. Paths are labels as given: the caller folds unknown paths into one.
class Metrics {
  public:
    void request(const std::string& path, int status, double seconds);
    void databaseError();
    // The exposition text, with the HTTP layer's gauges.
    std::string render(const HttpLoad& load) const;

    static constexpr std::array<double, 14> kBuckets = {
        0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

  private:
    mutable std::mutex mutex_;
    // By path and status; looked up without a copy of the path.
    struct ByPathAndStatus {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            const std::string_view first(a.first), second(b.first);
            return first < second || (first == second && a.second < b.second);
        }
    };
    std::map<std::pair<std::string, int>, std::uint64_t, ByPathAndStatus> requests_;
    std::array<std::uint64_t, kBuckets.size()> buckets_{};  // not cumulative; summed on render
    std::uint64_t count_ = 0;
    double sum_ = 0;
    std::uint64_t databaseErrors_ = 0;
};

}  // namespace leaderboard
