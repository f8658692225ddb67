#include "online/leaderboard_manager.h"

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/runtime.h"

namespace {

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
    const std::string wrapped = std::string("{\"") + name + "\":" + reply + "}";
    nlohmann::json parsed = nlohmann::json::parse(wrapped, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return std::nullopt;
    }
    auto member = parsed.find(name);
    if (member == parsed.end() || !member->is_array()) {
        return std::nullopt;
    }
    for (const auto& entry : *member) {
        if (!entry.is_object()) {
            return std::nullopt;
        }
    }
    return *member;
}

std::string realTimeText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", seconds);
    return text;
}

}  // namespace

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
    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // At most the ten digits of 2147483647; leading zeros count against that, as no id has them.
    if (begin == end || end - begin > 10) {
        return std::nullopt;
    }
    long long value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    // Only a positive 32-bit number is a player's id.
    if (negative || value < 1 || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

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
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

namespace {

// The records of a list reply, each member filled from the object's member of the same name.
template <class Response, class Record>
std::optional<Response> decodeRecords(
    const std::string& reply, const char* listName, std::vector<Record> Response::*list,
    std::initializer_list<std::pair<const char*, std::string Record::*>> members) {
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
    return nlohmann::json{{"scores", scores}}.dump(-1, ' ', false,
                                                   nlohmann::json::error_handler_t::replace);
}

// --- the component

LeaderboardManager* LeaderboardManager::Instance() {
    sw::Runtime* runtime = sw::Runtime::currentOrNull();
    if (runtime == nullptr || !runtime->hasSingleton<LiveLeaderboard>()) {
        return nullptr;
    }
    return runtime->singleton<LiveLeaderboard>().instance.get();
}

std::vector<sw::SettingMember> LeaderboardManager::settingMembers() {
    return {{"LeaderboardManager.serverURL", sw::SettingKind::Text},
            {"LeaderboardManager.gameID", sw::SettingKind::Text},
            {"LeaderboardManager.requestTimeout", sw::SettingKind::Number},
            {"LeaderboardManager.graphURL", sw::SettingKind::Text}};
}

void LeaderboardManager::awake() {
    sw::Runtime& rt = runtime();
    auto& live = rt.singleton<LiveLeaderboard>();
    if (!rt.keepFirst(live.instance, *this)) {
        duplicate_ = true;
        return;
    }
    const sw::Settings& settings = rt.settings();
    serverURL = settings.getString("LeaderboardManager.serverURL", serverURL);
    gameID = settings.getString("LeaderboardManager.gameID", gameID);
    requestTimeout = settings.getDouble("LeaderboardManager.requestTimeout", requestTimeout);
    graphURL = settings.getString("LeaderboardManager.graphURL", graphURL);
    // The player of an earlier run, with its secret when the service issued one.
    const sw::PrefsStore& prefs = rt.prefs();
    if (const int saved = prefs.getInt(kPlayerIDKey, -1); saved > 0) {
        playerID = saved;
        facebookId_ = prefs.getString(kFacebookIdKey);
        token_ = prefs.getString(kTokenKey);
        if (!acceptablePlayerToken(token_)) {
            token_.clear();
        }
    }
}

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
    if (runtime().developmentBuild()) {
        fields.emplace_back("test", "TRUE");
    }
    if (!proof || token_.empty()) {
        return runtime().http().postFormWithTimeout(url, std::move(fields), requestTimeout);
    }
    return runtime().http().postFormWithHeaders(
        url, std::move(fields), {{"Authorization", "Bearer " + token_}}, requestTimeout);
}

void LeaderboardManager::keepPlayer(const std::string& facebookId, std::int32_t id,
                                    const std::string& newToken, bool sentProof) {
    if (acceptablePlayerToken(newToken)) {
        token_ = newToken;
    } else if (!sentProof) {
        token_.clear();  // the secret we had, if any, is not this player's
    }
    playerID = id;
    facebookId_ = facebookId;
    sw::PrefsStore& prefs = runtime().prefs();
    prefs.setInt(kPlayerIDKey, id);
    prefs.setString(kFacebookIdKey, facebookId);
    if (token_.empty()) {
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

FormFields LeaderboardManager::playerFields() const {
    return {{"playerID", std::to_string(playerID)}, {"gameID", gameID}};
}

// Both are locals of the awaiting routine, so they outlive the wait.
sw::RoutineAwaiter LeaderboardManager::replyOrDeadline(
    const std::shared_ptr<sw::HttpRequest>& request, const double& deadline) const {
    return sw::waitUntil(
        [&request, &deadline, this] { return request->done || pastDeadline(deadline); });
}

// --- operations

void LeaderboardManager::AddPlayer(const std::string& facebookId, const std::string& name,
                                   Continue onDone, const std::string& accessToken) {
    isAddingPlayerToDB = true;
    playerName = name;
    playerPictureURL = graphURL + facebookId + "/picture?height=256&width=256";
    runtime().startRoutine(*this, AddUserToDB(facebookId, name, accessToken, std::move(onDone)));
}

void LeaderboardManager::SendScore(std::int32_t level, std::int32_t score, std::int32_t stars,
                                   Continue onDone) {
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

void LeaderboardManager::GetLeaderboard(std::int32_t level, BoardCallback callback,
                                        std::int32_t limit) {
    runtime().startRoutine(*this, GetLeaderboardFromDB(level, std::move(callback), limit));
}

void LeaderboardManager::GetMaxLevelForFacebookUsers(const std::vector<std::string>& facebookIDs,
                                                     TextCallback callback) {
    runtime().log().info("Getting max level for facebook users");
    std::string joined;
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
    const bool proof = !token_.empty() && facebookId == facebookId_;
    std::shared_ptr<sw::HttpRequest> request =
        POST(serverURL + "/players/add", {{"facebookId", facebookId}, {"name", name}}, proof);
    double deadline = deadlineFromNow(requestTimeout);
    co_await replyOrDeadline(request, deadline);
    bool sentProof = proof;
    if (request->done && request->status == 401 && !accessToken.empty()) {
        sentProof = false;
        request = POST(serverURL + "/players/add",
                       {{"facebookId", facebookId}, {"name", name}, {"accessToken", accessToken}});
        deadline = deadlineFromNow(requestTimeout);
        co_await replyOrDeadline(request, deadline);
    }
    const Reply reply = replyOf(*request);
    if (reply.failed) {
        runtime().log().info("WWW Error: " + reply.error);
        playerID = -1;
        playerName = "YOU";
    } else if (auto id = decodePlayerID(reply.body)) {
        keepPlayer(facebookId, *id, request->replyHeader("X-Player-Token"), sentProof);
    } else {
        // Not a whole number: the registration did not take, as with a failed request.
        runtime().log().info("WWW Error: the registration reply is not a player id");
        playerID = -1;
        playerName = "YOU";
    }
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

sw::Routine LeaderboardManager::scoreRoutine(bool debug, std::int32_t level, std::int32_t score,
                                             std::int32_t stars, Continue onDone) {
    if (isAddingPlayerToDB) {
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
    const bool ranked = !textCallback;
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
    runtime().log().info(fields[0].second + fields[1].second);
    runtime().log().info("WWW Ok get Scores!:");
    runtime().log().info(reply.body);
    if (!ranked) {
        textCallback(reply.body);
        co_return;
    }
    auto decoded = decodeScoresWithRanking(reply.body);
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

// --- utilities

namespace TarnelGames {

std::shared_ptr<sw::HttpRequest> DBConnector::POST(const std::string& url,
                                                   const FormFields& fields) {
    return sw::Runtime::current().http().postForm(url, fields);
}

}  // namespace TarnelGames

std::string IntExtension::ToOrdinalString(int n) {
    const std::string number = std::to_string(n);
    if (n <= 0) {
        return number;
    }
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
