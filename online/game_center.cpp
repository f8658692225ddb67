/*
 * Links GameManager's sign-in and score hooks to the platform's game services. A sign-in passes
 * HandleAuthenticated as its callback; on success that starts the loads, sets GameManager's
 * isAuthored and submits the best score. Score submission through the hook does nothing until that
 * flag is set, and calls to the services are skipped when the runtime has none.
 */
#include "online/game_center.h"

#include "core/const.h"
#include "core/game_data.h"
#include "core/game_manager.h"
#include "engine/runtime.h"

namespace GameCenter {

namespace {

sw::GameServices* services() {
    return sw::Runtime::current().service<sw::GameServices>();
}

}  // namespace

void installGameCenterHooks(sw::Runtime& runtime) {
    (void)runtime;
    GameManager& manager = GameManager::getInstance();
    // A hook that is already set is kept, so a handler installed earlier wins and repeated
    // installs change nothing.
    if (!manager.signInHook) {
        manager.signInHook = initGameCenter;
    }
    if (!manager.submitScoreHook) {
        manager.submitScoreHook = submitGameCenter;
    }
}

void initGameCenter() {
    if (sw::GameServices* api = services()) {
        api->authenticate(HandleAuthenticated);
    }
}

void HandleAuthenticated(bool success) {
    sw::GameServices* api = services();
    // A failed sign-in leaves isAuthored as it was and loads nothing.
    if (!success || api == nullptr) {
        return;
    }
    api->loadFriends(HandleFriendsLoaded);
    api->loadAchievements(HandleAchievementsLoaded);
    api->loadAchievementDescriptions(HandleAchievementDescriptionsLoaded);
    // Must be set before submitGameCenter, which returns at once while it is false.
    GameManager::getInstance().isAuthored = true;
    submitGameCenter();
}

void HandleFriendsLoaded(bool success) {
    if (sw::GameServices* api = services(); success && api != nullptr) {
        [[maybe_unused]] const std::vector<std::string> friends = api->friends();
    }
}

void HandleAchievementsLoaded(const std::vector<sw::Achievement>&) {}

void HandleAchievementDescriptionsLoaded(const std::vector<sw::AchievementDescription>&) {}

void submitGameCenter() {
    if (!GameManager::getInstance().isAuthored) {
        return;
    }
    sw::Runtime::current().log().info("submitting score...");
    ReportScore(Const::LEADER_BOARD_ID,
                static_cast<std::int64_t>(GameData::getInstance().bestScore));
}

// The total goes to the platform's board under the leaderboard id (the desktop stand-in keeps
// the best total it was given).
void ReportScore(const std::string& leaderboardId, std::int64_t score) {
    if (sw::GameServices* api = services()) {
        api->reportScore(leaderboardId, score, [](bool) {});
    }
}

void ReportProgress(const std::string& achievementId, double progress) {
    sw::GameServices* api = services();
    // Asks the service itself rather than isAuthored; progress reported while nobody is signed in
    // is dropped, not queued.
    if (api != nullptr && api->isAuthenticated()) {
        api->reportProgress(achievementId, progress, HandleProgressReported);
    }
}

void HandleProgressReported(bool) {}

void ShowAchievements() {
    sw::GameServices* api = services();
    if (api != nullptr && api->isAuthenticated()) {
        api->showAchievements();
    }
}

void ShowLeaderboard() {}

}  // namespace GameCenter
