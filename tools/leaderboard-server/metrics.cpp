/*
 * Counts answered requests and database errors, and writes the totals out in the Prometheus text
 * format. Recording and rendering take the same mutex, so one exposition never shows a request in
 * its path's counter but not in the histogram. Each duration is stored under a single bucket, and
 * the running totals the format asks for are made only on rendering. The gauges are not kept here:
 * the caller hands them in with each call to render.
 */
#include "metrics.h"

#include <cstdio>

namespace leaderboard {

void Metrics::request(const std::string& path, int status, double seconds) {
    std::lock_guard lock(mutex_);
    // A string is built only the first time a path and status meet; later requests find their
    // counter through a view, with no allocation under the lock.
    auto counted = requests_.find(std::pair<std::string_view, int>(path, status));
    if (counted == requests_.end()) {
        counted = requests_.emplace(std::pair<std::string, int>(path, status), 0).first;
    }
    ++counted->second;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        // Bounds are inclusive, as `le` means: 0.003 s passes 0.0025 and lands in the 0.005
        // bucket. A request of 12 s fits none and shows only in the count and the sum.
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

namespace {

// A metric's HELP and TYPE lines, then its unlabelled value when it has one.
void family(std::string& text, const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}
void single(std::string& text, const char* name, const char* type, const char* help,
            unsigned long long value) {
    family(text, name, type, help);
    text += std::string(name) + " " + std::to_string(value) + "\n";
}

}  // namespace

std::string Metrics::render(const HttpLoad& load) const {
    std::lock_guard lock(mutex_);
    std::string text;
    char line[256];
    family(text, "strokewise_http_requests_total", "counter",
           "Requests answered, by path and status.");
    for (const auto& [key, count] : requests_) {
        std::snprintf(line, sizeof line,
                      "strokewise_http_requests_total{path=\"%s\",status=\"%d\"} %llu\n",
                      key.first.c_str(), key.second, static_cast<unsigned long long>(count));
        text += line;
    }
    family(text, "strokewise_http_request_duration_seconds", "histogram",
           "Time from a request's head to its reply.");
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        // Stored counts of 2, 0 and 1 come out as 2, 2 and 3.
        cumulative += buckets_[i];
        std::snprintf(line, sizeof line,
                      "strokewise_http_request_duration_seconds_bucket{le=\"%g\"} %llu\n",
                      kBuckets[i], static_cast<unsigned long long>(cumulative));
        text += line;
    }
    // The +Inf bucket is the count itself, which takes in requests slower than the last bound.
    // These three lines share the 256-byte buffer, and snprintf cuts what does not fit, so longer
    // names need a larger one.
    std::snprintf(line, sizeof line,
                  "strokewise_http_request_duration_seconds_bucket{le=\"+Inf\"} %llu\n"
                  "strokewise_http_request_duration_seconds_sum %.6f\n"
                  "strokewise_http_request_duration_seconds_count %llu\n",
                  static_cast<unsigned long long>(count_), sum_,
                  static_cast<unsigned long long>(count_));
    text += line;
    single(text, "strokewise_database_errors_total", "counter",
           "Store calls the database failed (unreachable or a fault).", databaseErrors_);
    single(text, "strokewise_http_requests_in_flight", "gauge",
           "Requests read and not yet answered.", load.inFlight);
    single(text, "strokewise_http_connections_open", "gauge", "Connections open, idle ones too.",
           load.connections);
    return text;
}

}  // namespace leaderboard
