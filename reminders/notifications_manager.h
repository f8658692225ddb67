#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/object.h"
#include "engine/settings.h"

// One reminder, from the settings.
struct Notification {
    std::string Name;  // for the designer
    std::string Title;
    std::string Text;
    std::int32_t Hours = 0;  // after the start of the manager's object
};

// Keeps the reminders armed: each start cancels the ones armed before and schedules the list
// again from now, so a reminder fires only for a player who has not come back within its hours.
// The reminder at index i always has the id i + 1.
class NotificationsManager : public sw::ComponentOf<NotificationsManager> {
  public:
    std::vector<Notification> ReminderNotifications;

    void start() override;

    // The delay of a reminder in seconds (an "hour" is 5 seconds in a development build); none
    // when it does not fit the notification service's 32-bit delay.
    static std::optional<std::int32_t> delaySeconds(std::int32_t hours, bool developmentBuild);

    // Reads "NotificationsManager.ReminderNotifications"; an entry with a member of the wrong kind
    // is logged and kept in its place with Hours -1 (cancelled, never scheduled), so later
    // entries keep their ids.
    void readSettings(const sw::Settings& settings, sw::Log& log);
    static std::vector<sw::SettingMember> settingMembers();
    // The one member read, a list of objects that the reading checks entry by entry.
    static constexpr const char* kRemindersSetting = "NotificationsManager.ReminderNotifications";
};
