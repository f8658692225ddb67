/*
 * Reads the reminder list from the settings and hands it to the platform's notification service.
 * readSettings has to run before start(), which cancels and then schedules whatever the list holds
 * at that moment. The position in the list ties the two together, since it gives each reminder its
 * id; that is why bad entries are marked and not removed.
 */
#include "reminders/notifications_manager.h"

#include <nlohmann/json.hpp>

#include "engine/notifications.h"
#include "engine/runtime.h"

std::optional<std::int32_t> NotificationsManager::delaySeconds(std::int32_t hours,
                                                               bool developmentBuild) {
    const std::int64_t hour = developmentBuild ? 5 : 3600;
    // Multiplied in 64 bits, as the product can pass the 32-bit range: 596523 hours give
    // 2147482800 seconds and fit, 596524 do not. In a development build 24 hours become 120
    // seconds.
    const std::int64_t seconds = static_cast<std::int64_t>(hours) * hour;
    if (seconds > INT32_MAX || seconds < INT32_MIN) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(seconds);
}

void NotificationsManager::start() {
    sw::Runtime& rt = runtime();
    sw::LocalNotifications* service = rt.service<sw::LocalNotifications>();
    if (service == nullptr) {
        rt.log().info("NotificationsManager: no notification service; no reminders armed");
        return;
    }
    service->initialize(false, 0, false);
    const int count = static_cast<int>(ReminderNotifications.size());
    // Runs over the whole list before anything is scheduled, including entries the next loop
    // skips, so a reminder armed earlier under such an id does not stay behind.
    for (int id = 1; id <= count; ++id) {
        service->cancelNotification(id);
    }
    const bool development = rt.developmentBuild();
    for (int index = 0; index < count; ++index) {
        const Notification& reminder = ReminderNotifications[static_cast<std::size_t>(index)];
        if (reminder.Hours < 0) {
            continue;  // logged when the settings were read
        }
        const auto delay = delaySeconds(reminder.Hours, development);
        if (!delay) {
            rt.log().info("NotificationsManager: reminder " + std::to_string(index + 1) + " (" +
                          std::to_string(reminder.Hours) + " hours) is too far away; not armed");
            continue;
        }
        service->scheduleNotification(*delay, reminder.Title, reminder.Text, index + 1,
                                      std::nullopt, std::nullopt, -1, {});
    }
}

void NotificationsManager::readSettings(const sw::Settings& settings, sw::Log& log) {
    using json = nlohmann::json;
    ReminderNotifications.clear();
    // With exceptions turned off, malformed text gives a discarded value, which is not an array,
    // so the list simply stays empty.
    const json list = json::parse(settings.getJson(kRemindersSetting), nullptr, false);
    if (!list.is_array()) {
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        Notification reminder;
        // Turns false at the first member of the wrong kind, and the later reads are then skipped.
        // A missing member is no error and keeps its default, so an entry without Hours is
        // scheduled with a delay of 0.
        bool sound = entry.is_object();
        const auto text = [&](const char* member, std::string& into) {
            if (!sound || !entry.contains(member)) {
                return;
            }
            if (entry[member].is_string()) {
                into = entry[member].get<std::string>();
            } else {
                sound = false;
            }
        };
        text("Name", reminder.Name);
        text("Title", reminder.Title);
        text("Text", reminder.Text);
        if (sound && entry.contains("Hours")) {
            const json& hours = entry["Hours"];
            // The kind is tested before the value is fetched. A number written as 24.0 is a float
            // in JSON and is refused.
            if (hours.is_number_integer() && hours.get<std::int64_t>() >= 0 &&
                hours.get<std::int64_t>() <= INT32_MAX) {
                reminder.Hours = hours.get<std::int32_t>();
            } else {
                sound = false;
            }
        }
        if (!sound) {
            log.info(std::string("Settings: ") + kRemindersSetting + "[" + std::to_string(i) +
                     "] must be an object with texts Name, Title, Text and whole Hours from 0; "
                     "reminder " +
                     std::to_string(i + 1) + " is not armed");
            // Drops texts already read, so a refused entry keeps nothing but its place.
            reminder = Notification{};
            reminder.Hours = -1;
        }
        ReminderNotifications.push_back(std::move(reminder));
    }
}

std::vector<sw::SettingMember> NotificationsManager::settingMembers() {
    return {{kRemindersSetting, sw::SettingKind::ObjectList}};
}
