#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/game_services.h"

namespace sw {
class Runtime;
}

// GameManager's game-services operations. GameManager lives below this room, so it reaches them
// through its sign-in and score hooks, which installGameCenterHooks sets.
namespace GameCenter {

// Sets GameManager's hooks to initGameCenter and submitGameCenter (once; later calls keep them).
void installGameCenterHooks(sw::Runtime& runtime);

void initGameCenter();
void HandleAuthenticated(bool success);
void HandleFriendsLoaded(bool success);
void HandleAchievementsLoaded(const std::vector<sw::Achievement>& achievements);
void HandleAchievementDescriptionsLoaded(const std::vector<sw::AchievementDescription>& list);
void submitGameCenter();
void ReportScore(const std::string& leaderboardId, std::int64_t score);
void ReportProgress(const std::string& achievementId, double progress);
void HandleProgressReported(bool success);
void ShowAchievements();
void ShowLeaderboard();

}  // namespace GameCenter
