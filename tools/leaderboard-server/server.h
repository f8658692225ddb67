#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "handlers.h"
#include "http_server.h"
#include "store.h"
#include "verifier.h"

namespace leaderboard {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8765;  // 0: any free port
    // A SQLite file, or a PostgreSQL URI ("postgresql://...").
    std::string database = "leaderboard.sqlite3";
    std::size_t maxRequestBytes = 16 * 1024;
    // Checks a social network's access token when a known social id registers again without its
    // secret (a reinstalled game). Empty: only the secret re-registers a social id.
    std::string verifyURL;
    std::chrono::milliseconds verifyTimeout{3000};
    // Where the token checks run: their threads, queue and rate per address.
    TokenCheckLimits tokenChecks;
    HttpLimits http;  // its maxBodyBytes is taken from maxRequestBytes
    ServiceRules rules;
    // SQLite: the level boards' replies kept in memory, at most (0: every board read from the
    // file).
    std::size_t boardCacheBytes = StoreSettings{}.boardCacheBytes;
    // How long a stop waits for the requests in flight; what is still waiting then is answered
    // 503.
    std::chrono::milliseconds drainGrace{10000};
    // Where the access log goes, one line a request; unset: standard error.
    std::function<void(const std::string& line)> accessLog;
};

// The leaderboard web service: the HTTP layer, the handlers and a Store, put together.
class Server {
  public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database and starts serving; on failure `error` says why.
    bool open(std::string& error);
    int port() const;
    // Waits until stop() (from another thread or a signal watcher).
    void run();
    // Takes no more connections, lets the requests in flight finish, then closes. run() returns.
    void stop();
    bool running() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace leaderboard
