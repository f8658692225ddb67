#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/social_network.h"
#include "platform/stand_ins/later.h"

namespace sw {
class Runtime;
}

namespace sw::platform {

// The player the stand-in social network signs in: "DesktopSocialNetwork" in the settings.
struct StandInSocialProfile {
    std::string userId = "100001";
    std::string firstName = "Player";
    std::vector<std::string> friends = {"Ana", "Ben", "Cleo"};  // the invitable friends' names

    static StandInSocialProfile fromSettings(const Settings& settings);
};

// The login half of the stand-in social network, a player can see and a script can drive:
// - login shows a sign-in sheet ("SocialSignInSheet": "btnSocialSignIn", "btnSocialCancel") for
//   the profile; cancel answers "cancelled". The login is kept in the saved data, so the next run
//   starts logged in;
// - graph requests answer "/me?fields=first_name" and the invitable-friends query from the
//   profile, anything else with an error;
// - a feed share opens the link with the URL opener and succeeds;
// - an app request shows a sheet ("SocialInviteSheet": "btnSocialSend", "btnSocialCancel") and
//   succeeds unless cancelled.
// Every answer comes once, on the main thread, a frame or more after the request. The access
// token is made at each login and only held in memory.
// What the sign-in sheet says the game may read, in plain words ("Strokewise may see your name and
// profile picture, your email address and which of your friends play."), never the raw ids.
std::string readPermissionsInWords(const std::vector<std::string>& permissions);

class SheetSocialLogin : public SocialNetwork {
  public:
    explicit SheetSocialLogin(Runtime& runtime);

    bool isLoggedIn() const override;
    void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> done) override;
    std::optional<SocialAccessToken> currentAccessToken() const override;
    void graphRequest(const std::string& query,
                      std::function<void(const SocialGraphResult&)> done) override;
    void feedShare(const SocialFeedShare& share,
                   std::function<void(const SocialShareResult&)> done) override;
    void appRequest(const SocialAppRequest& request,
                    std::function<void(const SocialAppRequestResult&)> done) override;

    static constexpr const char* kSessionKey = "DesktopSocialNetwork::session";

  private:
    // The answer to a graph query, as the network's servers would give it.
    static SocialGraphResult answerGraph(const StandInSocialProfile& profile, bool loggedIn,
                                         const std::string& query);
    void startSession();

    Runtime& loginRuntime_;
    LaterCalls later_;
    StandInSocialProfile profile_;
    std::shared_ptr<std::optional<SocialAccessToken>> token_;
};

}  // namespace sw::platform
