#include "scenes/settings_members.h"

#include "hints/tarnel_game_settings.h"

namespace {
[[maybe_unused]] void append(std::vector<sw::SettingMember>& into,
                             const std::vector<sw::SettingMember>& members) {
    into.insert(into.end(), members.begin(), members.end());
}
}  // namespace

std::vector<sw::SettingMember> gameSettingMembers() {
    std::vector<sw::SettingMember> members = {{"bundleId", sw::SettingKind::Text}};
    // Each service lists the members it reads beside its own code, one line here a service.
    append(members, TarnelGameSettings::settingMembers());
    return members;
}
