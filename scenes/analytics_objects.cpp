#include "analytics/analytics_manager.h"
#include "analytics/facebook_analytics_controller.h"
#include "engine/runtime.h"

// The analytics front with the social network's back end on the same object; the first one of
// the run stays, later copies remove themselves (and their back end with them).
void placeAnalyticsObjects(sw::Runtime& runtime) {
    sw::GameObject& object = runtime.createObject("AnalyticsManager");
    object.addComponent<AnalyticsManager>();
    object.addComponent<FacebookAnalyticsController>();
}
