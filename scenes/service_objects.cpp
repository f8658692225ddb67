#include "engine/runtime.h"
#include "scenes/ads_objects.h"
#include "scenes/hints_objects.h"
#include "scenes/scenes.h"

// One call a service; each lives in scenes/<service>_objects.cpp beside the service's scene data.
void placeServiceObjects(sw::Runtime& runtime) {
    // Advertising.
    placeAdsObjects(runtime);

    // Hints.
    placeHintsObjects(runtime);

    // Analytics.
    void placeAnalyticsObjects(sw::Runtime&);  // scenes/analytics_objects.cpp
    placeAnalyticsObjects(runtime);

    // The rate prompt.
    void placeRateObjects(sw::Runtime&);  // scenes/rate_objects.cpp
    placeRateObjects(runtime);

    // Reminders.
    void placeRemindersObjects(sw::Runtime&);  // scenes/reminders_objects.cpp
    placeRemindersObjects(runtime);

    // Online and social.
}
