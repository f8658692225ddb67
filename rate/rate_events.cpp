/*
 * Tags a rate report with its origin, "level" or "button".
 */
#include "rate/rate_events.h"

#include "analytics/analytics_manager.h"

void RateEvents::TrackRated(std::int32_t /*rate*/) {
    AnalyticsManager::TrackRate("level");
}

void RateEvents::TrackNewRate() {
    AnalyticsManager::TrackRate("button");
}
