/*
 * Registers a player with a score service over HTTP form posts, sends wins, and brings the
 * service's progress back into the saved game. Public calls start routines that wait for a
 * registration under way, post, and then wait for the reply or a deadline. A win is written to a
 * queue in the preferences before it is sent and leaves it once the service has accepted or
 * refused it, so a round that gets no usable answer is repeated later. The player's id, social id,
 * service origin and secret are kept together, and the secret goes only to that origin. The
 * decoders turn replies and saved text into checked values and give no value, or an empty list,
 * for text they can't read.
 */
#include "online/leaderboard_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "core/game_data.h"
#include "engine/numbers.h"
#include "engine/runtime.h"

namespace {

// Holds the one manager that Instance returns. It is a weak reference, so it doesn't keep the
// component alive.
struct LiveLeaderboard {
    sw::Weak<LeaderboardManager> instance;
};

// A leaf member of a reply record: text as sent; a number or literal as its JSON text; absent
// or structured members read as empty.
std::string leaf(const nlohmann::json& object, const char* name) {
    auto member = object.find(name);
    if (member == object.end() || member->is_structured() || member->is_null()) {
        return "";
    }
    return member->is_string() ? member->get<std::string>() : member->dump();
}

// The array member `name` of the reply wrapped into an object, as the service's records expect.
std::optional<nlohmann::json> wrappedArray(const std::string& reply, const char* name) {
    // The reply is pasted in as raw text before parsing, so [{"p":1}] under "scores" becomes
    // {"scores":[{"p":1}]}. A reply that isn't JSON makes the whole text unparsable and is caught
    // below as discarded rather than thrown.
    const std::string wrapped = std::string("{\"") + name + "\":" + reply + "}";
    nlohmann::json parsed = nlohmann::json::parse(wrapped, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    auto member = parsed.find(name);
    if (member == parsed.end() || !member->is_array()) {
        return std::nullopt;
    }
    // One entry that isn't an object rejects the whole list, so decodeRecords can look up members
    // in each entry without checking its type again.
    for (const auto& entry : *member) {
        if (!entry.is_object()) {
            return std::nullopt;
        }
    }
    return *member;
}

// Gives four decimals for the log, so 15 seconds reads "15.0000".
std::string realTimeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", seconds);
    return text;
}

}  // namespace

// Takes the player's id from a registration reply. A reply of "42" in quotes with a line break
// after it gives 42; 0, -5 and 2147483648 give no value, and AddUserToDB then treats the
// registration as failed.
std::optional<std::int32_t> decodePlayerID(std::string_view reply) {
    // The id, bare or as a JSON string: every double quote goes, then white space around it and
    // one leading sign are allowed.
    std::string text;
    for (char c : reply) {
        if (c != '"') {
            text += c;
        }
    }
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && space(text[begin])) {
        ++begin;
    }
    while (end > begin && space(text[end - 1])) {
        --end;
    }
    if (begin < end && text[begin] == '+') {
        ++begin;  // a '-' stays, and fails the range below
    }
    // Only a positive 32-bit number is a player's id.
    const std::optional<long long> value =
        sw::parseDecimalInteger(std::string_view(text).substr(begin, end - begin), 1, INT32_MAX);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*value);
}

// The secret is placed as it stands in an Authorization header, so a space, a line break or a byte
// outside printable ASCII would change the header's meaning. Bytes above 127 fail whether char is
// signed or not: they are either negative, and so below the space, or greater than '~'.
bool acceptablePlayerToken(std::string_view token) {
    if (token.size() < 16 || token.size() > 512) {
        return false;
    }
    for (char c : token) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

std::optional<std::int32_t> decodeRecordNumber(std::string_view text) {
    return sw::parseWholeNumber<std::int32_t>(text);
}

namespace {

// The records of a list reply, each member filled from the object's member of the same name.
template <class Response, class Record>
std::optional<Response> decodeRecords(
    const std::string& reply, const char* listName, std::vector<Record> Response::*list,
    std::initializer_list<std::pair<const char*, std::string Record::*>> members) {
    // Both ranked scores and leaderboards are decoded here, the caller's member pointers saying
    // which field each name fills. An empty array gives a response with an empty list, which
    // callers can tell from the missing value of an unreadable reply.
    auto entries = wrappedArray(reply, listName);
    if (!entries) {
        return std::nullopt;
    }
    Response response;
    for (const auto& entry : *entries) {
        Record record;
        for (const auto& [name, member] : members) {
            record.*member = leaf(entry, name);
        }
        (response.*list).push_back(std::move(record));
    }
    return response;
}

}  // namespace

// Every member stays text, so a number in the reply arrives as its digits and an absent one as an
// empty string. Converting and checking a value is left to whoever uses it.
std::optional<GetLeaderboard_Response> decodeLeaderboard(const std::string& reply) {
    using R = Leaderboard_PlayerScore;
    return decodeRecords(reply, "leaderboard", &GetLeaderboard_Response::leaderboard,
                         {{"p", &R::p}, {"f", &R::f}, {"n", &R::n}, {"s", &R::s}});
}

std::optional<GetScoresWithRanking_Response> decodeScoresWithRanking(const std::string& reply) {
    using R = Leaderboard_PlayerScoreWithRanking;
    return decodeRecords(reply, "scores", &GetScoresWithRanking_Response::scores,
                         {{"p", &R::p},
                          {"g", &R::g},
                          {"l", &R::l},
                          {"s", &R::s},
                          {"x", &R::x},
                          {"d", &R::d},
                          {"r", &R::r},
                          {"c", &R::c}});
}

// Builds the one-line text that the ranked query writes to the log after decoding.
std::string describeScores(const GetScoresWithRanking_Response& response) {
    nlohmann::json scores = nlohmann::json::array();
    for (const auto& score : response.scores) {
        scores.push_back({{"p", score.p},
                          {"g", score.g},
                          {"l", score.l},
                          {"s", score.s},
                          {"x", score.x},
                          {"d", score.d},
                          {"r", score.r}});
    }
    // By default dump throws on text that isn't valid UTF-8. The replace handler puts a substitute
    // character there instead, so writing a log line can't end the routine that asked for it.
    return nlohmann::json{{"scores", scores}}.dump(-1, ' ', false,
                                                   nlohmann::json::error_handler_t::replace);
}

// Reduces a URL to scheme, host and port, so that two URLs of one service compare equal despite
// different paths, letter case or an unwritten default port. HTTPS with host Board and no port
// gives scheme https, host board and port 443. A URL with another scheme, no host or an unreadable
// port gives an empty string.
std::string serviceOrigin(std::string_view url) {
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos) {
        return "";
    }
    std::string scheme(url.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") {
        return "";
    }
    std::string_view rest = url.substr(colon + 3);
    // The path, query and fragment must go before the search for '@', or an '@' inside a path
    // would be taken for the end of a user name.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    // The last '@' is the one that counts, so a password that itself contains '@' is still dropped
    // whole.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        rest = rest.substr(at + 1);  // no user or password in an origin
    }
    std::string host(rest);
    std::string port = scheme == "https" ? "443" : "80";
    // An IPv6 host in brackets has colons of its own. Only a colon after the closing bracket
    // starts a port.
    const std::size_t bracket = host.rfind(']');
    const std::size_t portColon = host.rfind(':');
    if (portColon != std::string::npos && (bracket == std::string::npos || portColon > bracket)) {
        const std::string written = host.substr(portColon + 1);
        host.resize(portColon);
        if (!written.empty()) {
            // At most five digits, so std::stoi can't overflow or throw. Passing the number
            // through an integer also drops leading zeros: 0080 and 80 give the same origin. A
            // colon with nothing after it keeps the scheme's default port.
            if (written.size() > 5 || !std::all_of(written.begin(), written.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; })) {
                return "";
            }
            port = std::to_string(std::stoi(written));
        }
    }
    if (host.empty()) {
        return "";
    }
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme + "://" + host + ":" + port;
}

namespace {

// Levels count from 0, so the highest valid one is totalLevel - 1, while the score and star limits
// are themselves allowed. Saved queue entries and service records both pass this check before they
// are used.
bool withinGame(const LevelResult& result) {
    return result.level >= 0 && result.level < GameData::totalLevel && result.score >= 0 &&
           result.score <= GameData::maxScore && result.stars >= 0 &&
           result.stars <= GameData::maxStars;
}

// A JSON number that is a whole 32-bit value, or a text member holding one.
std::optional<std::int32_t> wholeNumber(const nlohmann::json& value) {
    // A number written with a fraction, such as 3.0, is not an integer to the JSON library and
    // gives no value here.
    if (value.is_number_integer()) {
        // Read as 64 bits first: taken directly as 32 bits, 4294967296 could turn into 0 and pass
        // for a real value.
        const auto number = value.get<long long>();
        if (number >= INT32_MIN && number <= INT32_MAX) {
            return static_cast<std::int32_t>(number);
        }
        return std::nullopt;
    }
    if (value.is_string()) {
        return decodeRecordNumber(value.get<std::string>());
    }
    return std::nullopt;
}

}  // namespace

// Each win becomes an array of level, score and stars in that order, so level 2 with 500 points
// and 3 stars is saved as [[2,500,3]]. decodePendingScores reads the entries by position, so the
// order must change in both or in neither.
std::string encodePendingScores(const std::vector<LevelResult>& queue) {
    nlohmann::json list = nlohmann::json::array();
    for (const LevelResult& win : queue) {
        list.push_back({win.level, win.score, win.stars});
    }
    return list.dump();
}

std::vector<LevelResult> decodePendingScores(const std::string& text) {
    std::vector<LevelResult> queue;
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    // Text that fails to parse isn't an array either, so this one test covers damaged and missing
    // data, and the queue starts empty.
    if (!list.is_array()) {
        return queue;
    }
    for (const auto& entry : list) {
        // A bad entry is skipped on its own and the wins around it are kept.
        if (!entry.is_array() || entry.size() != 3) {
            continue;
        }
        const auto level = wholeNumber(entry[0]);
        const auto score = wholeNumber(entry[1]);
        const auto stars = wholeNumber(entry[2]);
        if (level && score && stars && withinGame({*level, *score, *stars})) {
            // Adding through queueWin restores the rule of one entry per level even if the saved
            // text holds a level twice.
            queueWin(queue, {*level, *score, *stars});
        }
    }
    return queue;
}

// Keeps at most one win per level. The higher score stays, and stars decide only between equal
// scores: with 900 points and 2 stars queued, 900 with 3 stars replaces it, while 800 with 3 stars
// is dropped. A better win takes over the queued one's place, so the sending order doesn't change.
void queueWin(std::vector<LevelResult>& queue, LevelResult win) {
    for (LevelResult& queued : queue) {
        if (queued.level == win.level) {
            if (win.score > queued.score ||
                (win.score == queued.score && win.stars > queued.stars)) {
                queued = win;
            }
            return;
        }
    }
    queue.push_back(win);
}

// No value means the reply wasn't a list of objects. An empty list is a valid answer with nothing
// in it to merge. A record with a missing, unreadable or out-of-range number is skipped without
// rejecting the rest.
std::optional<std::vector<LevelResult>> decodeOwnScores(const std::string& reply) {
    const nlohmann::json list = nlohmann::json::parse(reply, nullptr, false);
    if (!list.is_array()) {
        return std::nullopt;
    }
    std::vector<LevelResult> levels;
    for (const auto& record : list) {
        if (!record.is_object()) {
            return std::nullopt;
        }
        const auto member = [&record](const char* name) -> std::optional<std::int32_t> {
            auto found = record.find(name);
            return found != record.end() ? wholeNumber(*found) : std::nullopt;
        };
        const auto level = member("l");
        const auto score = member("s");
        const auto stars = member("x");
        if (level && score && stars && withinGame({*level, *score, *stars})) {
            levels.push_back({*level, *score, *stars});
        }
    }
    return levels;
}

// Saved values are only ever raised, so progress made on this device but unknown to the service
// survives the merge. If level 4 has 500 points and 3 stars saved and the service reports 700 and
// 2, the score becomes 700 and the stars stay 3. Returns how many values changed; the caller must
// save the preferences itself.
int mergeServiceProgress(sw::PrefsStore& prefs, const std::vector<LevelResult>& levels) {
    int raised = 0;
    const auto raise = [&prefs, &raised](const std::string& key, std::int32_t value) {
        if (prefs.getInt(key, 0) < value) {
            prefs.setInt(key, value);
            ++raised;
        }
    };
    // Stays -1 when no usable level arrives, and "levelPassed" is then left alone.
    std::int32_t open = -1;
    for (const LevelResult& level : levels) {
        if (!withinGame(level)) {
            continue;
        }
        const std::string index = std::to_string(level.level);
        raise("levelScore_" + index, level.score);
        raise("levelStar_" + index, level.stars);
        // A level with a result opens the one after it: level 4 opens 5. After the last level the
        // value stops at the last index instead of pointing past it.
        open = std::max(open, std::min(level.level + 1, GameData::totalLevel - 1));
    }
    if (open >= 0) {
        raise("levelPassed", open);
    }
    return raised;
}

// --- the component

LeaderboardManager* LeaderboardManager::Instance() {
    // Null when no runtime is current, before a manager has registered itself, or after that
    // manager was destroyed, so callers must check the result.
    sw::Runtime* runtime = sw::Runtime::currentOrNull();
    if (runtime == nullptr || !runtime->hasSingleton<LiveLeaderboard>()) {
        return nullptr;
    }
    return runtime->singleton<LiveLeaderboard>().instance.get();
}

// The table is built on the first call and shared by settingMembers and awake, so a setting added
// here is both listed and read.
const sw::SettingFields<LeaderboardManager>& LeaderboardManager::settingFields() {
    static const sw::SettingFields<LeaderboardManager> fields{
        "LeaderboardManager",
        {{"serverURL", &LeaderboardManager::serverURL},
         {"gameID", &LeaderboardManager::gameID},
         {"requestTimeout", &LeaderboardManager::requestTimeout},
         {"graphURL", &LeaderboardManager::graphURL},
         {"retrySeconds", &LeaderboardManager::retrySeconds}}};
    return fields;
}

std::vector<sw::SettingMember> LeaderboardManager::settingMembers() {
    return settingFields().members();
}

// The first manager to wake becomes the live one; a later one is marked as a duplicate and reads
// neither settings nor the saved player. Settings must be read before the player is restored,
// because serverURL decides whether the saved player belongs to this service.
void LeaderboardManager::awake() {
    sw::Runtime& rt = runtime();
    auto& live = rt.singleton<LiveLeaderboard>();
    if (!rt.keepFirst(live.instance, *this)) {
        duplicate_ = true;
        return;
    }
    settingFields().read(rt.settings(), *this);
    // A zero or negative setting would make retryLater start its next round at once, over and
    // over, while the service is away.
    retrySeconds = std::max(1.0, retrySeconds);
    // The player of an earlier run, with its secret when the service issued one, if it was
    // registered with this service.
    const sw::PrefsStore& prefs = rt.prefs();
    if (const int saved = prefs.getInt(kPlayerIDKey, -1); saved > 0) {
        const std::string origin = serviceOrigin(serverURL);
        // An id means something only to the service that issued it. The empty origin is ruled out
        // first, because a missing saved origin would otherwise match an unusable serverURL.
        if (origin.empty() || prefs.getString(kOriginKey) != origin) {
            rt.log().info(
                "Leaderboard: the saved player was registered with another service; the next "
                "sign-in registers again");
            return;
        }
        playerID = saved;
        origin_ = origin;
        facebookId_ = prefs.getString(kFacebookIdKey);
        token_ = prefs.getString(kTokenKey);
        // Only the secret is dropped here, not the player. Requests then go without proof until a
        // registration brings a new secret.
        if (!acceptablePlayerToken(token_)) {
            token_.clear();
        }
    }
}

// Tells whether the current player is this social user on the service now configured. An empty id
// never matches, even when the saved player has no social id either.
bool LeaderboardManager::IsPlayerOf(const std::string& facebookId) const {
    return IsValidPlayer() && !facebookId.empty() && facebookId == facebookId_ &&
           origin_ == serviceOrigin(serverURL);
}

std::size_t LeaderboardManager::PendingScoreCount() const {
    return savedQueue().size();
}

// The queue has no copy in memory: each call decodes the preferences again. That is how a sending
// round notices wins that SendWin stored while it waited for a reply.
std::vector<LevelResult> LeaderboardManager::savedQueue() const {
    return decodePendingScores(runtime().prefs().getString(kPendingScoresKey, "[]"));
}

// Saves at once, so a queued win doesn't depend on some later save to outlast the run.
void LeaderboardManager::saveQueue(const std::vector<LevelResult>& queue) {
    sw::PrefsStore& prefs = runtime().prefs();
    if (queue.empty()) {
        prefs.deleteKey(kPendingScoresKey);
    } else {
        prefs.setString(kPendingScoresKey, encodePendingScores(queue));
    }
    prefs.save();
}

// A duplicate never became the live manager, so its end must not clear the reference to the one
// that did.
void LeaderboardManager::onDestroy() {
    if (duplicate_) {
        return;
    }
    auto& live = runtime().singleton<LiveLeaderboard>();
    if (live.instance.get() == this) {
        live.instance = nullptr;
    }
}

std::shared_ptr<sw::HttpRequest> LeaderboardManager::POST(const std::string& url, FormFields fields,
                                                          bool proof) {
    // The form fields are taken by value so that this mark can be added without changing the
    // caller's list.
    if (runtime().developmentBuild()) {
        fields.emplace_back("test", "TRUE");
    }
    // The secret goes only to the service it belongs to.
    if (!proof || token_.empty() || serviceOrigin(url) != origin_) {
        // Sent without the secret when the caller didn't ask for proof, when there is none, or
        // when the URL's origin differs from the one the player was registered with. The scheme is
        // part of the origin, so a secret obtained over https isn't sent over http.
        return runtime().http().postForm(url, std::move(fields),
                                         {.timeoutSeconds = requestTimeout});
    }
    return runtime().http().postForm(
        url, std::move(fields),
        {.headers = {{"Authorization", "Bearer " + token_}}, .timeoutSeconds = requestTimeout});
}

// Stores a registered player in memory and in the preferences together, so that awake finds an id,
// social id, origin and secret that belong to each other.
void LeaderboardManager::keepPlayer(const std::string& facebookId, std::int32_t id,
                                    const std::string& newToken, bool sentProof) {
    // A new secret from the service replaces the old one. Without a new one, the old secret is
    // kept only if the accepted request carried it, since that shows it is still this player's.
    if (acceptablePlayerToken(newToken)) {
        token_ = newToken;
    } else if (!sentProof) {
        token_.clear();  // the secret we had, if any, is not this player's
    }
    playerID = id;
    facebookId_ = facebookId;
    origin_ = serviceOrigin(serverURL);
    sw::PrefsStore& prefs = runtime().prefs();
    prefs.setInt(kPlayerIDKey, id);
    prefs.setString(kFacebookIdKey, facebookId);
    prefs.setString(kOriginKey, origin_);
    if (token_.empty()) {
        // Without this, awake would read the previous player's secret back on the next run and
        // pair it with the new id.
        prefs.deleteKey(kTokenKey);
    } else {
        prefs.setString(kTokenKey, token_);
    }
    prefs.save();
}

double LeaderboardManager::deadlineFromNow(double seconds) const {
    return runtime().time().realTime() + seconds;
}

bool LeaderboardManager::pastDeadline(double deadline) const {
    return runtime().time().realTime() > deadline;
}

// Meant to be called once the wait is over: a request that still isn't done has therefore run out
// of time. The body is filled only on success and the error only on failure.
LeaderboardManager::Reply LeaderboardManager::replyOf(const sw::HttpRequest& request) const {
    Reply reply;
    if (!request.done) {
        reply.failed = true;
        reply.error = "no reply within " + realTimeText(requestTimeout) + " s";
    } else if (request.status == 401) {
        // The reason the service gives is not logged: the line says what it means for the player.
        reply.failed = true;
        reply.error = "HTTP status 401: the service did not accept this player's proof";
    } else if (request.networkError || request.httpError) {
        reply.failed = true;
        reply.error = request.error;
    } else {
        reply.body = request.body;
    }
    return reply;
}

// The order matters as well as the names, because the scores query logs the first two fields by
// index.
FormFields LeaderboardManager::playerFields() const {
    return {{"playerID", std::to_string(playerID)}, {"gameID", gameID}};
}

// Both are locals of the awaiting routine, so they outlive the wait.
sw::RoutineAwaiter LeaderboardManager::replyOrDeadline(
    const std::shared_ptr<sw::HttpRequest>& request, const double& deadline) const {
    // Resumes on the reply or at the deadline, whichever comes first, without saying which.
    // Callers learn that from the request's done flag, usually through replyOf.
    return sw::waitUntil(
        [&request, &deadline, this] { return request->done || pastDeadline(deadline); });
}

// --- operations

void LeaderboardManager::AddPlayer(const std::string& facebookId, const std::string& name,
                                   Continue onDone, const std::string& accessToken) {
    // Set before the routine starts, so a score or sync requested right after this call waits for
    // the registration instead of finding no player.
    isAddingPlayerToDB = true;
    playerName = name;
    playerPictureURL = graphURL + facebookId + "/picture?height=256&width=256";
    runtime().startRoutine(*this, AddUserToDB(facebookId, name, accessToken, std::move(onDone)));
}

// Does nothing unless an earlier registration failed, there is still no player and none is being
// registered, so it can be called before every send.
void LeaderboardManager::RegisterAgainIfFailed() {
    if (retry_ && !IsValidPlayer() && !isAddingPlayerToDB) {
        // A copy, because AddUserToDB clears or replaces retry_ while this registration runs.
        const Registration again = *retry_;
        runtime().log().info("Leaderboard: registering again");
        sw::Weak<LeaderboardManager> self(this);
        AddPlayer(
            again.facebookId, again.name,
            [self] {
                // Wins queued while there was no player are sent as soon as the registration
                // takes. The weak reference keeps the callback from using a manager that has gone.
                LeaderboardManager* board = self.get();
                if (board != nullptr && board->IsValidPlayer()) {
                    board->SyncProgress();
                }
            },
            again.accessToken);
    }
}

// The win is saved before anything is sent, so losing the connection or closing the game doesn't
// lose it. Any repeated registration starts next, and the sync routine, started last, then waits
// for it.
void LeaderboardManager::SendWin(std::int32_t level, std::int32_t score, std::int32_t stars,
                                 Continue onDone) {
    std::vector<LevelResult> queue = savedQueue();
    // Score and stars are clamped because decodePendingScores drops an entry outside the game's
    // limits. The level is passed on as given and is subject to that same check when the queue is
    // read back.
    queueWin(queue, {level, std::clamp(score, 0, GameData::maxScore),
                     std::clamp(stars, 0, GameData::maxStars)});
    saveQueue(queue);
    RegisterAgainIfFailed();
    runtime().startRoutine(*this, syncRoutine(false, std::move(onDone)));
}

void LeaderboardManager::SyncProgress(Continue onDone) {
    // The true asks for the service's progress as well, once the queued wins have gone out.
    runtime().startRoutine(*this, syncRoutine(true, std::move(onDone)));
}

// Sends one result directly, without the saved queue: if the request fails it isn't repeated.
// SendWin is the call that keeps a result until the service answers.
void LeaderboardManager::SendScore(std::int32_t level, std::int32_t score, std::int32_t stars,
                                   Continue onDone) {
    RegisterAgainIfFailed();
    runtime().startRoutine(*this, AddScoreToDB(level, score, stars, std::move(onDone)));
}

void LeaderboardManager::SendScoreDebug(std::int32_t level, std::int32_t score, std::int32_t stars,
                                        Continue onDone) {
    runtime().startRoutine(*this, AddScoreToDBDebug(level, score, stars, std::move(onDone)));
}

void LeaderboardManager::GetScores(TextCallback callback) {
    runtime().startRoutine(*this, GetScoresFromDB(std::move(callback)));
}

void LeaderboardManager::GetScoresWithRanking(RankedCallback callback) {
    runtime().startRoutine(*this, GetScoresWithRankingFromDB(std::move(callback)));
}

// Needs no registered player, and so doesn't wait for a registration.
void LeaderboardManager::GetLeaderboard(std::int32_t level, BoardCallback callback,
                                        std::int32_t limit) {
    runtime().startRoutine(*this, GetLeaderboardFromDB(level, std::move(callback), limit));
}

void LeaderboardManager::GetMaxLevelForFacebookUsers(const std::vector<std::string>& facebookIDs,
                                                     TextCallback callback) {
    runtime().log().info("Getting max level for facebook users");
    std::string joined;
    // Joins the ids into one form field with commas between them and none at the ends: 12 and 34
    // become "12,34". An empty list sends an empty field.
    for (std::size_t i = 0; i < facebookIDs.size(); ++i) {
        joined += (i == 0 ? "" : ",") + facebookIDs[i];
    }
    runtime().startRoutine(
        *this, GetMaxLevelForFacebookUsersFromDB(std::move(joined), std::move(callback)));
}

// --- routines

sw::Routine LeaderboardManager::AddUserToDB(std::string facebookId, std::string name,
                                            std::string accessToken, Continue onDone) {
    // First as the player we know (the saved secret, when it is this social id's); a service that
    // knows the id and not the secret (a reinstalled game) answers 401, and then the social
    // network's token of this login proves it. So that token reaches the service only when it is
    // needed, and a service that takes no "accessToken" is never sent one.
    const bool proof =
        !token_.empty() && facebookId == facebookId_ && origin_ == serviceOrigin(serverURL);
    std::shared_ptr<sw::HttpRequest> request =
        POST(serverURL + "/players/add", {{"facebookId", facebookId}, {"name", name}}, proof);
    double deadline = deadlineFromNow(requestTimeout);
    co_await replyOrDeadline(request, deadline);
    // Records whether the request whose answer counts carried the saved secret; keepPlayer decides
    // from it whether that secret may stay.
    bool sentProof = proof;
    // Only a 401 leads to a second request, and only with a social token at hand. A timeout or a
    // server error would not be cured by another kind of proof. The second request gets a full
    // deadline of its own, so a registration can take up to twice requestTimeout.
    if (request->done && request->status == 401 && !accessToken.empty()) {
        sentProof = false;
        request = POST(serverURL + "/players/add",
                       {{"facebookId", facebookId}, {"name", name}, {"accessToken", accessToken}});
        deadline = deadlineFromNow(requestTimeout);
        co_await replyOrDeadline(request, deadline);
    }
    const Reply reply = replyOf(*request);
    bool registered = false;
    if (reply.failed) {
        runtime().log().info("WWW Error: " + reply.error);
    } else if (auto id = decodePlayerID(reply.body)) {
        keepPlayer(facebookId, *id, request->replyHeader("X-Player-Token"), sentProof);
        registered = true;
    } else {
        // Not a whole number: the registration did not take, as with a failed request.
        runtime().log().info("WWW Error: the registration reply is not a player id");
    }
    if (registered) {
        retry_.reset();
    } else {
        // Only the state in memory is reset. The player saved in the preferences stays, so a later
        // run can still restore it.
        playerID = -1;
        playerName = "YOU";
        retry_ = Registration{facebookId, name, accessToken};
        runtime().log().info(
            "Leaderboard: the registration did not take; it is tried again before the next score");
    }
    // Must come before onDone: the callback may start a sync, which would otherwise wait for a
    // registration that has already finished.
    isAddingPlayerToDB = false;
    if (onDone) {
        onDone();
    }
}

sw::Routine LeaderboardManager::AddScoreToDB(std::int32_t level, std::int32_t score,
                                             std::int32_t stars, Continue onDone) {
    return scoreRoutine(false, level, score, stars, std::move(onDone));
}

sw::Routine LeaderboardManager::AddScoreToDBDebug(std::int32_t level, std::int32_t score,
                                                  std::int32_t stars, Continue onDone) {
    return scoreRoutine(true, level, score, stars, std::move(onDone));
}

// Serves both the normal and the debug call. They differ in the service path, in what is logged,
// and in what happens when there is no player.
sw::Routine LeaderboardManager::scoreRoutine(bool debug, std::int32_t level, std::int32_t score,
                                             std::int32_t stars, Continue onDone) {
    if (isAddingPlayerToDB) {
        // The wait is bounded by waitingTimeout. When it runs out, the player id alone decides
        // below whether the score can be sent.
        const double waitUntil = deadlineFromNow(waitingTimeout);
        while (isAddingPlayerToDB && !pastDeadline(waitUntil)) {
            if (!debug) {
                runtime().log().info(realTimeText(runtime().time().realTime()));
            }
            co_await sw::endOfFrame();
        }
    }
    if (playerID == -1) {
        if (debug) {
            // Without a player the debug call only writes this line; onDone is run for the normal
            // call.
            runtime().log().info(
                "ZX->LeaderboardManager: call AddPlayer before using this function.");
        } else if (onDone) {
            onDone();
        }
        co_return;
    }
    runtime().log().info("Sending Score for playerID=" + std::to_string(playerID));
    FormFields fields = playerFields();
    fields.emplace_back("level", std::to_string(level));
    fields.emplace_back("score", std::to_string(score));
    fields.emplace_back("stars", std::to_string(stars));
    std::shared_ptr<sw::HttpRequest> request = POST(
        serverURL + (debug ? "/players/set_score" : "/players/add_score"), std::move(fields), true);
    double deadline = deadlineFromNow(requestTimeout);
    co_await replyOrDeadline(request, deadline);
    const Reply reply = replyOf(*request);
    if (reply.failed) {
        runtime().log().info("WWW Error: " + reply.error);
    } else {
        runtime().log().info("WWW Ok Add Score!:" + reply.body);
    }
    // Runs after a failed request as well as a successful one, so onDone means the attempt is
    // over, not that the score was stored.
    if (onDone) {
        onDone();
    }
}

sw::Routine LeaderboardManager::GetScoresFromDB(TextCallback callback) {
    return scoresQueryRoutine(std::move(callback), nullptr);
}

sw::Routine LeaderboardManager::GetScoresWithRankingFromDB(RankedCallback callback) {
    return scoresQueryRoutine(nullptr, std::move(callback));
}

sw::Routine LeaderboardManager::scoresQueryRoutine(TextCallback textCallback,
                                                   RankedCallback rankedCallback) {
    // The kind of query is told by which callback was given, so a plain text query must come with
    // a callback that isn't empty.
    const bool ranked = !textCallback;
    // Each way out without scores goes through here, so the caller hears of a failure as a missing
    // value. The references are to the routine's own parameters, which live as long as the routine
    // does.
    auto fail = [&textCallback, &rankedCallback, ranked] {
        if (ranked) {
            if (rankedCallback) {
                rankedCallback(std::nullopt);
            }
        } else {
            textCallback(std::nullopt);
        }
    };
    if (isAddingPlayerToDB) {
        const double waitUntil = deadlineFromNow(waitingTimeout);
        while (isAddingPlayerToDB && !pastDeadline(waitUntil)) {
            runtime().log().info(realTimeText(runtime().time().realTime()));
            co_await sw::endOfFrame();
        }
    }
    if (playerID == -1) {
        if (!ranked) {
            runtime().log().info(
                "ZX->LeaderboardManager: call AddPlayer before using this function.");
        }
        fail();
        co_return;
    }
    runtime().log().info("Getting Scores for playerID = " + std::to_string(playerID));
    const FormFields fields = playerFields();
    std::shared_ptr<sw::HttpRequest> request =
        POST(serverURL + (ranked ? "/players/get_scores_with_ranking" : "/players/get_scores"),
             fields, true);
    double deadline = deadlineFromNow(requestTimeout);
    co_await replyOrDeadline(request, deadline);
    const Reply reply = replyOf(*request);
    if (reply.failed) {
        runtime().log().info("WWW Error: " + reply.error);
        fail();
        co_return;
    }
    // Player id and game id run together with no separator, in the order playerFields sets: 42 and
    // "abc" are logged as "42abc".
    runtime().log().info(fields[0].second + fields[1].second);
    runtime().log().info("WWW Ok get Scores!:");
    runtime().log().info(reply.body);
    if (!ranked) {
        textCallback(reply.body);
        co_return;
    }
    auto decoded = decodeScoresWithRanking(reply.body);
    // A reply can arrive without an HTTP error and still not be a list of records; the caller is
    // then told the same as for a failed request.
    if (!decoded) {
        runtime().log().info("Ranked scores reply is not a JSON array of records");
        fail();
        co_return;
    }
    runtime().log().info(describeScores(*decoded));
    if (rankedCallback) {
        rankedCallback(std::move(decoded));
    }
}

sw::Routine LeaderboardManager::GetLeaderboardFromDB(std::int32_t level, BoardCallback callback,
                                                     std::int32_t limit) {
    // Sent without the player's secret, as the request names only a game, a level and a limit.
    std::shared_ptr<sw::HttpRequest> request = POST(
        serverURL + "/levels/get_leaderboard",
        {{"gameID", gameID}, {"level", std::to_string(level)}, {"limit", std::to_string(limit)}});
    double deadline = deadlineFromNow(requestTimeout);
    co_await replyOrDeadline(request, deadline);
    const Reply reply = replyOf(*request);
    if (reply.failed) {
        runtime().log().info("WWW Error: " + reply.error);
        callback(std::nullopt);
        co_return;
    }
    auto decoded = decodeLeaderboard(reply.body);
    if (!decoded) {
        runtime().log().info("Leaderboard reply is not a JSON array of records");
    }
    // Also reached with no value when the reply couldn't be decoded, so the callback runs exactly
    // once on every path. It is called without a check and must not be empty.
    callback(std::move(decoded));
}

sw::Routine LeaderboardManager::GetMaxLevelForFacebookUsersFromDB(std::string facebookIDs,
                                                                  TextCallback callback) {
    std::shared_ptr<sw::HttpRequest> request = POST(
        serverURL + "/levels/get_max_level_FB", {{"gameID", gameID}, {"facebookIDs", facebookIDs}});
    double deadline = deadlineFromNow(requestTimeout);
    co_await replyOrDeadline(request, deadline);
    const Reply reply = replyOf(*request);
    if (reply.failed) {
        runtime().log().info("WWW Error: " + reply.error);
        callback(std::nullopt);
        co_return;
    }
    runtime().log().info("WWW OK get Friends levels:");
    runtime().log().info(reply.body);
    callback(reply.body);
}

// Sends the queued wins one at a time and then, if fetch is set, merges the service's progress. It
// first waits for a registration under way, for at most waitingTimeout, so that the wins go out
// under the new player.
sw::Routine LeaderboardManager::syncRoutine(bool fetch, Continue onDone) {
    if (isAddingPlayerToDB) {
        const double waitUntil = deadlineFromNow(waitingTimeout);
        while (isAddingPlayerToDB && !pastDeadline(waitUntil)) {
            co_await sw::endOfFrame();
        }
    }
    // One round sends at a time: a win queued meanwhile is sent by the round under way, which
    // reads the queue again for each request.
    const bool waited = sending_;
    // Several routines may be waiting here. The first to resume takes the next round, and the
    // others see the flag set again and go on waiting.
    while (sending_) {
        co_await sw::endOfFrame();
    }
    // The round just ended found the service away: its retry sends this win too.
    if (waited && retryWaiting_) {
        // onDone still runs although this call neither sent nor fetched anything, so a screen
        // waiting for it isn't left hanging.
        if (onDone) {
            onDone();
        }
        co_return;
    }
    if (!IsValidPlayer()) {
        // No player yet: a registration that failed is tried again with the queue.
        if (retry_ && PendingScoreCount() > 0 && !retryWaiting_) {
            // Started only if there is a failed registration to repeat, a win to send and no retry
            // waiting already.
            runtime().startRoutine(*this, retryLater());
        }
        if (onDone) {
            onDone();
        }
        co_return;
    }
    // There is no co_await between the end of the waiting loop and this line, so no other routine
    // can start a round in between.
    sending_ = true;
    bool answered = true;
    // Each answered win is removed before the queue is read again, so the loop moves on through
    // the list. With wins of levels 3 and 4 queued, level 3 is sent and removed, and the next
    // reading begins with level 4.
    for (std::vector<LevelResult> queue = savedQueue(); !queue.empty(); queue = savedQueue()) {
        const LevelResult win = queue.front();
        runtime().log().info("Sending Score for playerID=" + std::to_string(playerID));
        FormFields fields = playerFields();
        fields.emplace_back("level", std::to_string(win.level));
        fields.emplace_back("score", std::to_string(win.score));
        fields.emplace_back("stars", std::to_string(win.stars));
        std::shared_ptr<sw::HttpRequest> request =
            POST(serverURL + "/players/add_score", std::move(fields), true);
        double deadline = deadlineFromNow(requestTimeout);
        co_await replyOrDeadline(request, deadline);
        const Reply reply = replyOf(*request);
        // Sent: the service has it. Refused as data (400): sending it again would not help.
        // Anything else (no answer, a busy or failing service, a refused secret) keeps it.
        const bool sent = !reply.failed;
        // The status counts only once the request is done; one that ran out of time is not a
        // refusal.
        const bool refused = request->done && request->status == 400;
        if (sent) {
            runtime().log().info("WWW Ok Add Score!:" + reply.body);
        } else {
            runtime().log().info("WWW Error: " + reply.error);
        }
        // The round stops at the first win that gets no usable answer. That win and those behind
        // it stay queued in their order for the retry.
        if (!sent && !refused) {
            answered = false;
            break;
        }
        if (refused) {
            runtime().log().info("Leaderboard: the service refused the win of level " +
                                 std::to_string(win.level + 1) + "; it is not sent again");
        }
        // A better win of that level queued meanwhile stays for the next request.
        std::vector<LevelResult> now = savedQueue();
        // Removes only an entry equal to the win just sent. If level 3 went out with 500 points
        // and a win with 800 replaced it during the wait, nothing matches and the 800 is sent
        // next.
        std::erase(now, win);
        saveQueue(now);
    }
    // Cleared before the progress is fetched, so a win queued during that request can be sent
    // without waiting for it.
    sending_ = false;
    // A round that was answered throughout, or had nothing to send, brings the retry wait back to
    // its shortest.
    failedRounds_ = answered ? 0 : failedRounds_ + 1;
    if (!answered) {
        runtime().log().info("Leaderboard: " + std::to_string(PendingScoreCount()) +
                             " win(s) kept to send when the service answers again");
        if (!retryWaiting_) {
            runtime().startRoutine(*this, retryLater());
        }
    }
    // Fetched only after every queued win was answered, so the reply can already include them. The
    // player is checked again because a registration may have failed during the waits above.
    if (fetch && answered && IsValidPlayer()) {
        runtime().log().info("Getting Scores for playerID = " + std::to_string(playerID));
        std::shared_ptr<sw::HttpRequest> request =
            POST(serverURL + "/players/get_scores", playerFields(), true);
        double deadline = deadlineFromNow(requestTimeout);
        co_await replyOrDeadline(request, deadline);
        const Reply reply = replyOf(*request);
        const auto levels = reply.failed ? std::nullopt : decodeOwnScores(reply.body);
        if (reply.failed) {
            runtime().log().info("WWW Error: " + reply.error);
        } else if (!levels) {
            runtime().log().info("Leaderboard: the scores reply is not a JSON array of records");
        } else {
            sw::PrefsStore& prefs = runtime().prefs();
            const int raised = mergeServiceProgress(prefs, *levels);
            // The raised values are saved before GameData is told of them, and neither happens
            // when the service knew nothing better.
            if (raised > 0) {
                prefs.save();
                GameData::getInstance().takeMergedProgress();
            }
            runtime().log().info("Leaderboard: progress from the service merged (" +
                                 std::to_string(levels->size()) + " level(s), " +
                                 std::to_string(raised) + " saved value(s) raised)");
        }
    }
    if (onDone) {
        onDone();
    }
}

sw::Routine LeaderboardManager::retryLater() {
    // Set before the wait so that rounds ending meanwhile don't start a second retry beside this
    // one.
    retryWaiting_ = true;
    // Longer waits while the service stays away, at most ten times the first.
    const double wait = retrySeconds * std::min(10, std::max(1, failedRounds_));
    // With retrySeconds at 30, three failed rounds wait 90 seconds and fifteen wait 300. A retry
    // for a failed registration may come with no failed round counted, and the lower bound of one
    // then gives 30 rather than 0.
    co_await sw::waitRealSeconds(wait);
    // Cleared before the next round starts, so that round can schedule another retry if it fails
    // too.
    retryWaiting_ = false;
    if (PendingScoreCount() > 0) {
        // Starts before the sync so that the sync finds a registration under way and waits for it,
        // rather than giving up for lack of a player.
        RegisterAgainIfFailed();
        runtime().startRoutine(*this, syncRoutine(false, nullptr));
    }
}

// --- utilities

namespace TarnelGames {

// A bare form post through the current runtime, which must exist. Unlike the manager's POST it
// adds no test field, no secret and no timeout of its own.
std::shared_ptr<sw::HttpRequest> DBConnector::POST(const std::string& url,
                                                   const FormFields& fields) {
    return sw::Runtime::current().http().postForm(url, fields);
}

}  // namespace TarnelGames

// Adds the English ending to a rank: 1 gives "1st", 22 gives "22nd". Zero and negative numbers are
// returned without an ending.
std::string IntExtension::ToOrdinalString(int n) {
    const std::string number = std::to_string(n);
    if (n <= 0) {
        return number;
    }
    // Numbers ending in 11, 12 or 13 take "th" despite their last digit, so this test must come
    // before the switch: 111 gives "111th", while 121 gives "121st".
    const int lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 13) {
        return number + "th";
    }
    switch (n % 10) {
        case 1:
            return number + "st";
        case 2:
            return number + "nd";
        case 3:
            return number + "rd";
        default:
            return number + "th";
    }
}
