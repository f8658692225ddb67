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
// checks with the network.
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

    void awake() override;
    void onDestroy() override;

    static std::vector<sw::SettingMember> settingMembers();

    // Saved keys: the registered player's id, the social id it was registered under, and its
    // secret.
    static constexpr const char* kPlayerIDKey = "LeaderboardManager::playerID";
    static constexpr const char* kFacebookIdKey = "LeaderboardManager::facebookId";
    static constexpr const char* kTokenKey = "LeaderboardManager::token";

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

    bool duplicate_ = false;
    // The secret of `playerID`, and the social id it was registered under; never logged.
    std::string token_;
    std::string facebookId_;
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
