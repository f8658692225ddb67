/*
 * Turns a wall-clock time into the countdown's second count: it splits the time into local
 * calendar fields, counts the days, then adds the time of day. The fields follow the device's time
 * zone, so a change of zone or of daylight saving time moves the count.
 */
#include "hints/tip_clock.h"

#include <ctime>

#include "engine/time.h"

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kShiftDays = 50;
// Days from 1 January of year 1 to 1 January 1970 in the proleptic Gregorian calendar.
constexpr std::int64_t kDaysFromYearOneToEpoch = 719162;

// Days since 1 January 1970 of a proleptic Gregorian date (month 1 to 12).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    // Years start in March here, so a leap day comes last and shifts no other month. 1 January
    // 1970 becomes year 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 *
    // 146097 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

}  // namespace

std::int64_t tipClockSeconds(long long epochSeconds) {
    const auto seconds = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::int64_t days = daysFromCivil(static_cast<std::int64_t>(local.tm_year) + 1900,
                                            static_cast<unsigned>(local.tm_mon + 1),
                                            static_cast<unsigned>(local.tm_mday)) +
                              kDaysFromYearOneToEpoch;
    return (days - kShiftDays) * kSecondsPerDay + local.tm_hour * 3600 + local.tm_min * 60 +
           local.tm_sec;
}

std::int64_t tipClockNow(const sw::Time& time) {
    return tipClockSeconds(time.wallClock());
}
