/*
 * Plays a social network's login, graph queries, shares and invites locally, for one profile read
 * from the settings. Login and invites ask the player through a modal sheet and answer once a
 * choice is made; graph queries and shares are posted to a later frame. The token behind token_ is
 * the login state: a restored session or a confirmed sheet fills it, and graph queries are refused
 * while it is empty. The user id saved in the prefs is what lets a later run start logged in.
 */
#include "platform/stand_ins/social_login.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <random>

#include "engine/numbers.h"
#include "engine/runtime.h"
#include "engine/url_opener.h"
#include "platform/stand_ins/sheet.h"

namespace sw::platform {

namespace {

using json = nlohmann::json;

std::string randomToken() {
    std::random_device device;
    std::string token = "desk-";
    for (int i = 0; i < 4; ++i) {
        // Each 32-bit draw is padded to eight hex digits, so 0x1f becomes "0000001f" and the token
        // has 32 digits after its prefix. The buffer has room for eight digits and the terminator.
        char part[16];
        std::snprintf(part, sizeof part, "%08x", device());
        token += part;
    }
    return token;
}

// Writes compact JSON. The replace handler puts a substitute character where text is not valid
// UTF-8; the default handler would throw, and names and messages come from outside this code.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// "invitable_friends.limit(N).fields(id,name,picture)" after "/me?fields=": N, or none.
std::optional<int> invitableLimit(const std::string& query) {
    const std::string head = "/me?fields=invitable_friends.limit(";
    const std::string tail = ").fields(id,name,picture)";
    // The length must exceed head and tail together, so at least one character lies between them.
    // This also keeps the unsigned subtractions here and below from wrapping.
    if (query.rfind(head, 0) != 0 || query.size() <= head.size() + tail.size() ||
        query.compare(query.size() - tail.size(), tail.size(), tail) != 0) {
        return std::nullopt;
    }
    const std::string digits = query.substr(head.size(), query.size() - head.size() - tail.size());
    // Six digits at most keep the value within an int (999999 at the top), and the digit test
    // turns away signs and spaces: "25" gives 25, "-5" gives none.
    if (digits.empty() || digits.size() > 6 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return sw::parseWholeNumber<int>(digits);
}

}  // namespace

StandInSocialProfile StandInSocialProfile::fromSettings(const Settings& settings) {
    StandInSocialProfile profile;
    profile.userId = settings.getString("DesktopSocialNetwork.userId", profile.userId);
    profile.firstName = settings.getString("DesktopSocialNetwork.firstName", profile.firstName);
    // Without the setting the profile keeps its default friends; a list that is present replaces
    // them as a whole.
    if (settings.has("DesktopSocialNetwork.friends")) {
        profile.friends = settings.getStringList("DesktopSocialNetwork.friends");
    }
    return profile;
}

SheetSocialLogin::SheetSocialLogin(Runtime& runtime)
    : loginRuntime_(runtime),
      later_(runtime, "SocialLoginSDK"),
      profile_(StandInSocialProfile::fromSettings(runtime.settings())),
      token_(std::make_shared<std::optional<SocialAccessToken>>()) {
    // A login of an earlier run of this profile is restored, with a fresh token.
    if (runtime.prefs().getString(kSessionKey, "") == profile_.userId && !profile_.userId.empty()) {
        // The saved id must match the profile's current userId, so a run whose settings name
        // another user starts logged out. A profile without a userId is not restored at all.
        startSession();
    }
}

// Writes through the shared pointer instead of replacing it, so calls already holding a copy of
// token_ see the new login. The prefs are left alone; the confirmed sign-in sheet saves the id.
void SheetSocialLogin::startSession() {
    *token_ = SocialAccessToken{profile_.userId, randomToken()};
}

bool SheetSocialLogin::isLoggedIn() const {
    return token_->has_value();
}

std::optional<SocialAccessToken> SheetSocialLogin::currentAccessToken() const {
    return *token_;
}

// Turns permissions into one sentence, in the order asked, naming a repeated one once. Unknown
// permissions are merged into a single general phrase, so the player is still told that more is
// asked for.
std::string readPermissionsInWords(const std::vector<std::string>& permissions) {
    static const std::map<std::string, std::string> kWords = {
        {"public_profile", "your name and profile picture"},
        {"email", "your email address"},
        {"user_friends", "which of your friends play"},
    };
    std::vector<std::string> said;
    bool other = false;
    for (const std::string& permission : permissions) {
        const auto found = kWords.find(permission);
        if (found == kWords.end()) {
            other = true;
        } else if (std::find(said.begin(), said.end(), found->second) == said.end()) {
            said.push_back(found->second);
        }
    }
    // Added after the loop so that the general phrase comes last, whatever the position of the
    // unknown permissions.
    if (other) {
        said.emplace_back("other details of your account");
    }
    if (said.empty()) {
        return "Strokewise reads nothing from your account.";
    }
    std::string list;
    for (std::size_t i = 0; i < said.size(); ++i) {
        // Three phrases join as "a, b and c", two as "a and b". The first index is tested before
        // the last, so a single phrase gets no " and ".
        list += (i == 0 ? "" : i + 1 == said.size() ? " and " : ", ") + said[i];
    }
    return "Strokewise may see " + list + ".";
}

void SheetSocialLogin::logInWithReadPermissions(
    const std::vector<std::string>& permissions,
    std::function<void(const SocialLoginResult&)> done) {
    SheetText text;
    text.objectName = "SocialSignInSheet";
    text.title = "Sign in to the social network";
    text.body = "Continue as " + profile_.firstName + "?\n" + readPermissionsInWords(permissions);
    text.confirmName = "btnSocialSignIn";
    text.confirmLabel = "Continue";
    text.cancelName = "btnSocialCancel";
    text.cancelLabel = "Cancel";
    Runtime* rt = &loginRuntime_;
    auto token = token_;
    const StandInSocialProfile profile = profile_;
    // Captures copies and the shared token, not this: the player may answer long after the call,
    // when this object could have been replaced.
    showSheet(loginRuntime_, text, [rt, token, profile, done = std::move(done)](bool confirmed) {
        SocialLoginResult result;
        if (confirmed) {
            *token = SocialAccessToken{profile.userId, randomToken()};
            // Only the user id is kept, not the token; the constructor compares it and makes a new
            // token. Both are set before done runs, so the callback already finds the player
            // logged in.
            rt->prefs().setString(kSessionKey, profile.userId);
            rt->log().info("Social network: signed in as " + profile.firstName);
            showToast(*rt, "SocialSignInNote", "Signed in as " + profile.firstName);
        } else {
            // Cancelling touches neither the token nor the saved id, so a login that was already
            // there stays.
            result.cancelled = true;
            result.error = "cancelled";
        }
        if (done) {
            done(result);
        }
    });
}

// Works from its arguments alone, which lets a posted call use it without the object. Login is
// checked first: a logged-out caller gets that error even for a query that would not be answered
// anyway.
SocialGraphResult SheetSocialLogin::answerGraph(const StandInSocialProfile& profile, bool loggedIn,
                                                const std::string& query) {
    SocialGraphResult result;
    if (!loggedIn) {
        result.error = "not logged in";
        return result;
    }
    json reply;
    if (query == "/me?fields=first_name") {
        reply = {{"first_name", profile.firstName}, {"id", profile.userId}};
    } else if (auto limit = invitableLimit(query)) {
        json data = json::array();
        // Stops at the shorter of the list and the limit: limit(2) with three friends returns two,
        // limit(0) an empty array. Ids count from 1, so the first friend of user "u" is
        // "invite-u-1".
        for (std::size_t i = 0; i < profile.friends.size() && static_cast<int>(i) < *limit; ++i) {
            const std::string id = "invite-" + profile.userId + "-" + std::to_string(i + 1);
            // Lists of string-keyed pairs become JSON objects, so the picture's address is found
            // under picture, data, url.
            data.push_back(
                {{"id", id},
                 {"name", profile.friends[i]},
                 {"picture", {{"data", {{"url", "desktop://friends/" + id + "/picture"}}}}}});
        }
        reply = {{"invitable_friends", {{"data", data}}}, {"id", profile.userId}};
    } else {
        result.error = "the desktop social network does not answer " + query;
        return result;
    }
    result.rawResult = dump(reply);
    // Parsed back from the raw text, so both forms of the result describe the same reply.
    result.resultDictionary = readSocialJson(result.rawResult);
    return result;
}

void SheetSocialLogin::graphRequest(const std::string& query,
                                    std::function<void(const SocialGraphResult&)> done) {
    // Answered as things stand when the answer is made, a frame later. Copies only: the SDK may
    // be replaced while the answer waits for its frame.
    later_.post([profile = profile_, token = token_, query, done = std::move(done)] {
        if (done) {
            done(answerGraph(profile, token->has_value(), query));
        }
    });
}

void SheetSocialLogin::feedShare(const SocialFeedShare& share,
                                 std::function<void(const SocialShareResult&)> done) {
    Runtime* rt = &loginRuntime_;
    later_.post([rt, link = share.link, done = std::move(done)] {
        SocialShareResult result;
        // The opener is looked up when the call runs. The link is the only part of the share used,
        // and no login is needed.
        if (UrlOpener* opener = rt->service<UrlOpener>(); opener != nullptr && !link.empty()) {
            opener->openUrl(link);
            result.rawResult = dump({{"postId", "desktop-post"}});
        } else {
            result.error = link.empty() ? "nothing to share" : "no way to open the link";
        }
        if (done) {
            done(result);
        }
    });
}

void SheetSocialLogin::appRequest(const SocialAppRequest& request,
                                  std::function<void(const SocialAppRequestResult&)> done) {
    SheetText text;
    text.objectName = "SocialInviteSheet";
    const std::size_t count = request.to.size();
    // One recipient gives "Invite 1 friend"; other counts, 0 included, take the plural.
    text.title = "Invite " + std::to_string(count) + (count == 1 ? " friend" : " friends");
    text.body = "\"" + request.message + "\"";
    text.confirmName = "btnSocialSend";
    text.confirmLabel = "Send";
    text.cancelName = "btnSocialCancel";
    text.cancelLabel = "Cancel";
    // The recipients are copied because the request is only borrowed for this call, while the
    // sheet answers later.
    showSheet(loginRuntime_, text, [to = request.to, done = std::move(done)](bool confirmed) {
        SocialAppRequestResult result;
        if (confirmed) {
            result.rawResult = dump({{"request", "desktop-request"}, {"to", to}});
        } else {
            result.cancelled = true;
            // The cancellation is in the JSON as well as in the flag, for a caller that reads only
            // the raw reply. Unlike a cancelled login, no error text is set.
            result.rawResult = dump({{"cancelled", true}});
        }
        if (done) {
            done(result);
        }
    });
}

}  // namespace sw::platform
