#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sw {

// One reminder waiting in the device's notification service.
struct PendingNotification {
    int id = 0;
    std::string title;
    std::string text;
    long long fireAt = 0;  // local wall clock, epoch seconds
};

// The device's local notifications: one-shot messages that appear after a delay, also while the
// game is not running. Ids are the game's own; scheduling an id that is pending replaces it.
class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    virtual void initialize(bool handleReceivedNotifications, int firstId, bool incrementalIds) = 0;
    virtual void cancelNotification(int id) = 0;
    // Buttons are labels; the game passes none, no user data, no profile and badge -1.
    virtual void scheduleNotification(int delaySeconds, const std::string& title,
                                      const std::string& text, int id,
                                      const std::optional<std::string>& userData,
                                      const std::optional<std::string>& profile, int badgeNumber,
                                      const std::vector<std::string>& buttons) = 0;
    // What is pending now, by id, for the dump and for tests.
    virtual std::vector<PendingNotification> pending() const = 0;
};

}  // namespace sw
