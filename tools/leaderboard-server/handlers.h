#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http_server.h"
#include "rate_limit.h"

namespace leaderboard {

class Metrics;
class Store;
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
    RateLimit perAddress{20, 100};
    RateLimit perPlayer{5, 30};
};

// The client a request comes from: the socket's peer, or the last address a trusted proxy put
// in X-Forwarded-For.
std::string clientAddress(const HttpRequest& request, const std::vector<std::string>& proxies);

// The path as a metrics label and a log field: a known path as it is, anything else "other".
std::string knownPath(const std::string& path);

// One short function per path: the form becomes one typed request, checked against the game's
// ranges and the caller's right, then one store call and one reply.
class Handlers {
  public:
    // `verifier` may be null: a known social id is then re-registered only with its secret.
    // `load` tells /metrics what the HTTP layer holds.
    Handlers(Store& store, ServiceRules rules, Verifier* verifier, Metrics& metrics,
             std::function<HttpLoad()> load);
    ~Handlers();
    Handlers(const Handlers&) = delete;
    Handlers& operator=(const Handlers&) = delete;

    HttpReply handle(const HttpRequest& request);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace leaderboard
