// The reminder schedule reader: any bytes as DATA_DIR/notifications.json, loaded by the desktop
// service as at start, shown in the dump, and written back after one more reminder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/runtime.h"
#include "engine/time.h"
#include "platform/desktop_notifications.h"

// Takes one input down two paths: straight through the parser, with each accepted entry formatted
// as a time, then through a file for a desktop service newly made on its directory. The runtime is
// declared before the service, so it outlives it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Fixed once per process; the process id keeps fuzzers running side by side out of each
    // other's files.
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("strokewise-fuzz-reminders-" + std::to_string(::getpid()));
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto schedule = sw::platform::parseNotificationSchedule(text)) {
        for (const sw::PendingNotification& entry : *schedule) {
            (void)sw::formatLocalTime(entry.fireAt);
        }
    }
    std::filesystem::create_directories(dir);
    {
        // Truncating leaves no tail of a longer earlier input, and the block's end closes the
        // stream before the service is created.
        std::ofstream out(dir / "notifications.json", std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    sw::Runtime runtime;
    runtime.log().setEchoToStderr(false);
    auto service = sw::platform::createDesktopNotifications(runtime, dir.string(), false);
    service->initialize(true, 1, false);
    (void)sw::platform::pendingNotificationsJson(*service);
    service->scheduleNotification(60, "T", "X", 2, std::nullopt, std::nullopt, 0, {});
    service->cancelNotification(1);
    return 0;
}
