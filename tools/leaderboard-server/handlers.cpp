/*
 * Answers the service's HTTP requests: cheap replies and refusals come first, then the form, the
 * caller's secret and the store. A reply is made at once by answerAtOnce(), in full on the calling
 * thread by the one-argument handle(), or later through a responder that a score write or a token
 * check takes along. The responder form skips the first checks, so answerAtOnce() must have
 * returned none for that request beforehand. Routes read their values through one Fields object,
 * whose first fault dispatch() turns into a 400 in place of whatever the route returned.
 */
#include "handlers.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "client_address.h"
#include "form.h"
#include "metrics.h"
#include "player_token.h"
#include "store.h"
#include "verifier.h"

namespace leaderboard {

namespace {

// The game's ranges: 260 boards, a 120-second clock, three stars.
constexpr int kLastLevel = 259;
constexpr int kMaxScore = 120;
constexpr int kMaxStars = 3;
constexpr int kMaxLimit = 1000;
constexpr std::size_t kMaxSocialID = 64;
constexpr std::size_t kMaxNameCharacters = 64;
constexpr std::size_t kMaxAccessToken = 4096;
constexpr std::size_t kMaxFacebookIDs = 500;
constexpr std::size_t kMaxTextField = 256;

// True for empty text as well, so callers that need content test for it themselves. Bytes from
// 0x80 up fail whether char is signed (below 0x20) or unsigned (above 0x7E).
bool printableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Code points of UTF-8 text already checked to be valid; none of them a control character.
std::optional<std::size_t> charactersWithoutControls(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
        // U+0080..U+009F are written C2 80..C2 9F.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            return std::nullopt;
        }
        // Continuation bytes are skipped, so a character counts once at its first byte: C3 A9 adds
        // 1, not 2.
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string quoted(const std::string& text) {
    std::string shown;
    for (char c : text.substr(0, 64)) {
        shown += (c >= 0x20 && c <= 0x7E) ? c : '?';
    }
    return "\"" + shown + (text.size() > 64 ? "...\"" : "\"");
}

// The fields of one request, read as the game's values. The first fault is kept as the reason
// of a 400.
class Fields {
  public:
    // Keeps references only, so the form and the list of games must outlive this object. Anything
    // needed after the request has to be copied out.
    Fields(const Form& form, const std::vector<std::string>& gameIDs)
        : form_(form), gameIDs_(gameIDs) {}

    // Hands back the value even when it is too long, so the caller must look at `error` before
    // using it. An absent field is no fault here. The length is that of the decoded bytes.
    const std::string* optional(const char* name, std::size_t longest = kMaxTextField) {
        const std::string* value = form_.find(name);
        if (value != nullptr && value->size() > longest) {
            fault("field \"" + std::string(name) + "\" is longer than " + std::to_string(longest) +
                  " bytes");
        }
        return value;
    }
    // A missing field gives empty text plus a fault, while a field sent empty gives empty text and
    // no fault. Only `error` tells the two apart.
    std::string text(const char* name, std::size_t longest = kMaxTextField) {
        const std::string* value = optional(name, longest);
        if (value == nullptr) {
            fault("missing field \"" + std::string(name) + "\"");
            return "";
        }
        return *value;
    }
    // A number out of range is returned as it is, with the fault set, so routes read all their
    // fields and then test `error` once before acting on them.
    int integer(const char* name, int lowest, int highest) {
        const std::string* value = form_.find(name);
        if (value == nullptr) {
            fault("missing field \"" + std::string(name) + "\"");
            return 0;
        }
        auto number = parseInt32(*value);
        if (!number) {
            fault("field \"" + std::string(name) + "\" is not a whole number");
            return 0;
        }
        if (*number < lowest || *number > highest) {
            fault("field \"" + std::string(name) + "\" must be from " + std::to_string(lowest) +
                  " to " + std::to_string(highest));
        }
        return *number;
    }
    int playerID() { return integer("playerID", 1, std::numeric_limits<int>::max()); }
    int level() { return integer("level", 0, kLastLevel); }
    std::string gameID() {
        std::string game = text("gameID");
        // The lookup is skipped after an earlier fault, when the text may be only the stand-by for
        // a missing field.
        if (error.empty() && std::find(gameIDs_.begin(), gameIDs_.end(), game) == gameIDs_.end()) {
            fault("unknown gameID " + quoted(game));
        }
        return game;
    }
    std::string socialID(const char* name) {
        std::string id = text(name);
        if (error.empty()) {
            checkSocialID(name, id);
        }
        return id;
    }
    // Kept apart from socialID() so that getMaxLevels() can hold each entry of a list to the same
    // rule. An empty id is refused here, which also catches stray commas in such a list.
    void checkSocialID(const char* name, const std::string& id) {
        if (id.empty() || id.size() > kMaxSocialID || !printableAscii(id)) {
            fault("field \"" + std::string(name) + "\" must be 1 to " +
                  std::to_string(kMaxSocialID) + " printable ASCII characters");
        }
    }
    // Two limits apply: 256 bytes in text() and 64 characters here. They agree at the extreme,
    // since 64 characters of four bytes are exactly 256 bytes. An empty name passes.
    std::string playerName() {
        std::string name = text("name");
        if (!error.empty()) {
            return name;
        }
        const auto characters = charactersWithoutControls(name);
        if (!characters) {
            fault("field \"name\" holds a control character");
        } else if (*characters > kMaxNameCharacters) {
            fault("field \"name\" is longer than " + std::to_string(kMaxNameCharacters) +
                  " characters");
        }
        return name;
    }
    // Fields the path does not take (the development build's "test" is always allowed).
    void onlyThese(const std::set<std::string>& names) {
        // Walks the fields in the order sent, so the first unknown one is named in the reply.
        for (const auto& [name, value] : form_.fields) {
            if (name != "test" && names.count(name) == 0) {
                fault("unknown field " + quoted(name));
            }
        }
    }

    // Empty as long as no fault was found. It is never cleared, so one fault spoils the whole
    // request.
    std::string error;

  private:
    void fault(std::string why) {
        if (error.empty()) {
            error = std::move(why);
        }
    }
    const Form& form_;
    const std::vector<std::string>& gameIDs_;
};

// Keeps empty pieces: "a,,b" gives three ids and "a," gives two, the last one empty. Empty text
// gives no ids at all rather than one empty id.
std::vector<std::string> splitIds(const std::string& joined) {
    std::vector<std::string> ids;
    if (joined.empty()) {
        return ids;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = joined.find(',', start);
        // On the last piece `comma` is npos, so the count is huge and substr() cuts it at the end
        // of the text.
        ids.push_back(joined.substr(start, comma - start));
        if (comma == std::string::npos) {
            return ids;
        }
        start = comma + 1;
    }
}

// A 200 whose body starts with "[" is taken for a JSON array and labelled so; other replies keep
// the type HttpReply starts with. A route that answers with another kind of body must set
// contentType afterwards, as the metrics do.
HttpReply reply(int status, std::string body) {
    HttpReply out;
    out.status = status;
    out.body = std::move(body);
    if (status == 200 && !out.body.empty() && out.body[0] == '[') {
        out.contentType = "application/json";
    }
    return out;
}

// The wait stands both in the text for people and in Retry-After for clients that act on the
// header.
HttpReply tooMany(int seconds) {
    HttpReply out = reply(429, "too many requests; try again in " + std::to_string(seconds) + " s");
    out.headers.emplace_back("Retry-After", std::to_string(seconds));
    return out;
}

HttpReply unauthorized(std::string why) {
    HttpReply out = reply(401, std::move(why));
    out.headers.emplace_back("WWW-Authenticate", "Bearer");
    return out;
}

const std::set<std::string> kScoreFields = {"playerID", "gameID", "level", "score", "stars"};
const std::set<std::string> kPlayerFields = {"playerID", "gameID"};

}  // namespace

// Folds arbitrary request paths into a fixed set of names: "/players/x" becomes "other". The
// result refers to static strings, so it stays valid after the request is gone. The list is
// separate from the routing table, so a new route needs an entry in both.
const std::string& knownPath(const std::string& path) {
    static const std::set<std::string> kPaths = {"/players/add",
                                                 "/players/add_score",
                                                 "/players/set_score",
                                                 "/players/get_scores",
                                                 "/players/get_scores_with_ranking",
                                                 "/levels/get_leaderboard",
                                                 "/levels/get_max_level_FB",
                                                 "/healthz",
                                                 "/metrics"};
    static const std::string kOther = "other";
    const auto known = kPaths.find(path);
    return known != kPaths.end() ? *known : kOther;
}

// Holds references to the store and the metrics and plain pointers to the verifier and the token
// checks, so it owns none of them and they must outlive it. The table of paths is filled in the
// constructor and only read afterwards.
struct Handlers::Impl {
    Store& store;
    ServiceRules rules;
    // Null when the service checks no access tokens; registering then rests on the player's secret
    // alone.
    Verifier* verifier;
    Metrics& metrics;
    std::function<HttpLoad()> load;
    // Null when token checks have no threads of their own; addPlayer() then verifies on the
    // calling thread.
    TokenChecks* checks;
    RateLimiter addresses;
    RateLimiter players;

    // One request on its way through: its responder when it may be answered later.
    struct Call {
        const HttpRequest& request;
        HttpResponder* later = nullptr;
        bool passedAtOnce = false;  // atOnce() has let it through already
        bool handedOn = false;      // the responder went to a token check
    };

    using Route = HttpReply (Impl::*)(Call&, Fields&);
    struct Path {
        std::set<std::string> fields;
        Route route;
    };
    std::map<std::string, Path> paths;

    // Members are set up in the order they are declared, so `rules` already holds the moved-in
    // value when the two limiters read it. Moving the limiters above `rules` would have them read
    // it too early.
    Impl(Store& s, ServiceRules r, Verifier* v, Metrics& m, std::function<HttpLoad()> f,
         TokenChecks* c)
        : store(s),
          rules(std::move(r)),
          verifier(v),
          metrics(m),
          load(std::move(f)),
          checks(c),
          addresses(rules.perAddress),
          players(rules.perPlayer) {
        paths["/players/add"] = {{"facebookId", "name", "accessToken"}, &Impl::addPlayer};
        paths["/players/add_score"] = {kScoreFields, &Impl::addScore};
        // Without debug scores the path is not in the table at all, so it gets the same 404 as an
        // unknown one.
        if (rules.allowDebugScores) {
            paths["/players/set_score"] = {kScoreFields, &Impl::setScore};
        }
        paths["/players/get_scores"] = {kPlayerFields, &Impl::getScores};
        paths["/players/get_scores_with_ranking"] = {kPlayerFields, &Impl::getScoresWithRanking};
        paths["/levels/get_leaderboard"] = {{"gameID", "level", "limit"}, &Impl::getLeaderboard};
        paths["/levels/get_max_level_FB"] = {{"gameID", "facebookIDs"}, &Impl::getMaxLevels};
    }

    // No responder is given, so routes wait for the store or the verifier and the returned reply
    // is the final one.
    HttpReply handle(const HttpRequest& request) {
        Call call{request};
        return decorated(dispatch(call));
    }
    // Passes `passedAtOnce` as true, so the path, method, rate and content type are not checked
    // again. dispatch() then relies on the path being in the table.
    void handle(const HttpRequest& request, HttpResponder responder) {
        Call call{request, &responder, true};
        HttpReply out = dispatch(call);
        // Once the responder is handed on, `out` is only an empty placeholder and the true reply
        // comes from a callback. Sending here as well would use a responder that has been moved
        // away.
        if (!call.handedOn) {
            responder.send(decorated(std::move(out)));
        }
    }

    // Adds the headers a browser needs to let a page from the allowed origin read the reply,
    // X-Player-Token included. It appends and does not look for earlier copies, so it must run
    // once per reply.
    HttpReply decorated(HttpReply out) {
        if (!rules.allowOrigin.empty()) {
            out.headers.emplace_back("Access-Control-Allow-Origin", rules.allowOrigin);
            out.headers.emplace_back("Vary", "Origin");
            out.headers.emplace_back("Access-Control-Expose-Headers", "X-Player-Token");
        }
        return out;
    }

    // What needs neither the store nor a token check: the operator's metrics, a path or method
    // the service does not take, a client over its rate, a body that is not a form.
    std::optional<HttpReply> atOnce(const HttpRequest& request) {
        // None means "go on". The health check leaves before the rate and form checks, and
        // dispatch() answers it from the store.
        if (request.method == "GET" && request.path == "/healthz") {
            return std::nullopt;
        }
        if (request.method == "GET" && request.path == "/metrics") {
            HttpReply out = reply(200, metrics.render(load()));
            out.contentType = "text/plain; version=0.0.4; charset=utf-8";
            return out;
        }
        // Unknown paths are refused before the method is looked at and before any rate is taken.
        if (paths.find(request.path) == paths.end()) {
            return reply(404, "no such path");
        }
        if (request.method == "OPTIONS" && !rules.allowOrigin.empty()) {
            // A browser asks before it posts with an Authorization header.
            HttpReply out = reply(204, "");
            out.headers.emplace_back("Access-Control-Allow-Methods", "POST");
            out.headers.emplace_back("Access-Control-Allow-Headers", "Authorization, Content-Type");
            out.headers.emplace_back("Access-Control-Max-Age", "600");
            return out;
        }
        if (request.method != "POST") {
            HttpReply out = reply(405, "only POST is taken here");
            out.headers.emplace_back("Allow", "POST");
            return out;
        }
        // take() answers 0 when the request may pass, otherwise the seconds to wait. It comes
        // after the path and method checks, so only a POST to a known path counts against the
        // address, and before the body is parsed.
        if (const int wait =
                addresses.take(addressKey(clientAddress(request, rules.trustedProxies)))) {
            return tooMany(wait);
        }
        const std::string* type = request.header("Content-Type");
        if (type == nullptr || !isFormType(*type)) {
            return reply(400, "the body must be an application/x-www-form-urlencoded form");
        }
        return std::nullopt;
    }

    // The reads a store may answer at once; the ranked read is left out, as its cost grows
    // with the number of scores on each level. The health check is a read too, and its probe
    // write (when no write went through for a while) goes to a handler thread.
    bool readAtOnce(const std::string& path) const {
        return path == "/players/get_scores" || path == "/levels/get_leaderboard" ||
               path == "/levels/get_max_level_FB" || path == "/healthz";
    }

    // After atOnce() let the request through: a read answered on this thread within the
    // budget, or none when the store gave up (the request is then handled anew elsewhere).
    std::optional<HttpReply> readWithinBudget(const HttpRequest& request) {
        // A budget of zero or less turns reading on this thread off, and the request goes to a
        // handler thread.
        if (rules.readAtOnceBudget.count() <= 0 || !readAtOnce(request.path)) {
            return std::nullopt;
        }
        // The scope must be open before dispatch() runs, as it carries the budget the store works
        // under and records whether the store gave up.
        ReadsAtOnce scope(rules.readAtOnceBudget);
        // `passedAtOnce` keeps the address's rate from being taken twice for one request, and the
        // null responder keeps the reply on this thread.
        Call call{request, nullptr, true};
        try {
            HttpReply out = dispatch(call);
            // When the store gave up, the reply in `out` is no real answer and is dropped,
            // whatever its status.
            if (!scope.gaveUp()) {
                return out;
            }
        } catch (const std::exception&) {
            // Whatever went wrong goes again on a handler thread, which answers it.
        }
        return std::nullopt;
    }

    // Runs a request through its stages: the first checks unless already done, health, form
    // parsing, the field names, then the route. Each stage may end the request with its own reply.
    HttpReply dispatch(Call& call) {
        const HttpRequest& request = call.request;
        if (!call.passedAtOnce) {
            if (auto out = atOnce(request)) {
                return std::move(*out);
            }
        }
        if (request.method == "GET" && request.path == "/healthz") {
            // Whether the store answers and its writes go through.
            const Outcome health = store.health();
            // Built with reply() rather than fromStore(), so giving up for lack of time is not
            // counted as a database error.
            if (health.status == kNotAtOnce) {
                return reply(503, health.body);  // answered again on a handler thread
            }
            if (health.status != 200) {
                return fromStore(503, health.body);
            }
            return reply(200, "ok");
        }
        // The path is found here because atOnce() answers unknown ones with a 404.
        const auto path = paths.find(request.path);
        std::string why;
        auto form = parseForm(request.body, why);
        if (!form) {
            return reply(400, why);
        }
        Fields fields(*form, rules.gameIDs);
        fields.onlyThese(path->second.fields);
        if (!fields.error.empty()) {
            return reply(400, fields.error);
        }
        // A route that meets a field fault returns an empty reply, which the check below replaces.
        // With score=121, integer() sets the fault "must be from 0 to 120", score() returns {} and
        // the client gets a 400. Routes must therefore not hand the responder on while a fault is
        // set.
        HttpReply out = (this->*path->second.route)(call, fields);
        if (!fields.error.empty()) {
            return reply(400, fields.error);
        }
        return out;
    }

    // The reply to a store's answer; a database that failed is counted for the operator.
    HttpReply fromStore(int status, std::string body) {
        // Other statuses, such as a 404 or 409 from the store, are ordinary answers and leave the
        // error count alone.
        if (status == 500 || status == 503) {
            metrics.databaseError();
        }
        HttpReply out = reply(status, std::move(body));
        if (status == 503) {
            // The database cannot take the request now (gone, full, read-only, busy).
            out.headers.emplace_back("Retry-After", "5");
        }
        return out;
    }
    HttpReply fromStore(const Outcome& outcome) { return fromStore(outcome.status, outcome.body); }
    HttpReply fromStore(Outcome&& outcome) {
        return fromStore(outcome.status, std::move(outcome.body));
    }

    // None when the request carries the secret of `playerID` and the player may go on;
    // otherwise the refusal.
    std::optional<HttpReply> authorize(const HttpRequest& request, int playerID) {
        // The order matters: the player's rate is taken last, once the secret has matched, so
        // requests with a wrong secret cannot use up a player's allowance.
        const auto token = bearerToken(request.header("Authorization"));
        if (!token) {
            return unauthorized("this request needs the player's secret (Authorization: Bearer)");
        }
        const PlayerOutcome player = store.playerByID(playerID);
        if (player.status == 404) {
            return unauthorized("no such player");
        }
        // A store failure is passed on with its own status, so a client does not mistake a
        // database fault for a bad secret.
        if (player.status != 200) {
            return fromStore(player.status, player.body);
        }
        if (!sameHash(player.tokenHash, tokenHash(*token))) {
            return unauthorized("the secret is not this player's");
        }
        if (const int wait = players.take(std::to_string(playerID))) {
            return tooMany(wait);
        }
        return std::nullopt;
    }

    // An empty token means no new secret was made, and the header is left out. When there is one,
    // no-store keeps caches from holding on to the secret.
    HttpReply registered(int id, const std::string& token) {
        HttpReply out = reply(200, std::to_string(id));
        if (!token.empty()) {
            out.headers.emplace_back("X-Player-Token", token);
            out.headers.emplace_back("Cache-Control", "no-store");
        }
        return out;
    }

    // Registers a social id or lets its owner back in. The caller proves ownership with the
    // player's current secret or with an access token; a new id may go without proof when
    // registration is open or no verifier exists. Only the access token way may finish on another
    // thread.
    HttpReply addPlayer(Call& call, Fields& f) {
        const HttpRequest& request = call.request;
        const std::string socialID = f.socialID("facebookId");
        const std::string name = f.playerName();
        const std::string* accessToken = f.optional("accessToken", kMaxAccessToken);
        if (!f.error.empty()) {
            return {};
        }
        // The field may be absent, so this is tested on its own and answered directly rather than
        // through `error`.
        if (accessToken != nullptr && !printableAscii(*accessToken)) {
            return reply(400, "field \"accessToken\" must be printable ASCII");
        }
        const bool proofForNewIds = verifier != nullptr && !rules.openRegistration;
        PlayerOutcome known = store.findPlayer(socialID);
        if (known.status == 404 && !proofForNewIds) {
            return create(socialID, name);
        }
        if (known.status != 200 && known.status != 404) {
            return fromStore(known.status, known.body);
        }
        // A known social id: only its player may register it again.
        if (known.status == 200) {
            // The current secret is enough to register again, and no new one is sent. A secret
            // that does not match is not refused yet: the request goes on to the access token,
            // which helps a player who lost the secret.
            if (const auto bearer = bearerToken(request.header("Authorization"));
                bearer && sameHash(known.tokenHash, tokenHash(*bearer))) {
                const Outcome renamed = store.updatePlayer(known.id, name, "");
                return renamed.status == 200 ? registered(known.id, "") : fromStore(renamed);
            }
        }
        if (accessToken == nullptr || accessToken->empty()) {
            if (known.status == 404) {
                return unauthorized(
                    "this service registers a social id only with the social network's access "
                    "token (accessToken), which it checks");
            }
            return unauthorized(
                "this social id is registered: send its player's secret (Authorization: Bearer)" +
                std::string(verifier != nullptr ? " or the social network's access token" : ""));
        }
        if (verifier == nullptr) {
            return unauthorized(
                "this social id is registered and this service checks no access tokens: send "
                "its player's secret (Authorization: Bearer)");
        }
        // Without check threads or a responder to take along, the network call is made here and
        // holds this thread until it ends.
        if (checks == nullptr || call.later == nullptr) {
            return proven(verifier->verify(*accessToken, socialID), socialID, name);
        }
        // The check goes to threads of its own; this request is answered from there.
        auto responder = std::make_shared<HttpResponder>(std::move(*call.later));
        // Both callbacks need the responder, so it has moved into shared ownership. The id and the
        // name are captured by copy, because the form and the request may be gone when the verdict
        // arrives.
        auto refused = checks->submit(
            addressKey(clientAddress(request, rules.trustedProxies)), socialID, *accessToken,
            [responder] { return !responder->clientGone(); },
            [this, responder, socialID, name](Verifier::Verdict verdict) {
                HttpReply out;
                // An exception must not escape on the checking thread, where it would leave the
                // client without a reply; it becomes a 500 instead.
                try {
                    out = proven(verdict, socialID, name);
                } catch (const std::exception&) {
                    out = reply(500, "internal fault");
                }
                responder->send(decorated(std::move(out)));
            });
        // A check that was not accepted will not answer, so the responder moves back to the
        // caller. With `handedOn` still false, handle() sends this refusal itself.
        if (refused) {
            *call.later = std::move(*responder);
            HttpReply out = reply(refused->status, refused->why);
            out.headers.emplace_back("Retry-After", std::to_string(refused->retryAfterSeconds));
            return out;
        }
        call.handedOn = true;
        return {};
    }

    // The store gets only the hash of the secret; the secret itself leaves once, in the reply. The
    // store's 409 settles a race between two requests for the same new id, so the loser is told to
    // prove itself like anyone else.
    HttpReply create(const std::string& socialID, const std::string& name) {
        const std::string token = newPlayerToken();
        if (token.empty()) {
            return reply(500, "no secret could be made");
        }
        PlayerOutcome created = store.createPlayer(socialID, name, tokenHash(token));
        if (created.status == 200) {
            return registered(created.id, token);
        }
        if (created.status == 409) {
            // Registered a moment ago by another request, which has the secret.
            return unauthorized(
                "this social id is registered: send its player's secret (Authorization: Bearer)");
        }
        return fromStore(created.status, created.body);
    }

    // After the social network has said whose the access token is.
    HttpReply proven(Verifier::Verdict verdict, const std::string& socialID,
                     const std::string& name) {
        // A refusal is final and gives 401, while a check that could not be made gives 503 with a
        // time to retry, so the client can tell a bad token from an outage.
        switch (verdict) {
            case Verifier::Verdict::refused:
                return unauthorized("the access token is not this social id's");
            case Verifier::Verdict::unavailable: {
                HttpReply out = reply(503, "the access token cannot be checked just now");
                out.headers.emplace_back("Retry-After", "5");
                return out;
            }
            case Verifier::Verdict::confirmed:
                break;
        }
        // Looked up again: the id may have registered while the check ran.
        const PlayerOutcome known = store.findPlayer(socialID);
        if (known.status == 404) {
            return create(socialID, name);
        }
        if (known.status != 200) {
            return fromStore(known.status, known.body);
        }
        // The access token proves the person but not the old secret, of which only a hash is at
        // hand, so a new secret is made for this player.
        const std::string token = newPlayerToken();
        if (token.empty()) {
            return reply(500, "no secret could be made");
        }
        // The new secret is sent only after the store took its hash; otherwise the client would
        // hold one that matches nothing.
        const Outcome replaced = store.updatePlayer(known.id, name, tokenHash(token));
        return replaced.status == 200 ? registered(known.id, token) : fromStore(replaced);
    }

    // Serves both score paths, which differ only in `force`. With no responder it authorizes,
    // writes and answers in turn; with one, the proof and the write go to the store together.
    HttpReply score(Call& call, Fields& f, bool force) {
        const HttpRequest& request = call.request;
        const int player = f.playerID();
        const std::string game = f.gameID();
        const int level = f.level();
        const int points = f.integer("score", 0, kMaxScore);
        const int stars = f.integer("stars", 0, kMaxStars);
        if (!f.error.empty()) {
            return {};
        }
        // The one-argument handle() comes this way and waits for the write on its own thread.
        if (call.later == nullptr) {
            if (auto refused = authorize(request, player)) {
                return *refused;
            }
            return fromStore(store.addScore(player, game, level, points, stars, force));
        }
        const auto token = bearerToken(request.header("Authorization"));
        if (!token) {
            return unauthorized("this request needs the player's secret (Authorization: Bearer)");
        }
        // The secret is checked in the write's own transaction, against the player's row as it
        // is then, and the player's rate is taken only once it matched (as authorize() does).
        // The write waits for its batch in the store, not on this thread: the reply leaves from
        // the store's thread once the batch is durable.
        ScoreProof proof{tokenHash(*token),
                         [this, player] { return players.take(std::to_string(player)); }};
        // From here the reply can leave only through the callback, so `handedOn` is set before the
        // store gets the work. Tests that answer directly, such as the missing token above, must
        // stay ahead of this line.
        auto responder = std::make_shared<HttpResponder>(std::move(*call.later));
        call.handedOn = true;
        store.addCheckedScoreLater(player, game, level, points, stars, force, std::move(proof),
                                   [this, responder](Outcome outcome) {
                                       HttpReply out;
                                       // decorated() is inside the try as well, so a failure while
                                       // headers are added still ends in a reply.
                                       try {
                                           out = decorated(scoreReply(outcome));
                                       } catch (const std::exception&) {
                                           out = reply(500, "internal fault");
                                       }
                                       responder->send(std::move(out));
                                   });
        return {};
    }
    // A store's answer to a score; a write it could not queue says when to try again.
    HttpReply scoreReply(const Outcome& outcome) {
        // The secret and the rate are checked inside the store's write, so their refusals come
        // back as outcomes and get the same headers here as authorize() would give them.
        if (outcome.status == 401) {
            return unauthorized(outcome.body);
        }
        if (outcome.status == 429) {
            // At least one second is named, so a wait of 0 does not tell the client to retry at
            // once.
            return tooMany(std::max(1, outcome.retryAfterSeconds));
        }
        // A positive wait marks a write that was not queued. It keeps the store's own wait and is
        // not counted as a database error; a 503 without one goes through fromStore(), which
        // counts it and names 5 seconds.
        if (outcome.status == 503 && outcome.retryAfterSeconds > 0) {
            HttpReply out = reply(503, outcome.body);
            out.headers.emplace_back("Retry-After", std::to_string(outcome.retryAfterSeconds));
            return out;
        }
        return fromStore(outcome);
    }
    HttpReply addScore(Call& call, Fields& f) { return score(call, f, false); }
    HttpReply setScore(Call& call, Fields& f) { return score(call, f, true); }

    // A read of the player's own scores: `read` is the store's getScores or getScoresWithRanking.
    HttpReply playerRead(Call& call, Fields& f, Outcome (Store::*read)(int, const std::string&)) {
        const HttpRequest& request = call.request;
        const int player = f.playerID();
        const std::string game = f.gameID();
        if (!f.error.empty()) {
            return {};
        }
        // Runs before the read, so the scores are fetched only for a caller who holds this
        // player's secret.
        if (auto refused = authorize(request, player)) {
            return *refused;
        }
        Outcome outcome = (store.*read)(player, game);
        // authorize() has taken one unit of the player's rate by now. Without giving it back, one
        // request answered on the second try would cost two.
        if (outcome.status == kNotAtOnce) {
            // Asked again off the event loop, where the player's rate is taken once more.
            players.giveBack(std::to_string(player));
        }
        return fromStore(std::move(outcome));
    }
    HttpReply getScores(Call& call, Fields& f) { return playerRead(call, f, &Store::getScores); }
    HttpReply getScoresWithRanking(Call& call, Fields& f) {
        return playerRead(call, f, &Store::getScoresWithRanking);
    }

    // Asks for no secret, so only the address's rate limits it. A limit of 0 is valid and goes to
    // the store as it is.
    HttpReply getLeaderboard(Call&, Fields& f) {
        const std::string game = f.gameID();
        const int level = f.level();
        const int limit = f.integer("limit", 0, kMaxLimit);
        if (!f.error.empty()) {
            return {};
        }
        return fromStore(store.getLeaderboard(game, level, limit));
    }

    HttpReply getMaxLevels(Call&, Fields& f) {
        const std::string game = f.gameID();
        // A friend list is long by nature: each id is held to the social id's limit.
        const std::vector<std::string> ids =
            splitIds(f.text("facebookIDs", kMaxFacebookIDs * (kMaxSocialID + 1)));
        // A missing list is a fault, but a list sent empty gives no ids and is passed to the store
        // that way. The byte limit of 500 * 65 = 32500 leaves room for 500 ids of 64 characters
        // with a comma each.
        if (!f.error.empty()) {
            return {};
        }
        // Short ids can pass the byte limit in far greater numbers, so they are counted too: 501
        // ids of one character take only 1001 bytes.
        if (ids.size() > kMaxFacebookIDs) {
            return reply(400, "more than " + std::to_string(kMaxFacebookIDs) + " ids");
        }
        for (const std::string& id : ids) {
            f.checkSocialID("facebookIDs", id);
        }
        if (!f.error.empty()) {
            return {};
        }
        return fromStore(store.getMaxLevels(game, ids));
    }
};

// The store, the metrics, the verifier and the checks are borrowed and must outlive this object
// and any callback still waiting, as those callbacks reach back into Impl.
Handlers::Handlers(Store& store, ServiceRules rules, Verifier* verifier, Metrics& metrics,
                   std::function<HttpLoad()> load, TokenChecks* checks)
    : impl_(std::make_unique<Impl>(store, std::move(rules), verifier, metrics, std::move(load),
                                   checks)) {}

// Defined here, where Impl is a complete type, because the unique_ptr must be able to delete it.
Handlers::~Handlers() = default;

HttpReply Handlers::handle(const HttpRequest& request) {
    return impl_->handle(request);
}

// None means the request passed the first checks, with its address's rate already taken, and still
// needs handling. The caller then passes it to the handle() with a responder; the other handle()
// would check it and take the rate again.
std::optional<HttpReply> Handlers::answerAtOnce(const HttpRequest& request) {
    auto out = impl_->atOnce(request);
    if (!out) {
        out = impl_->readWithinBudget(request);
    }
    if (out) {
        out = impl_->decorated(std::move(*out));
    }
    return out;
}

// Meant for requests that answerAtOnce() let through. The request is needed only during this call,
// as later callbacks work on copies of its values.
void Handlers::handle(const HttpRequest& request, HttpResponder responder) {
    impl_->handle(request, std::move(responder));
}

}  // namespace leaderboard
