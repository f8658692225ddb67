#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/notifications.h"

namespace sw {
class Runtime;
}

namespace sw::platform {

// Runs one program with its arguments (no shell) and answers its exit status.
using CommandRunner = std::function<int(const std::vector<std::string>& argv)>;

// Whether this session has a user service manager to arm timers with.
bool userServiceManagerRunning();

// Reminders on the desktop. With a user service manager, each one is a one-shot timer of it
// ("systemd-run --user --on-active=...") that shows a desktop notification (notify-send) also
// while the game is closed; cancel stops the timer by its unit name. The commands run in order
// on a worker thread, off the frame. Without one (CI, containers), the schedule is only kept, and
// the log says so once. Either way DATA_DIR/notifications.json holds what is pending.
//
// useServiceManager false keeps the schedule only (headless runs: tests and scripts never arm
// timers in the player's session); none detects it. runner replaces the running of commands, for
// tests.
std::unique_ptr<LocalNotifications> createDesktopNotifications(
    Runtime& runtime, const std::string& dataDir, std::optional<bool> useServiceManager = {},
    CommandRunner runner = {});

// {"pending":[{"id":1,"title":...,"text":...,"fireAt":"2026-05-04T15:00:02"}]} for the dump.
std::string pendingNotificationsJson(const LocalNotifications& notifications);

// The pending reminders of DATA_DIR/notifications.json; none for text that is not a schedule.
// Entries that are not well formed are left out.
std::optional<std::vector<PendingNotification>> parseNotificationSchedule(const std::string& text);

// The argument lists of one timer, for the tests to read.
std::vector<std::string> armCommand(int id, int delaySeconds, const std::string& title,
                                    const std::string& text);
std::vector<std::string> cancelCommand(int id);

}  // namespace sw::platform
