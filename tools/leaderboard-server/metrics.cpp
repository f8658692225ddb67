#include "metrics.h"

#include <cstdio>

namespace leaderboard {

void Metrics::request(const std::string& path, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{path, status}];
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) {
            ++buckets_[i];
            break;
        }
    }
    ++count_;
    sum_ += seconds;
}

void Metrics::databaseError() {
    std::lock_guard lock(mutex_);
    ++databaseErrors_;
}

std::string Metrics::render(const HttpLoad& load) const {
    std::lock_guard lock(mutex_);
    std::string text;
    char line[512];
    text +=
        "# HELP strokewise_http_requests_total Requests answered, by path and status.\n"
        "# TYPE strokewise_http_requests_total counter\n";
    for (const auto& [key, count] : requests_) {
        std::snprintf(line, sizeof line,
                      "strokewise_http_requests_total{path=\"%s\",status=\"%d\"} %llu\n",
                      key.first.c_str(), key.second, static_cast<unsigned long long>(count));
        text += line;
    }
    text +=
        "# HELP strokewise_http_request_duration_seconds Time from a request's head to its "
        "reply.\n"
        "# TYPE strokewise_http_request_duration_seconds histogram\n";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        cumulative += buckets_[i];
        std::snprintf(line, sizeof line,
                      "strokewise_http_request_duration_seconds_bucket{le=\"%g\"} %llu\n",
                      kBuckets[i], static_cast<unsigned long long>(cumulative));
        text += line;
    }
    std::snprintf(line, sizeof line,
                  "strokewise_http_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n"
                  "strokewise_http_request_duration_seconds_sum %.6f\n"
                  "strokewise_http_request_duration_seconds_count %llu\n",
                  static_cast<unsigned long long>(count_), sum_,
                  static_cast<unsigned long long>(count_));
    text += line;
    std::snprintf(line, sizeof line,
                  "# HELP strokewise_database_errors_total Store calls the database failed "
                  "(unreachable or a fault).\n"
                  "# TYPE strokewise_database_errors_total counter\n"
                  "strokewise_database_errors_total %llu\n",
                  static_cast<unsigned long long>(databaseErrors_));
    text += line;
    std::snprintf(line, sizeof line,
                  "# HELP strokewise_http_requests_in_flight Requests read and not yet answered.\n"
                  "# TYPE strokewise_http_requests_in_flight gauge\n"
                  "strokewise_http_requests_in_flight %zu\n"
                  "# HELP strokewise_http_connections_open Connections open, idle ones too.\n"
                  "# TYPE strokewise_http_connections_open gauge\n"
                  "strokewise_http_connections_open %zu\n",
                  load.inFlight, load.connections);
    text += line;
    return text;
}

}  // namespace leaderboard
