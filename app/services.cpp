#include "app/services.h"

#include "engine/runtime.h"

// One block a service, in the order the services are started.
void provideDesktopServices(sw::Runtime& runtime, const Options& options) {
    (void)runtime;
    (void)options;

    // Advertising.

    // The URL opener.

    // The social network.

    // Reminders.

    // Game services.
}
