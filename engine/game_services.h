#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sw {

struct Achievement {
    std::string id;
    double percentComplete = 0;
};

struct AchievementDescription {
    std::string id;
    std::string title;
    std::string description;
};

// The platform's game services (a local player, friends, achievements, a score board), as the
// game reaches them. Every callback comes on the main thread, once per request, and never from
// inside the call that made the request.
class GameServices {
  public:
    virtual ~GameServices() = default;

    // Signs the local player in; `done` tells whether that worked.
    virtual void authenticate(std::function<void(bool success)> done) = 0;
    virtual bool isAuthenticated() const = 0;
    virtual std::string playerName() const = 0;

    virtual void loadFriends(std::function<void(bool success)> done) = 0;
    // The local player's friends as last loaded.
    virtual std::vector<std::string> friends() const = 0;
    virtual void loadAchievements(std::function<void(std::vector<Achievement>)> done) = 0;
    virtual void loadAchievementDescriptions(
        std::function<void(std::vector<AchievementDescription>)> done) = 0;
    virtual void reportProgress(const std::string& achievementId, double percent,
                                std::function<void(bool success)> done) = 0;
    virtual void showAchievements() = 0;

    // Hands a score to the named board.
    virtual void reportScore(const std::string& leaderboardId, std::int64_t score,
                             std::function<void(bool success)> done) = 0;
};

}  // namespace sw
