#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analytics/analytics_controller.h"
#include "engine/object.h"
#include "engine/settings.h"

// The one front for analytics: game code calls the class-level operations; each event whose
// switch is on goes to every registered back end in registration order. With no manager in the
// running scenes, or its switch off, an event is dropped. The first manager made stays for the
// whole run; a later copy (the main menu loaded again) removes itself.
class AnalyticsManager : public sw::ComponentOf<AnalyticsManager> {
  public:
    static constexpr const char* TrackBaseMessageID = "AnalyticsManager.TrackBase";
    static constexpr const char* TrackScreenMessageID = "AnalyticsManager.TrackScreen";
    static constexpr const char* TrackLoginMessageID = "AnalyticsManager.TrackLogin";
    static constexpr const char* TrackInviteMessageID = "AnalyticsManager.TrackInvite";
    static constexpr const char* TrackShareMessageID = "AnalyticsManager.TrackShare";
    static constexpr const char* TrackLevelProgressionMessageID =
        "AnalyticsManager.TrackLevelProgression";
    static constexpr const char* TrackMovesAddedMessageID = "AnalyticsManager.TrackMovesAdded";
    static constexpr const char* TrackRateMessageID = "AnalyticsManager.TrackRate";
    static constexpr const char* TrackShowRatePopupMessageID =
        "AnalyticsManager.TrackShowRatePopup";
    static constexpr const char* TrackInterstitialMessageID = "AnalyticsManager.TrackInterstitial";
    static constexpr const char* TrackRewardedVideoMessageID =
        "AnalyticsManager.TrackRewardedVideo";

    AnalyticsManager() = default;
    // A copy starts with no back ends of its own: they register with the object they live on.
    AnalyticsManager(const AnalyticsManager& other);

    // The registered manager of the current Runtime, or none.
    static AnalyticsManager* Instance();

    // Appends a back end; one registered twice hears every event twice. The back end must live at
    // least as long as the manager (the game's lives on the manager's own object).
    void RegisterAnalyticsController(IAnalyticsController& controller);
    const std::vector<IAnalyticsController*>& controllers() const { return _analyticsControllers; }

    static void TrackBase();
    static void TrackScreen(const std::string& screenName);
    static void TrackLogin(const std::string& socialNetwork);
    static void TrackInvite(std::int32_t amount, const std::string& socialNetwork);
    static void TrackShare(const std::string& socialNetwork);
    static void TrackLevelProgression(std::int32_t currentLevel);
    static void TrackMovesAdded();
    static void TrackRate(const std::string& origin);
    static void TrackShowRatePopup(const std::string& origin);
    static void TrackInterstitial();
    static void TrackRewardedVideo();

    // Switches: every one is off unless the settings turn it on.
    bool homeScreen = false;
    bool login = false;
    bool share = false;
    bool invite = false;
    bool rate = false;
    bool levelProgression = false;
    std::vector<std::int32_t> levelsToTrack;  // for the designer; no event reads it
    bool movesAdded = false;
    bool interstitial = false;
    bool rewardedVideo = false;

    // Reads the switches of "AnalyticsManager" in the settings; a missing one stays off.
    void readSettings(const sw::Settings& settings);
    static std::vector<sw::SettingMember> settingMembers();
    // The members of "AnalyticsManager" in the settings and the fields they fill.
    static const sw::SettingFields<AnalyticsManager>& settingFields();

    void awake() override;
    void onDestroy() override;

  private:
    std::vector<IAnalyticsController*> _analyticsControllers;
};
