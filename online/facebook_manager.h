#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/settings.h"
#include "engine/social_network.h"
#include "engine/ui.h"
#include "engine/weak.h"
#include "online/rewarded_invitation_controler.h"

// Tells a screen that a login, a friend list, an invitation or a share has completed.
using UIHandler = std::function<void()>;

// One friend who can be invited, as the network returned it.
class FacebookUserFriend {
  public:
    FacebookUserFriend(std::string id, std::string name, std::string urlImage)
        : name(std::move(name)), id(std::move(id)), urlImage(std::move(urlImage)) {}

    const std::string& Name() const { return name; }
    const std::string& Id() const { return id; }
    const std::string& UrlImage() const { return urlImage; }
    sw::Toggle* ToggleSelected() const { return toggleSelected.get(); }
    void setToggleSelected(sw::Toggle* toggle) { toggleSelected = toggle; }

  private:
    std::string name;
    std::string id;
    std::string urlImage;
    sw::Weak<sw::Toggle> toggleSelected;
};

// The profile picture's texture: made blank, and left blank.
struct ProfileTexture {
    std::string name;
    int width = 0;
    int height = 0;
};

// The game's connection to the social network: login with read permissions, the first name and
// the leaderboard registration, invitable friends, invitations, sharing the game's link, and the
// two daily marks of a successful share or invitation. The first manager made stays for the run.
class FacebookManager : public sw::ComponentOf<FacebookManager> {
  public:
    FacebookManager();

    static FacebookManager* Instance();
    static std::vector<FacebookUserFriend>* FacebookUserFriends();
    static RewardedInvitationControler* RwSControler();
    static RewardedInvitationControler* RwIControler();

    UIHandler uiHandler;
    UIHandler PhotoMapHandler;
    bool enableLoginReward = false;
    bool enableShareReward = false;
    std::string ShareURL;
    std::int32_t rewardForShare = 0;
    RewardedInvitationControler rewardedSControler{"S"};
    std::string inviteMessage = "Come play this great game!";
    std::int32_t maxFriendInList = 15;
    std::int32_t minimFriendsToBeRewarded = 10;
    std::int32_t friendsImportLimit = 500;
    std::int32_t rewardForInvite = 0;
    RewardedInvitationControler rewardedIControler{"I"};
    std::optional<ProfileTexture> texture;
    std::vector<FacebookUserFriend> facebookUserFriends;
    bool isInvite = false;
    std::int32_t friendsInvited = 0;

    void Login(bool isInviteLogin);
    void Login(bool isInviteLogin, UIHandler screenHandler, UIHandler mapPhotoHandler);
    void ShareGame();
    void SendInvites(const std::vector<std::string>& tokens);

    void awake() override;
    void start() override;
    void onApplicationPause(bool paused) override;
    void onDestroy() override;

    static std::vector<sw::SettingMember> settingMembers();
    // The members of "FacebookManager" in the settings and the fields they fill.
    static const sw::SettingFields<FacebookManager>& settingFields();

  private:
    sw::SocialNetwork* sdk() const;
    bool loggedIn() const;
    void initialiseSdk();
    void OnInitComplete();
    void OnHideGame(bool isGameShown);
    void AuthCallback(const sw::SocialLoginResult& result);
    void GetScores();
    void FBAPICallbackName(const sw::SocialGraphResult& result);
    void GetFriendList();
    void FBAPICallbackFriends(const sw::SocialGraphResult& result);
    void GetUserPicture();
    sw::Routine SetupMapImage();
    void ShareCallback(const sw::SocialShareResult& result);
    void InviteCallback(const sw::SocialAppRequestResult& result);
    // The first name of a graph reply's raw text; none when it has none.
    std::optional<std::string> firstNameOf(const sw::SocialGraphResult& result) const;
    // Asks the network for the user's first name, saves it as "userName" and registers the
    // leaderboard player with it: always after a login, and after a restored one only when the
    // saved player is not this user's (or a registration is already under way).
    void registerWithName(const std::string& userId, const std::string& accessToken, bool restored);

    bool duplicate_ = false;
};

// A button that shares the game's link, or logs in first when nobody is.
class ShareButton : public sw::ComponentOf<ShareButton> {
  public:
    void start() override;
    void Share();
};
