#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/http.h"
#include "engine/object.h"
#include "engine/prefs.h"
#include "engine/routine.h"
#include "engine/settings.h"

// Form fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Reply records of the leaderboard service, filled by member name; the one-letter members are
// the service's wire names and are handed to callers as they came.
struct Leaderboard_PlayerScore {
    std::string p, f, n, s;
};
struct GetLeaderboard_Response {
    std::vector<Leaderboard_PlayerScore> leaderboard;
};
struct Leaderboard_PlayerScoreWithRanking {
    std::string p, g, l, s, x, d, r;
    // The number of players ranked on that level; empty from a service that does not say.
    std::string c = {};
};
struct GetScoresWithRanking_Response {
    std::vector<Leaderboard_PlayerScoreWithRanking> scores;
};

// Reply decoding, pure functions of the reply text. A registration reply is the new id, bare or
// quoted (every double quote is dropped), with white space around it and a sign allowed, and only
// a positive 32-bit number is one; the two list replies are JSON arrays of records. None when
// the text is not that.
std::optional<std::int32_t> decodePlayerID(std::string_view reply);
// A player's secret as the service issues it in "X-Player-Token": printable, no spaces, of a
// sane length. Anything else is not kept.
bool acceptablePlayerToken(std::string_view token);
// A number member of a reply record (records carry their numbers as text): the whole text a
// 32-bit decimal, else none.
std::optional<std::int32_t> decodeRecordNumber(std::string_view text);
std::optional<GetLeaderboard_Response> decodeLeaderboard(const std::string& reply);
std::optional<GetScoresWithRanking_Response> decodeScoresWithRanking(const std::string& reply);
// The record as JSON text, for the log.
std::string describeScores(const GetScoresWithRanking_Response& response);

// The origin of a service address, "scheme://host:port" in lower case with the port always
// written; empty for anything that is not an http or https address. A saved player belongs to
// the origin it was registered with.
std::string serviceOrigin(std::string_view url);

// One level's result: a win waiting to be sent, or the player's best as the service keeps it.
struct LevelResult {
    std::int32_t level = 0;
    std::int32_t score = 0;
    std::int32_t stars = 0;
    bool operator==(const LevelResult&) const = default;
};
// The saved queue of wins not yet sent, as a JSON array of [level, score, stars], and back.
// Entries that are not three whole numbers within the game's ranges are dropped.
std::string encodePendingScores(const std::vector<LevelResult>& queue);
std::vector<LevelResult> decodePendingScores(const std::string& text);
// Adds a win to the queue: one entry a level, holding the better of two wins (the higher score,
// then the more stars).
void queueWin(std::vector<LevelResult>& queue, LevelResult win);
// The reply of "/players/get_scores": a JSON array of records whose "l", "s" and "x" are the
// level, best score and stars; records outside the game's ranges are skipped. None when the
// text is not such an array.
std::optional<std::vector<LevelResult>> decodeOwnScores(const std::string& reply);
// Raises the saved progress to the service's as a maximum: each level's best score and stars,
// and the open level to the one after the highest level with a result. Answers how many saved
// values went up.
int mergeServiceProgress(sw::PrefsStore& prefs, const std::vector<LevelResult>& levels);

// The client of the game's leaderboard web service: form POSTs under `serverURL`, one routine a
// call. The registration is driven by a social login, the score of a win and the ranks by the
// screens that show them.
//
// Players own their scores: the registration's reply header "X-Player-Token" is the player's
// secret. It is kept in the saved data with the id it belongs to (so the next run is still that
// player), sent as "Authorization: Bearer ..." on every request that names the player and on a
// later registration of the same social id, and never logged, shown or dumped. A reinstalled
// game has lost the secret: when the service refuses its registration (401), it registers once
// more with the social network's access token of the login ("accessToken"), which the service
// checks with the network. The saved player, secret and social id belong to one service origin:
// with another `serverURL` they are not used (nor the secret sent), and the player registers
// again.
//
// A registration that did not take is tried again before the next score and, through the social
// login restored at the next start, then. Wins go through a queue in the saved data
// ("LeaderboardManager::pendingScores"): each is sent until the service has answered it with 200,
// and the queue is tried again while the service does not answer. SyncProgress sends the queue
// and merges the player's scores on the service into the saved progress as a maximum; the social
// login calls it after each registration and at each start while signed in, so progress follows
// the player to a new device.
class LeaderboardManager : public sw::ComponentOf<LeaderboardManager> {
  public:
    using Continue = std::function<void()>;
    using TextCallback = std::function<void(std::optional<std::string>)>;
    using RankedCallback = std::function<void(std::optional<GetScoresWithRanking_Response>)>;
    using BoardCallback = std::function<void(std::optional<GetLeaderboard_Response>)>;

    static LeaderboardManager* Instance();

    std::string gameID;
    std::int32_t playerID = -1;
    std::string playerName = "YOU";
    std::string playerPictureURL;
    std::string serverURL;
    bool isAddingPlayerToDB = false;
    static constexpr double waitingTimeout = 20.0;
    // A request with no whole reply after this many real seconds ends as a network error.
    double requestTimeout = 30.0;
    // Where the social network serves profile pictures; the picture address is kept, not fetched.
    std::string graphURL = "https://graph.facebook.com/";

    bool IsValidPlayer() const { return playerID >= 0; }

    // `accessToken`: the social network's token of this login, sent when the service asks for a
    // proof that the social id is the player's; empty sends none.
    void AddPlayer(const std::string& facebookId, const std::string& name,
                   Continue onDone = nullptr, const std::string& accessToken = {});
    void SendScore(std::int32_t level, std::int32_t score, std::int32_t stars,
                   Continue onDone = nullptr);
    void SendScoreDebug(std::int32_t level, std::int32_t score, std::int32_t stars,
                        Continue onDone = nullptr);
    void GetScores(TextCallback callback);
    void GetScoresWithRanking(RankedCallback callback);
    void GetLeaderboard(std::int32_t level, BoardCallback callback, std::int32_t limit);
    void GetMaxLevelForFacebookUsers(const std::vector<std::string>& facebookIDs,
                                     TextCallback callback);

    // A won level: queued in the saved data, then every queued win is sent once a player is
    // registered (a registration that failed is tried again first). `onDone` runs when this
    // round of sending has ended, sent or not.
    void SendWin(std::int32_t level, std::int32_t score, std::int32_t stars,
                 Continue onDone = nullptr);
    // Sends the queued wins, then merges the player's scores on the service into the saved
    // progress; `onDone` when that has ended, merged or not.
    void SyncProgress(Continue onDone = nullptr);
    // A player is signed in for the service: registered, registering, or to register again.
    bool SignedIn() const { return IsValidPlayer() || isAddingPlayerToDB || retry_.has_value(); }
    // The registered player is this social user's, on this service.
    bool IsPlayerOf(const std::string& facebookId) const;
    std::size_t PendingScoreCount() const;
    // Starts the registration again when the last one did not take and none is under way; then
    // the player's progress is brought in.
    void RegisterAgainIfFailed();

    // Real seconds before queued wins that did not reach the service are tried again.
    double retrySeconds = 30;

    void awake() override;
    void onDestroy() override;

    static std::vector<sw::SettingMember> settingMembers();
    // The members of "LeaderboardManager" in the settings and the fields they fill.
    static const sw::SettingFields<LeaderboardManager>& settingFields();

    // Saved keys: the registered player's id, the social id it was registered under, and its
    // secret.
    static constexpr const char* kPlayerIDKey = "LeaderboardManager::playerID";
    static constexpr const char* kFacebookIdKey = "LeaderboardManager::facebookId";
    static constexpr const char* kTokenKey = "LeaderboardManager::token";
    // The origin of the service the saved player is registered with, and the wins not yet sent.
    static constexpr const char* kOriginKey = "LeaderboardManager::serverOrigin";
    static constexpr const char* kPendingScoresKey = "LeaderboardManager::pendingScores";

  private:
    struct Reply {
        bool failed = false;
        std::string error;
        std::string body;
    };

    // The form builder: the fields in order, then "test"="TRUE" in a development build; with
    // `proof`, the player's secret as the Authorization header (when there is one).
    std::shared_ptr<sw::HttpRequest> POST(const std::string& url, FormFields fields,
                                          bool proof = false);
    // The registration's outcome kept in memory and in the saved data; `sentProof`: the request
    // carried the secret we hold, so without a new one that secret stays the player's.
    void keepPlayer(const std::string& facebookId, std::int32_t id, const std::string& newToken,
                    bool sentProof);
    // What a finished (or timed-out) request came to.
    Reply replyOf(const sw::HttpRequest& request) const;
    double deadlineFromNow(double seconds) const;
    bool pastDeadline(double deadline) const;
    // Resumes once the request is done or its deadline has passed.
    sw::RoutineAwaiter replyOrDeadline(const std::shared_ptr<sw::HttpRequest>& request,
                                       const double& deadline) const;
    FormFields playerFields() const;

    // The score and score-query routines share their steps; debug: the "set_score" variant.
    sw::Routine scoreRoutine(bool debug, std::int32_t level, std::int32_t score, std::int32_t stars,
                             Continue onDone);
    sw::Routine scoresQueryRoutine(TextCallback textCallback, RankedCallback rankedCallback);

    sw::Routine AddUserToDB(std::string facebookId, std::string name, std::string accessToken,
                            Continue onDone);
    sw::Routine AddScoreToDB(std::int32_t level, std::int32_t score, std::int32_t stars,
                             Continue onDone);
    sw::Routine AddScoreToDBDebug(std::int32_t level, std::int32_t score, std::int32_t stars,
                                  Continue onDone);
    sw::Routine GetScoresFromDB(TextCallback callback);
    sw::Routine GetScoresWithRankingFromDB(RankedCallback callback);
    sw::Routine GetLeaderboardFromDB(std::int32_t level, BoardCallback callback,
                                     std::int32_t limit);
    sw::Routine GetMaxLevelForFacebookUsersFromDB(std::string facebookIDs, TextCallback callback);
    // Sends the queue and, with `fetch`, merges the service's progress.
    sw::Routine syncRoutine(bool fetch, Continue onDone);
    sw::Routine retryLater();
    std::vector<LevelResult> savedQueue() const;
    void saveQueue(const std::vector<LevelResult>& queue);

    // A registration to try again: the last one did not take.
    struct Registration {
        std::string facebookId;
        std::string name;
        std::string accessToken;
    };
    std::optional<Registration> retry_;
    // One round sends the queue at a time; one retry waits at a time.
    bool sending_ = false;
    bool retryWaiting_ = false;
    int failedRounds_ = 0;  // rounds in a row that the service did not answer

    bool duplicate_ = false;
    // The secret of `playerID`, and the social id it was registered under; never logged.
    std::string token_;
    std::string facebookId_;
    // The origin `playerID` and `token_` belong to.
    std::string origin_;
};

namespace TarnelGames {
// An older form-POST helper: the fields in the order given, sent at once, no development field.
struct DBConnector {
    static std::shared_ptr<sw::HttpRequest> POST(const std::string& url, const FormFields& fields);
};
}  // namespace TarnelGames

struct IntExtension {
    // 1st, 2nd, 3rd, 4th, 11th, 21st...; 0 and below as plain numbers.
    static std::string ToOrdinalString(int n);
};
