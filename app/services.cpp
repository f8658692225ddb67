#include "app/services.h"

#include <optional>

#include "engine/runtime.h"
#include "platform/desktop_notifications.h"
#include "platform/desktop_url_opener.h"
#include "platform/stand_ins/event_log_social_network.h"
#include "platform/stand_ins/house_ad_network.h"
#include "platform/stand_ins/local_game_services.h"
#include "scenes/ads_objects.h"

// One block a service, in the order the services are started.
void provideDesktopServices(sw::Runtime& runtime, const Options& options) {
    // Advertising: house ads for the game itself, drawn over it.
    {
        auto network = std::make_unique<sw::platform::HouseAdNetwork>(
            runtime, sw::platform::houseAdSettings(runtime.settings()), buildHouseAd);
        const sw::platform::HouseAdNetwork* shown = network.get();
        runtime.provideService<sw::AdNetwork>(std::move(network));
        runtime.addDumpSection("adNetwork", [shown] { return shown->describe(); });
    }

    // The URL opener: a scripted run only logs the address, a window opens it.
    if (options.headless) {
        runtime.provideService<sw::UrlOpener>(sw::platform::createLoggingUrlOpener(runtime.log()));
    } else {
        runtime.provideService<sw::UrlOpener>(sw::platform::createDesktopUrlOpener(runtime.log()));
    }

    // The social network.
    runtime.provideService<sw::SocialNetwork>(sw::platform::createEventLogSocialNetwork(
        runtime, dataDirOf(options),
        runtime.settings().getString("DesktopSocialNetwork.appId", "strokewise-desktop")));

    // Reminders: armed with the user's service manager, but never from a headless run (tests,
    // scripts), which only keeps the schedule; the dump lists what is pending.
    runtime.provideService<sw::LocalNotifications>(sw::platform::createDesktopNotifications(
        runtime, dataDirOf(options), options.headless ? std::optional<bool>(false) : std::nullopt));
    runtime.addDumpSection("notifications", [&runtime] {
        const auto* service = runtime.service<sw::LocalNotifications>();
        return service == nullptr ? std::string("null")
                                  : sw::platform::pendingNotificationsJson(*service);
    });

    // Game services: the local player signs in; the best total is kept in the saved data.
    runtime.provideService<sw::GameServices>(sw::platform::createLocalGameServices(runtime));
}
