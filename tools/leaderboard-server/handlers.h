#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http_server.h"
#include "rate_limit.h"

namespace leaderboard {

class Metrics;
class Store;
class TokenChecks;
class Verifier;

// The game's rules the service holds requests to.
struct ServiceRules {
    // The game ids the service keeps boards for; any other is refused.
    std::vector<std::string> gameIDs = {"strokewise"};
    // "/players/set_score" (a score set outright, for development) exists only when true.
    bool allowDebugScores = false;
    // A web page origin whose scripts may read the replies (the browser build); empty: none.
    std::string allowOrigin;
    // Proxies (as haproxy) whose X-Forwarded-For names the real client.
    std::vector<std::string> trustedProxies;
    // With a verifier, a social id's first registration needs its access token too, so no one
    // claims an id that has not registered yet; true registers a new id on its word alone.
    bool openRegistration = false;
    RateLimit perAddress{20, 100};
    RateLimit perPlayer{5, 30};
    // A read that the store can answer within this time is answered on the event loop, with no
    // hand-off to a handler thread; one that would take longer, or wait, goes to a handler
    // thread as soon as that shows. Zero: every read goes to a handler thread.
    std::chrono::microseconds readAtOnceBudget{1000};
};

// The path as a metrics label and a log field: a known path as it is, anything else "other".
const std::string& knownPath(const std::string& path);

// One short function per path: the form becomes one typed request, checked against the game's
// ranges and the caller's right, then one store call and one reply.
class Handlers {
  public:
    // `verifier` may be null: a known social id is then re-registered only with its secret.
    // `load` tells /metrics what the HTTP layer holds. With `checks`, a request that needs its
    // access token checked is handed to them and answered from their thread.
    Handlers(Store& store, ServiceRules rules, Verifier* verifier, Metrics& metrics,
             std::function<HttpLoad()> load, TokenChecks* checks = nullptr);
    ~Handlers();
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

    // Answers at once, a token check included.
    HttpReply handle(const HttpRequest& request);
    // The reply when it needs neither the store nor a token check, or is a read the store
    // answers within the rules' budget, so the event loop can send it without a hand-off; none
    // otherwise. Safe on any thread.
    std::optional<HttpReply> answerAtOnce(const HttpRequest& request);
    // A request that answerAtOnce() let through: answered on this thread, or later from a token
    // check's thread.
    void handle(const HttpRequest& request, HttpResponder responder);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace leaderboard
