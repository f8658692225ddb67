#include "engine/runtime.h"
#include "reminders/notifications_manager.h"

// The reminders are armed again each time the main menu starts, counted from then.
void placeRemindersObjects(sw::Runtime& runtime) {
    sw::GameObject& object = runtime.createObject("NotificationsManager");
    object.addComponent<NotificationsManager>().readSettings(runtime.settings(), runtime.log());
}
