/*
 * Keeps one live settings object per runtime in a singleton slot that holds it weakly: awake fills
 * the slot or destroys a later copy, onDestroy empties it, and Instance reads it, giving null when
 * there is no runtime.
 */
#include "hints/tarnel_game_settings.h"

#include "engine/runtime.h"

namespace {
struct Registered {
    sw::Weak<TarnelGameSettings> instance;
};
}  // namespace

TarnelGameSettings* TarnelGameSettings::Instance() {
    sw::Runtime* runtime = sw::Runtime::currentOrNull();
    return runtime != nullptr ? runtime->singleton<Registered>().instance.get() : nullptr;
}

void TarnelGameSettings::awake() {
    sw::Runtime& rt = runtime();
    Registered& registered = rt.singleton<Registered>();
    if (registered.instance.get() == nullptr) {
        registered.instance = this;
    } else if (registered.instance.get() != this) {
        rt.destroy(gameObject());
    }
    rt.markPersistent(gameObject());
}

void TarnelGameSettings::onDestroy() {
    Registered& registered = runtime().singleton<Registered>();
    // A copy turned away in awake is destroyed as well; without this test its end would clear the
    // slot of the registered object.
    if (registered.instance.get() == this) {
        registered.instance = nullptr;
    }
}

const sw::SettingFields<TarnelGameSettings>& TarnelGameSettings::settingFields() {
    static const sw::SettingFields<TarnelGameSettings> fields{
        "TarnelGameSettings", {{"videoRewardAmount", &TarnelGameSettings::videoRewardAmount}}};
    return fields;
}

std::vector<sw::SettingMember> TarnelGameSettings::settingMembers() {
    return settingFields().members();
}
