/*
 * Connects the game to a social network service: login, leaderboard registration, invitable
 * friends, shares and invites. The first manager to wake takes a weak per-runtime slot; the static
 * accessors and the SDK's start-up answers go through that slot, while other replies return
 * through a weak pointer to the manager that asked. Waking either reports the activation or starts
 * the SDK. OnInitComplete then handles a restored login and AuthCallback a fresh one, and both
 * fetch the first name before the player is registered. The screen handlers given to Login are
 * kept and called again by later replies.
 */
#include "online/facebook_manager.h"

#include "analytics/analytics_manager.h"
#include "engine/runtime.h"
#include "online/leaderboard_manager.h"

namespace {

struct LiveFacebookManager {
    sw::Weak<FacebookManager> instance;
};

// Registers the social user with the leaderboard, then brings the player's progress on the
// service into the saved progress.
void registerAndSync(LeaderboardManager& board, const std::string& userId, const std::string& name,
                     const std::string& accessToken) {
    // Held weakly in case the board is gone when the callback runs. Progress is synced only if the
    // board then has a valid player, so a failed registration brings nothing in.
    sw::Weak<LeaderboardManager> registering(&board);
    board.AddPlayer(
        userId, name,
        [registering] {
            LeaderboardManager* done = registering.get();
            if (done != nullptr && done->IsValidPlayer()) {
                done->SyncProgress();
            }
        },
        accessToken);
}

const std::vector<std::string> kReadPermissions = {"public_profile", "email", "user_friends"};

}  // namespace

FacebookManager::FacebookManager() = default;

FacebookManager* FacebookManager::Instance() {
    sw::Runtime* runtime = sw::Runtime::currentOrNull();
    // The slot's existence is asked first, so a lookup made before any manager woke returns null
    // without creating an empty slot.
    if (runtime == nullptr || !runtime->hasSingleton<LiveFacebookManager>()) {
        return nullptr;
    }
    return runtime->singleton<LiveFacebookManager>().instance.get();
}

// The pointer leads into the live manager itself, as do those of the two accessors below, so it
// must not be kept beyond that manager's life.
std::vector<FacebookUserFriend>* FacebookManager::FacebookUserFriends() {
    FacebookManager* live = Instance();
    return live != nullptr ? &live->facebookUserFriends : nullptr;
}

RewardedInvitationControler* FacebookManager::RwSControler() {
    FacebookManager* live = Instance();
    return live != nullptr ? &live->rewardedSControler : nullptr;
}

RewardedInvitationControler* FacebookManager::RwIControler() {
    FacebookManager* live = Instance();
    return live != nullptr ? &live->rewardedIControler : nullptr;
}

const sw::SettingFields<FacebookManager>& FacebookManager::settingFields() {
    // The table is built on the first call and then shared: awake fills the fields from it and
    // settingMembers lists the same names, so a new setting needs one entry here.
    static const sw::SettingFields<FacebookManager> fields{
        "FacebookManager",
        {{"enableLoginReward", &FacebookManager::enableLoginReward},
         {"enableShareReward", &FacebookManager::enableShareReward},
         {"ShareURL", &FacebookManager::ShareURL},
         {"rewardForShare", &FacebookManager::rewardForShare},
         {"inviteMessage", &FacebookManager::inviteMessage},
         {"maxFriendInList", &FacebookManager::maxFriendInList},
         {"minimFriendsToBeRewarded", &FacebookManager::minimFriendsToBeRewarded},
         {"friendsImportLimit", &FacebookManager::friendsImportLimit},
         {"rewardForInvite", &FacebookManager::rewardForInvite}}};
    return fields;
}

std::vector<sw::SettingMember> FacebookManager::settingMembers() {
    return settingFields().members();
}

// Null when the runtime has no such service. Callers check for that, directly or through loggedIn,
// so the game also runs without a social network.
sw::SocialNetwork* FacebookManager::sdk() const {
    return runtime().service<sw::SocialNetwork>();
}

bool FacebookManager::loggedIn() const {
    sw::SocialNetwork* network = sdk();
    return network != nullptr && network->isLoggedIn();
}

void FacebookManager::awake() {
    sw::Runtime& rt = runtime();
    auto& live = rt.singleton<LiveFacebookManager>();
    // The flag is set before the object is destroyed because onDestroy and onApplicationPause read
    // it to stand aside. A duplicate also leaves the settings unread; the values that count are
    // those of the registered manager.
    if (live.instance && live.instance.get() != this) {
        duplicate_ = true;
        rt.destroy(gameObject());
    } else {
        live.instance = this;
        settingFields().read(rt.settings(), *this);
    }
    // A duplicate goes at the end of the frame, but still reports the activation first.
    rt.markPersistent(gameObject());
    sw::SocialNetwork* network = sdk();
    if (network == nullptr) {
        return;
    }
    // A running SDK takes the activation report at once. Otherwise the report waits for
    // OnInitComplete, which the initialisation calls when it is done.
    if (network->isInitialized()) {
        network->activateApp();
    } else {
        initialiseSdk();
    }
}

void FacebookManager::onDestroy() {
    if (duplicate_) {
        return;
    }
    auto& live = runtime().singleton<LiveFacebookManager>();
    // The slot is emptied only by the manager it names, so the end of an older one cannot
    // unregister its successor.
    if (live.instance.get() == this) {
        live.instance = nullptr;
    }
}

// The SDK's answers go to the live manager; a manager that has gone hears nothing.
void FacebookManager::initialiseSdk() {
    // The callbacks capture nothing and look up the manager when they run, so a start-up begun by
    // a duplicate still completes on the registered one.
    if (sw::SocialNetwork* network = sdk()) {
        network->initialize(
            [] {
                if (FacebookManager* live = Instance()) {
                    live->OnInitComplete();
                }
            },
            [](bool isGameShown) {
                if (FacebookManager* live = Instance()) {
                    live->OnHideGame(isGameShown);
                }
            });
    }
}

void FacebookManager::start() {
    if (FacebookManager* live = Instance()) {
        live->rewardedIControler.Init();
        if (enableShareReward) {
            live->rewardedSControler.Init();
        }
    }
}

void FacebookManager::onApplicationPause(bool paused) {
    sw::SocialNetwork* network = sdk();
    // Only the return from a pause matters here, and a duplicate leaves it to the live manager. An
    // SDK that is still not initialised gets another try.
    if (paused || duplicate_ || network == nullptr) {
        return;
    }
    if (network->isInitialized()) {
        network->activateApp();
    } else {
        initialiseSdk();
    }
}

void FacebookManager::OnHideGame(bool isGameShown) {
    runtime().log().info(std::string("FBManager Is game showing? ") +
                         (isGameShown ? "True" : "False"));
}

std::optional<std::string> FacebookManager::firstNameOf(const sw::SocialGraphResult& result) const {
    // An error or an empty reply gives no name silently; unreadable JSON, a missing first_name or
    // one that is not text is logged first. A reply such as {"first_name": 5} parses but fails the
    // kind test. In each case registerWithName stops without saving or registering anything.
    if (!result.error.empty() || result.rawResult.empty()) {
        return std::nullopt;
    }
    auto parsed = sw::readSocialJson(result.rawResult);
    const sw::SocialValue* name = parsed ? parsed->find("first_name") : nullptr;
    if (name == nullptr || name->kind != sw::SocialValue::Kind::Text) {
        runtime().log().info("The first-name reply holds no first name");
        return std::nullopt;
    }
    return name->text;
}

void FacebookManager::OnInitComplete() {
    sw::SocialNetwork* network = sdk();
    if (network == nullptr) {
        return;
    }
    // Reported before the login test, so the activation also counts for players who are not logged
    // in.
    network->activateApp();
    if (!network->isLoggedIn()) {
        runtime().log().info("User cancelled login");
        return;
    }
    // A restored login keeps the leaderboard player signed in: the saved player when it is this
    // social user's on this service (its progress elsewhere comes in), else a registration, so
    // one that failed in an earlier run is tried again and a changed user or service registers
    // anew.
    const std::optional<sw::SocialAccessToken> token = network->currentAccessToken();
    // Without a token both strings are empty, and the restored registration below then stops at
    // its test for an empty user id.
    const std::string userId = token ? token->userId : std::string();
    const std::string accessToken = token ? token->tokenString : std::string();
    if (LeaderboardManager* board = LeaderboardManager::Instance();
        board != nullptr && board->IsPlayerOf(userId)) {
        board->SyncProgress();
    }
    // Called for a player the board already knows too, because the reply also refreshes the saved
    // userName. Passing true is what keeps such a player from being registered again.
    registerWithName(userId, accessToken, true);
    sw::PrefsStore& prefs = runtime().prefs();
    prefs.setInt("loginfb", 1);
    prefs.save();
    if (auto* friends = FacebookUserFriends(); friends != nullptr && friends->empty()) {
        GetFriendList();
    }
    GetUserPicture();
    GetScores();
}

void FacebookManager::Login(bool isInviteLogin) {
    // Stored before the request because the replies depend on it: after a plain login AuthCallback
    // calls uiHandler, while after an invite login the call is left to FBAPICallbackFriends, once
    // the friends have been handled.
    isInvite = isInviteLogin;
    sw::SocialNetwork* network = sdk();
    if (network == nullptr) {
        runtime().log().info("Social network: not available, no login");
        return;
    }
    sw::Weak<FacebookManager> self(this);
    network->logInWithReadPermissions(kReadPermissions,
                                      [self](const sw::SocialLoginResult& result) {
                                          if (FacebookManager* manager = self.get()) {
                                              manager->AuthCallback(result);
                                          }
                                      });
}

void FacebookManager::Login(bool isInviteLogin, UIHandler screenHandler,
                            UIHandler mapPhotoHandler) {
    // Both handlers must be in place before the login starts, as its reply uses them. They stay
    // set afterwards, so shares and invites call uiHandler too, and a Login without handlers keeps
    // the earlier ones.
    uiHandler = std::move(screenHandler);
    PhotoMapHandler = std::move(mapPhotoHandler);
    Login(isInviteLogin);
}

// Success is judged by the network's own login state rather than by the result passed in.
void FacebookManager::AuthCallback(const sw::SocialLoginResult&) {
    sw::SocialNetwork* network = sdk();
    if (network == nullptr || !network->isLoggedIn()) {
        runtime().log().info("User cancelled login");
        return;
    }
    // The registration takes the user id and, as the proof a reinstalled game has, the token
    // of this login; neither is logged.
    const std::optional<sw::SocialAccessToken> token = network->currentAccessToken();
    const std::string userId = token ? token->userId : std::string();
    const std::string accessToken = token ? token->tokenString : std::string();
    // Passing false registers the player whenever a first name can be read, even if the board
    // already knows this user.
    registerWithName(userId, accessToken, false);
    AnalyticsManager::TrackLogin("FB");
    if (auto* friends = FacebookUserFriends(); friends != nullptr && friends->empty()) {
        GetFriendList();
    }
    sw::PrefsStore& prefs = runtime().prefs();
    if (prefs.getInt("loginfbrw", 0) != 1) {
        prefs.setInt("loginfbrw", 1);
    }
    prefs.save();
    if (!isInvite && uiHandler) {
        uiHandler();
    }
    GetUserPicture();
    GetScores();
}

void FacebookManager::registerWithName(const std::string& userId, const std::string& accessToken,
                                       bool restored) {
    sw::SocialNetwork* network = sdk();
    if (network == nullptr) {
        return;
    }
    sw::Weak<FacebookManager> self(this);
    // The id and the token are copied into the callback because the caller's strings may be gone
    // when the reply arrives; the manager is held weakly for the same reason.
    network->graphRequest("/me?fields=first_name", [self, userId, accessToken,
                                                    restored](const sw::SocialGraphResult& result) {
        FacebookManager* manager = self.get();
        if (manager == nullptr) {
            return;
        }
        auto name = manager->firstNameOf(result);
        if (!name) {
            return;
        }
        // The name is saved before the board is looked up, so it is kept even when there is no
        // leaderboard.
        sw::PrefsStore& prefs = manager->runtime().prefs();
        prefs.setString("userName", *name);
        prefs.save();
        LeaderboardManager* board = LeaderboardManager::Instance();
        if (board == nullptr) {
            if (!restored) {
                manager->runtime().log().info("No leaderboard to register the player with");
            }
            return;
        }
        // A fresh login registers without further tests. A restored one needs a user id, a board
        // whose player is someone else, and no registration under way. The tests are made when the
        // reply arrives, not when the request is sent, so a registration that began in between is
        // not doubled.
        if (!restored ||
            (!userId.empty() && !board->IsPlayerOf(userId) && !board->isAddingPlayerToDB)) {
            registerAndSync(*board, userId, *name, accessToken);
        }
    });
}

void FacebookManager::GetScores() {
    sw::Weak<FacebookManager> self(this);
    if (sw::SocialNetwork* network = sdk()) {
        // The reply is used for its error text alone; a successful one changes nothing.
        network->graphRequest("/me?fields=first_name", [self](const sw::SocialGraphResult& result) {
            if (FacebookManager* manager = self.get()) {
                manager->FBAPICallbackName(result);
            }
        });
    }
}

void FacebookManager::FBAPICallbackName(const sw::SocialGraphResult& result) {
    if (!result.error.empty()) {
        runtime().log().error(result.error);
    }
}

void FacebookManager::GetFriendList() {
    FacebookManager* live = Instance();
    // A true loggedIn also proves that sdk() is not null, which the request below relies on. A
    // list that is already filled is not loaded again.
    if (!loggedIn() || live == nullptr || !live->facebookUserFriends.empty()) {
        return;
    }
    live->facebookUserFriends.clear();
    sw::Weak<FacebookManager> self(this);
    // With friendsImportLimit at 50, for example, the path becomes
    // /me?fields=invitable_friends.limit(50).fields(id,name,picture).
    sdk()->graphRequest("/me?fields=invitable_friends.limit(" + std::to_string(friendsImportLimit) +
                            ").fields(id,name,picture)",
                        [self](const sw::SocialGraphResult& result) {
                            if (FacebookManager* manager = self.get()) {
                                manager->FBAPICallbackFriends(result);
                            }
                        });
}

void FacebookManager::FBAPICallbackFriends(const sw::SocialGraphResult& result) {
    sw::Log& log = runtime().log();
    log.info("fbApiCallback friends");
    // An error returns before the uiHandler call at the end, whereas a reply without
    // invitable_friends is logged and still reaches it.
    if (!result.error.empty()) {
        log.info("Error" + result.error);
        return;
    }
    const sw::SocialValue* invitable =
        result.resultDictionary ? result.resultDictionary->find("invitable_friends") : nullptr;
    FacebookManager* live = Instance();
    if (invitable == nullptr) {
        log.info("Cant Get Invitable Friends");
    } else if (live != nullptr && !live->facebookUserFriends.empty()) {
        // Two loads were asked for before the first answer: the list is already filled.
        log.info("Invitable friends already loaded; this reply is not added");
    } else if (live != nullptr) {
        const sw::SocialValue* data = invitable->find("data");
        // An empty list for a reply whose data is missing or is not a list: the loop then runs
        // zero times. It is a named local because entries is a reference and needs an object that
        // outlives the loop.
        const std::vector<sw::SocialValue> none;
        const auto& entries =
            data != nullptr && data->kind == sw::SocialValue::Kind::List ? data->items : none;
        int skipped = 0;
        for (const sw::SocialValue& entry : entries) {
            const sw::SocialValue* id = entry.find("id");
            const sw::SocialValue* name = entry.find("name");
            const sw::SocialValue* picture = entry.find("picture");
            const sw::SocialValue* pictureData =
                picture != nullptr ? picture->find("data") : nullptr;
            const sw::SocialValue* url =
                pictureData != nullptr ? pictureData->find("url") : nullptr;
            // The null tests must come before the kind tests, which read through the pointers. An
            // incomplete entry is dropped whole rather than added half filled: of three entries,
            // one of them without a picture, two are added and skipped ends at 1.
            if (id == nullptr || name == nullptr || url == nullptr ||
                id->kind != sw::SocialValue::Kind::Text ||
                name->kind != sw::SocialValue::Kind::Text ||
                url->kind != sw::SocialValue::Kind::Text) {
                ++skipped;
                continue;
            }
            live->facebookUserFriends.emplace_back(id->text, name->text, url->text);
        }
        if (skipped > 0) {
            log.info("Skipped " + std::to_string(skipped) +
                     " invitable friends without an id, a name or a picture");
        }
    }
    // This is the call AuthCallback held back for an invite login. It is made after the list is
    // filled, so the screen can show the friends, and also when nothing was added.
    if (isInvite && uiHandler) {
        uiHandler();
    }
}

void FacebookManager::GetUserPicture() {
    runtime().log().info("Facebook URL");
    // Set before the routine starts, so SetupMapImage finds a texture on its first pass and need
    // not wait a frame.
    texture = ProfileTexture{"userProfileImage", 128, 128};
    if (PhotoMapHandler) {
        runtime().startRoutine(*this, SetupMapImage());
    }
}

sw::Routine FacebookManager::SetupMapImage() {
    while (true) {
        if (texture) {
            // Tested again although GetUserPicture already did: a Login during the wait may have
            // put an empty handler in its place.
            if (PhotoMapHandler) {
                PhotoMapHandler();
            }
            co_return;
        }
        co_await sw::nextFrame();
    }
}

void FacebookManager::ShareGame() {
    sw::SocialNetwork* network = sdk();
    if (network == nullptr || !network->isLoggedIn()) {
        // Without a session the request turns into a plain login. The share is not remembered, so
        // it has to be asked for again after the login.
        Login(false);
        runtime().log().info("not logged, logging");
        return;
    }
    sw::SocialFeedShare share;
    share.toId = "";
    share.link = ShareURL;
    share.mediaSource = "";
    sw::Weak<FacebookManager> self(this);
    network->feedShare(share, [self](const sw::SocialShareResult& result) {
        if (FacebookManager* manager = self.get()) {
            manager->ShareCallback(result);
        }
    });
}

void FacebookManager::ShareCallback(const sw::SocialShareResult& result) {
    // A cancelled or failed share stops here, before the reward check, the screen handler and the
    // analytics, so none of them counts it.
    if (result.cancelled || !result.error.empty()) {
        runtime().log().info("ShareLink Error: " + result.error);
        return;
    }
    if (FacebookManager* live = Instance()) {
        // Uses the live manager's controller because that is the one start initialised, whichever
        // manager received the reply.
        live->rewardedSControler.CheckInvitation();
    }
    if (uiHandler) {
        uiHandler();
    }
    AnalyticsManager::TrackShare("FB");
}

void FacebookManager::SendInvites(const std::vector<std::string>& tokens) {
    sw::SocialNetwork* network = sdk();
    if (network == nullptr) {
        runtime().log().info("Invite error: the social network is not available");
        return;
    }
    sw::SocialAppRequest request;
    request.message = inviteMessage;
    request.to = tokens;
    sw::Weak<FacebookManager> self(this);
    network->appRequest(request, [self](const sw::SocialAppRequestResult& result) {
        if (FacebookManager* manager = self.get()) {
            manager->InviteCallback(result);
        }
    });
    friendsInvited = static_cast<std::int32_t>(tokens.size());
}

void FacebookManager::InviteCallback(const sw::SocialAppRequestResult& result) {
    runtime().log().info("Invite CallBack" + result.rawResult);
    if (!result.cancelled) {
        if (FacebookManager* live = Instance()) {
            live->rewardedIControler.CheckInvitation();
        }
        if (uiHandler) {
            uiHandler();
        }
        AnalyticsManager::TrackInvite(friendsInvited, "FB");
    }
    // Cleared after a cancelled request as well, so its count is not left over for a later report.
    friendsInvited = 0;
}

void ShareButton::start() {
    if (sw::Button* button = gameObject().getComponent<sw::Button>()) {
        // Listeners already on the button are removed first; a second one would start a second
        // share on the same click. The new one finds the component through the object it is given,
        // so it holds no pointer to this ShareButton.
        button->onClick.clear();
        button->addListener([](sw::GameObject& self) {
            if (ShareButton* share = self.getComponent<ShareButton>()) {
                share->Share();
            }
        });
    }
}

void ShareButton::Share() {
    FacebookManager* manager = FacebookManager::Instance();
    if (manager == nullptr) {
        runtime().log().info("Share: no social network manager");
        return;
    }
    sw::SocialNetwork* network = runtime().service<sw::SocialNetwork>();
    // ShareGame makes the same test, but the button must know the outcome: when a login is needed
    // it returns here and stays visible for another press.
    if (network == nullptr || !network->isLoggedIn()) {
        manager->Login(false);
        return;
    }
    manager->ShareGame();
    // Hidden once the share has been requested, without waiting for its result.
    gameObject().setActive(false);
}
