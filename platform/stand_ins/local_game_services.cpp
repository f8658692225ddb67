/*
 * Plays the game's sign-in, achievement and score services on this machine. Requests that take a
 * callback are posted to a LaterCalls pump and do their work when it runs them, in the order they
 * were posted. Sign-in has to come first: until a posted authenticate has run, progress and scores
 * are answered false and not recorded. Achievement progress lives in memory and is gone with the
 * process, while best scores and the day of the sign-in note go to the prefs.
 */
#include "platform/stand_ins/local_game_services.h"

#include <cstdlib>
#include <map>

#include "engine/numbers.h"
#include "engine/runtime.h"
#include "platform/stand_ins/later.h"
#include "platform/stand_ins/sheet.h"

namespace sw::platform {

namespace {

// The local day ("2026-05-03") the sign-in note was last shown.
constexpr const char* kNoteDayKey = "DesktopGameServices::noteDay";

// Held through a shared_ptr that posted calls copy. The pump sits on a persistent object of the
// Runtime, so a call may run after the service object is gone and still needs valid state.
struct State {
    std::string playerName;
    bool authenticated = false;
    std::map<std::string, double> progress;
};

class LocalGameServices final : public GameServices {
  public:
    // The name is read once, here; a later change of the setting is not picked up.
    explicit LocalGameServices(Runtime& runtime)
        : runtime_(runtime), later_(runtime, "GameServicesSDK"), state_(std::make_shared<State>()) {
        state_->playerName =
            runtime.settings().getString("DesktopGameServices.playerName", "Local player");
    }

    void authenticate(std::function<void(bool)> done) override {
        later_.post([rt = &runtime_, state = state_, done = std::move(done)] {
            // Only the change from signed out to signed in is logged and noted; a repeated request
            // just answers true.
            const bool first = !state->authenticated;
            state->authenticated = true;
            if (first) {
                rt->log().info("Game services: signed in as " + state->playerName);
                // The note once a day at most: a player who knows it needs no daily reminder.
                const std::string today = rt->time().wallClockText().substr(0, 10);
                // With "2026-05-03" kept, another start on that day logs the sign-in but shows no
                // note.
                if (rt->prefs().getString(kNoteDayKey, "") != today) {
                    rt->prefs().setString(kNoteDayKey, today);
                    showToast(*rt, "GameServicesNote",
                              "Game services: signed in as " + state->playerName);
                }
            }
            if (done) {
                done(true);
            }
        });
    }
    bool isAuthenticated() const override { return state_->authenticated; }
    std::string playerName() const override { return state_->playerName; }

    void loadFriends(std::function<void(bool)> done) override {
        later_.post([state = state_, done = std::move(done)] {
            if (done) {
                // True means signed in, not that friends were found; friends() stays empty.
                done(state->authenticated);
            }
        });
    }
    std::vector<std::string> friends() const override { return {}; }
    void loadAchievements(std::function<void(std::vector<Achievement>)> done) override {
        later_.post([state = state_, done = std::move(done)] {
            std::vector<Achievement> list;
            // Needs no sign-in. The map is ordered, so the list comes sorted by id.
            for (const auto& [id, percent] : state->progress) {
                list.push_back({id, percent});
            }
            if (done) {
                done(list);
            }
        });
    }
    void loadAchievementDescriptions(
        std::function<void(std::vector<AchievementDescription>)> done) override {
        later_.post([done = std::move(done)] {
            if (done) {
                done({});
            }
        });
    }
    void reportProgress(const std::string& achievementId, double percent,
                        std::function<void(bool)> done) override {
        later_.post([state = state_, achievementId, percent, done = std::move(done)] {
            // Checked when the call runs, not when it was posted: an authenticate posted just
            // before, even in the same frame, already counts.
            const bool ok = state->authenticated;
            if (ok) {
                state->progress[achievementId] = percent;
            }
            if (done) {
                done(ok);
            }
        });
    }
    void showAchievements() override {
        showToast(runtime_, "GameServicesNote", "Achievements: none yet");
    }

    void reportScore(const std::string& leaderboardId, std::int64_t score,
                     std::function<void(bool)> done) override {
        later_.post([rt = &runtime_, state = state_, leaderboardId, score, done = std::move(done)] {
            if (!state->authenticated) {
                if (done) {
                    done(false);
                }
                return;
            }
            const std::string key = "DesktopGameServices::best_" + leaderboardId;
            const std::string kept = rt->prefs().getString(key, "");
            const std::optional<long long> best = sw::parseWholeNumber<long long>(kept);
            // Kept text that gives no number lets any score in, even 0. Otherwise the score must
            // be strictly greater: with 1200 kept, 1200 writes nothing and 1201 replaces it.
            if (!best || score > *best) {
                rt->prefs().setString(key, std::to_string(score));
                rt->log().info("Game services: best total " + std::to_string(score) + " on " +
                               leaderboardId);
            }
            if (done) {
                // True means the score was accepted, not that it is a new best.
                done(true);
            }
        });
    }

  private:
    Runtime& runtime_;
    LaterCalls later_;
    std::shared_ptr<State> state_;
};

}  // namespace

std::unique_ptr<GameServices> createLocalGameServices(Runtime& runtime) {
    return std::make_unique<LocalGameServices>(runtime);
}

}  // namespace sw::platform
