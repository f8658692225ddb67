/*
 * Keeps a once-a-day mark in the preferences, next to the date after which it may be cleared.
 * CheckInvitation sets the mark; Init and RefreshDay compare the stored date with the clock and,
 * once it has passed, clear the mark and store the coming midnight. Dates are written as text and
 * read back strictly, so an unreadable value is noticed. IsRewardAvaiableToday reads the mark
 * alone, so a new day is seen only after Init or RefreshDay has run.
 */
#include "online/rewarded_invitation_controler.h"

#include <cstdio>
#include <ctime>
#include <tuple>

#include "engine/runtime.h"

namespace {

bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` indexes the table, so it must be 1 to 12; parse tests that range before calling.
int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// Reads 1 to `most` digits at `at`; -1 when there are none.
int digits(const std::string& text, std::size_t& at, int least, int most) {
    int value = 0;
    int count = 0;
    while (at < text.size() && count < most && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at] - '0');
        ++at;
        ++count;
    }
    // Too few digits give -1 even though `at` has already moved past them.
    return count >= least ? value : -1;
}

bool expect(const std::string& text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

sw::PrefsStore& prefs() {
    return sw::Runtime::current().prefs();
}

LocalDateTime now() {
    return LocalDateTime::fromEpoch(sw::Runtime::current().time().wallClock());
}

}  // namespace

LocalDateTime LocalDateTime::fromEpoch(long long epochSeconds) {
    const std::time_t seconds = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::optional<LocalDateTime> LocalDateTime::parse(const std::string& text) {
    LocalDateTime date;
    std::size_t at = 0;
    // A failed read is not tested at once: its -1 is refused by the range checks at the end.
    // "5/4/2026 0:00:00" reads as month 5, day 4, hour 0, while a one-digit minute is refused.
    date.month = digits(text, at, 1, 2);
    if (!expect(text, at, '/')) {
        return std::nullopt;
    }
    date.day = digits(text, at, 1, 2);
    if (!expect(text, at, '/')) {
        return std::nullopt;
    }
    date.year = digits(text, at, 4, 4);
    if (!expect(text, at, ' ')) {
        return std::nullopt;
    }
    date.hour = digits(text, at, 1, 2);
    if (!expect(text, at, ':')) {
        return std::nullopt;
    }
    date.minute = digits(text, at, 2, 2);
    if (!expect(text, at, ':')) {
        return std::nullopt;
    }
    date.second = digits(text, at, 2, 2);
    // The month is tested ahead of the day because daysInMonth relies on it; the length test
    // refuses trailing text.
    if (at != text.size() || date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > daysInMonth(date.year, date.month) || date.hour < 0 || date.hour > 23 ||
        date.minute < 0 || date.minute > 59 || date.second < 0 || date.second > 59) {
        return std::nullopt;
    }
    return date;
}

std::string LocalDateTime::text() const {
    char out[40];
    std::snprintf(out, sizeof out, "%02d/%02d/%04d %02d:%02d:%02d", month, day, year, hour, minute,
                  second);
    return out;
}

LocalDateTime LocalDateTime::midnight() const {
    return {year, month, day, 0, 0, 0};
}

LocalDateTime LocalDateTime::nextDay() const {
    LocalDateTime next = *this;
    // Steps calendar fields instead of adding 86400 seconds, so a day of 23 or 25 hours makes no
    // difference: 12/31/2026 becomes 01/01/2027.
    if (++next.day > daysInMonth(next.year, next.month)) {
        next.day = 1;
        if (++next.month > 12) {
            next.month = 1;
            ++next.year;
        }
    }
    return next;
}

bool LocalDateTime::operator<(const LocalDateTime& other) const {
    return std::tie(year, month, day, hour, minute, second) <
           std::tie(other.year, other.month, other.day, other.hour, other.minute, other.second);
}

RewardedInvitationControler::RewardedInvitationControler(std::string keySufix)
    : sufix_(std::move(keySufix)) {}

void RewardedInvitationControler::Init() {
    // A saved day that does not read as a date (another culture's text, a damaged value) counts
    // as a first use, so the controller starts over instead of never resetting again.
    if (IsFirstInstalation() || !SavedDate()) {
        // This saves today's midnight, normally already past, so the UpdateDate below moves it on:
        // a first start on 05/04 at 10:00 saves 05/04 00:00:00, then 05/05 00:00:00.
        LoadDefaultStoreKeys();
    }
    UpdateDate();
}

void RewardedInvitationControler::RefreshDay() {
    if (IsFirstInstalation() || !SavedDate()) {
        LoadDefaultStoreKeys();
        return;
    }
    UpdateDate();
}

bool RewardedInvitationControler::IsRewardAvaiableToday() const {
    // A missing key reads as 0, so a mark that was never written counts as available.
    return prefs().getInt(markKey(), 0) == 0;
}

void RewardedInvitationControler::CheckInvitation() {
    if (IsRewardAvaiableToday()) {
        prefs().setInt(markKey(), 1);
    }
}

void RewardedInvitationControler::DeleteStoreKeys() {
    prefs().deleteKey(markKey());
    prefs().deleteKey(dayKey());
}

bool RewardedInvitationControler::IsFirstInstalation() const {
    return prefs().getString(dayKey(), "").empty();
}

std::optional<LocalDateTime> RewardedInvitationControler::SavedDate() const {
    return LocalDateTime::parse(prefs().getString(dayKey(), ""));
}

bool RewardedInvitationControler::IsNextDay() const {
    auto saved = SavedDate();
    // Strict, so the saved second itself is not yet the next day. Without a readable date the
    // answer is false, and UpdateDate alone would never replace it.
    return saved && *saved < now();
}

void RewardedInvitationControler::LoadDefaultStoreKeys() {
    prefs().setString(dayKey(), now().midnight().text());
    prefs().setInt(markKey(), 0);
    prefs().save();
}

void RewardedInvitationControler::UpdateDate() {
    const LocalDateTime today = now().midnight();
    if (IsNextDay()) {
        ResetAvaiableVideos();
        // Counted from today, not from the saved day, so one update is enough even after a week
        // away.
        prefs().setString(dayKey(), today.nextDay().text());
    }
    prefs().save();
}

void RewardedInvitationControler::ResetAvaiableVideos() {
    prefs().setInt(markKey(), 0);
}
