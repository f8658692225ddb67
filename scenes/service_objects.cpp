#include "engine/runtime.h"
#include "scenes/hints_objects.h"
#include "scenes/scenes.h"

// One call a service; each lives in scenes/<service>_objects.cpp beside the service's scene data.
void placeServiceObjects(sw::Runtime& runtime) {
    (void)runtime;

    // Advertising.

    // Hints.
    placeHintsObjects(runtime);

    // Analytics.

    // The rate prompt.

    // Reminders.

    // Online and social.
}
