#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace leaderboard {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8765;  // 0: any free port
    std::string database = "leaderboard.sqlite3";
    std::size_t maxRequestBytes = 16 * 1024;
    // The web page origin (as "http://127.0.0.1:8080") whose scripts may read the replies: the
    // browser build of the game served from there. Empty: none, as for the desktop game.
    std::string allowOrigin;
};

// The leaderboard web service: the seven form paths of the game's client over a Store.
class Server {
  public:
    explicit Server(ServerOptions options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the database and binds the port; on failure `error` says why.
    bool open(std::string& error);
    int port() const;
    // Serves until stop() (from another thread or a signal watcher).
    void run();
    void stop();
    bool running() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace leaderboard
