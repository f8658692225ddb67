#include "app/services.h"

#include "engine/runtime.h"
#include "platform/desktop_ad_network.h"
#include "scenes/ads_objects.h"

// One block a service, in the order the services are started.
void provideDesktopServices(sw::Runtime& runtime, const Options& options) {
    (void)runtime;
    (void)options;

    // Advertising: house ads for the game itself, drawn over it.
    {
        auto network = std::make_unique<sw::platform::DesktopAdNetwork>(
            runtime, sw::platform::desktopAdSettings(runtime.settings()), buildHouseAd);
        const sw::platform::DesktopAdNetwork* shown = network.get();
        runtime.provideService<sw::AdNetwork>(std::move(network));
        runtime.addDumpSection("adNetwork", [shown] { return shown->describe(); });
    }

    // The URL opener.

    // The social network.

    // Reminders.

    // Game services.
}
