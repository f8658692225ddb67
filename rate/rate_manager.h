#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/settings.h"

// Called when the rate form closes.
using CloseCallback = std::function<void()>;

// A designer's tag on an object; the rate form's rate button carries "OK_button".
class ObjectTag : public sw::ComponentOf<ObjectTag> {
  public:
    std::string tag;
};

// Asks the player to rate the game. The automatic prompt waits for enough play time, counted
// across runs, and in release builds for enough levels passed; a player who rated is never asked
// automatically again. The main menu's rate button shows the form whatever the rules say.
class RateManager : public sw::ComponentOf<RateManager> {
  public:
    // Where the rate button sends the player.
    enum class Store { Android, IOS, Desktop };

    static constexpr const char* StoreKeyGameTime = "RateManager::gameTime";
    static constexpr const char* StoreKeyNextInterval = "RateManager::nextInterval";
    static constexpr const char* StoreKeyRated = "RateManager::rated";

    static RateManager* Instance();

    // Stores the callback, decides, and shows the form when the answer is yes.
    bool tryToShowRate(CloseCallback callback = {});
    // Stores the callback and shows the form without deciding.
    void showRate(CloseCallback callback = {});
    bool makeDecision();
    void launchForm();
    void closeEvent();
    void rateEvent();

    // Levels the player has passed: the level rule follows the saved progress.
    std::int32_t _maxLevel() const;
    // Play seconds so far: earlier runs plus this one's game clock.
    float playSeconds() const;

    std::string rateAndroidURL = "market://details?id=";
    std::string rateIOSURL = "https://apps.apple.com/app/id";
    // The desktop has no store: the rate button opens the game's web page.
    std::string rateDesktopURL;
    Store store = currentStore();
    std::int32_t firstTriggerInMinutes = 90;
    std::int32_t intervalMinutes = 20;
    std::int32_t afterLevel = 20;
    CloseCallback closeCallback;
    sw::Weak<sw::GameObject> rateDialog;  // the form's template, its root a canvas
    float _gameTime = 0;
    std::int32_t _nextInterval = 0;
    sw::Weak<sw::GameObject> dialog;  // the form now shown
    std::string OK_button_tag = "OK_button";

    void readSettings(const sw::Settings& settings);
    static std::vector<sw::SettingMember> settingMembers();
    // The members of "RateManager" in the settings and the fields they fill.
    static const sw::SettingFields<RateManager>& settingFields();
    static Store currentStore();

    void awake() override;
    void start() override;
    void onDisable() override;
    void onDestroy() override;
    void onApplicationPause(bool paused) override;

  private:
    // Writes the play time and the threshold and flushes them to storage.
    void save();
    bool loaded_ = false;  // nothing is written before the saved values have been read
};
