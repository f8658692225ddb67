/*
 * Gathers the settings the game reads, by name and kind, into one flat list for the start-up
 * check. Most entries come from the settingMembers() functions of the services, and the rest are
 * written out here.
 */
#include "scenes/settings_members.h"

#include "ads/ad_network_manager.h"
#include "ads/advertisement_manager.h"
#include "analytics/analytics_manager.h"
#include "engine/house_ad.h"
#include "hints/tarnel_game_settings.h"
#include "online/facebook_manager.h"
#include "online/leaderboard_manager.h"
#include "rate/rate_manager.h"
#include "reminders/notifications_manager.h"

namespace {
// Copies at the end, so the list keeps the order of the calls below; a name given twice stays in
// twice.
[[maybe_unused]] void append(std::vector<sw::SettingMember>& into,
                             const std::vector<sw::SettingMember>& members) {
    into.insert(into.end(), members.begin(), members.end());
}
}  // namespace

std::vector<sw::SettingMember> gameSettingMembers() {
    std::vector<sw::SettingMember> members = {{"bundleId", sw::SettingKind::Text}};
    // Each service lists the members it reads beside its own code, one line here a service.
    append(members, AdvertisementManager::settingMembers());
    append(members, AdNetworkManager::settingMembers());
    append(members, sw::houseAdSettingMembers());
    append(members, AnalyticsManager::settingMembers());
    append(members, RateManager::settingMembers());
    append(members, NotificationsManager::settingMembers());
    // Members with the "Desktop" prefixes are written out by hand, so a new one, or a change of
    // kind, has to be made here as well as where it is read.
    append(members, {{"DesktopSocialNetwork.appId", sw::SettingKind::Text}});
    append(members, LeaderboardManager::settingMembers());
    append(members, FacebookManager::settingMembers());
    append(members, {{"DesktopSocialNetwork.userId", sw::SettingKind::Text},
                     {"DesktopSocialNetwork.firstName", sw::SettingKind::Text},
                     {"DesktopSocialNetwork.friends", sw::SettingKind::TextList},
                     {"DesktopGameServices.playerName", sw::SettingKind::Text}});
    append(members, TarnelGameSettings::settingMembers());
    return members;
}
