#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sw {

// Parameters of one app event, name to value; the game sends none today.
using AppEventParameters = std::map<std::string, std::string>;

// A reply of the network read as JSON: a text (numbers and literals keep their JSON text), a list,
// or a map kept in the order its members came.
struct SocialValue {
    enum class Kind { Text, List, Map };
    Kind kind = Kind::Text;
    std::string text;
    std::vector<SocialValue> items;  // a list's items, or a map's values
    std::vector<std::string> keys;   // a map's member names, beside its values

    // A map's member; none when this is no map or has no such member.
    const SocialValue* find(const std::string& key) const;
};
// The SDK's JSON reader; none for text that is not JSON.
std::optional<SocialValue> readSocialJson(const std::string& text);

struct SocialLoginResult {
    bool cancelled = false;
    std::string error;  // empty on success
};
struct SocialAccessToken {
    std::string userId;
    std::string tokenString;
};
struct SocialGraphResult {
    std::string error;      // empty on success
    std::string rawResult;  // the reply as it came
    std::optional<SocialValue> resultDictionary;
};
struct SocialFeedShare {
    std::string toId;  // "" is the player's own feed
    std::string link;
    std::string linkName, linkCaption, linkDescription;
    std::optional<std::string> picture;
    std::string mediaSource;
};
struct SocialShareResult {
    bool cancelled = false;
    std::string error;
    std::string rawResult;
};
struct SocialAppRequest {
    std::string message;
    std::vector<std::string> to;
    std::optional<std::vector<std::string>> filters, excludeIds;
    std::optional<int> maxRecipients;
    std::string data, title;
};
struct SocialAppRequestResult {
    bool cancelled = false;
    std::string error;
    std::string rawResult;
};

// The social network's client SDK, as the game reaches it. Every callback comes on the main
// thread, exactly once per request, and never from inside the call that made the request.
//
// The app-events half (initialisation, activations, app events) serves analytics; the login half
// (login, graph requests, feed share, app requests) serves the social-network client and is
// declared below it in this same interface.
class SocialNetwork {
  public:
    virtual ~SocialNetwork() = default;

    // --- initialisation and app events

    // Whether initialisation has completed.
    virtual bool isInitialized() const = 0;
    // Starts the SDK; onInitComplete runs once it is ready. onHideGame, when given, is told when
    // the SDK covers the game with its own screens (false) and gives it back (true).
    virtual void initialize(std::function<void()> onInitComplete,
                            std::function<void(bool gameShown)> onHideGame = {}) = 0;
    // Reports that the application became active, for the configured app id.
    virtual void activateApp() = 0;
    // Records one app event; valueToSum is summed by the network's reports.
    virtual void logAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const std::optional<AppEventParameters>& parameters) = 0;

    // --- login, graph requests, feed share, app requests

    // Whether a player is logged in now (a login kept from an earlier run counts).
    virtual bool isLoggedIn() const = 0;
    // Shows the network's login screen; `done` comes once it closes. Read isLoggedIn then.
    virtual void logInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const SocialLoginResult&)> done) = 0;
    // The logged-in player's token; none when nobody is logged in. Never write the token text to
    // a log.
    virtual std::optional<SocialAccessToken> currentAccessToken() const = 0;
    // A GET of a graph path with its query ("/me?fields=first_name").
    virtual void graphRequest(const std::string& query,
                              std::function<void(const SocialGraphResult&)> done) = 0;
    // Posts a link on the player's own feed.
    virtual void feedShare(const SocialFeedShare& share,
                           std::function<void(const SocialShareResult&)> done) = 0;
    // Sends an invitation to play to the given recipients.
    virtual void appRequest(const SocialAppRequest& request,
                            std::function<void(const SocialAppRequestResult&)> done) = 0;
};

}  // namespace sw
