/*
 * Starts a polling routine that shows or hides the button, on its parent or, for a button without
 * one, on a newly created object.
 */
#include "ads/ad_button.h"

#include "ads/advertisement_manager.h"
#include "engine/runtime.h"

void AdButton::start() {
    sw::GameObject* holder = gameObject().parent();
    if (holder == nullptr) {
        holder = &runtime().createObject(gameObject().name() + "Check");
    }
    AdButtonCheck& check = holder->addComponent<AdButtonCheck>();
    // Set before the routine starts, as its loop ends at once when it finds no button.
    check.button = &gameObject();
    // The first check runs now, so the button is never seen stale.
    runtime().startRoutine(check, check.CheckAvailable());
}

sw::Routine AdButtonCheck::CheckAvailable() {
    while (sw::GameObject* target = button.get()) {
        target->setActive(AdvertisementManager::IsInterstitialReady());
        co_await sw::waitSeconds(AdButton::kCheckSeconds);
    }
}
