#include "engine/runtime.h"
#include "scenes/ads_objects.h"
#include "scenes/scenes.h"

// One call a service; each lives in scenes/<service>_objects.cpp beside the service's scene data.
void placeServiceObjects(sw::Runtime& runtime) {
    (void)runtime;

    // Advertising.
    placeAdsObjects(runtime);

    // Hints.

    // Analytics.

    // The rate prompt.

    // Reminders.

    // Online and social.
}
