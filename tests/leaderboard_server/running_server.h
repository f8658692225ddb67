/*
 * Runs a leaderboard server inside the test process, on its own thread, and gives tests short
 * calls to post requests to it. Construction makes an empty directory and calls start(), which
 * builds the options, opens the server and then runs it; halt() stops it and joins the thread, and
 * start() may follow on the same database. The posting calls connect to the current port anew each
 * time, so they work again after a restart. The server writes its access log through a callback
 * into a list guarded by a mutex, which tests read as a copy.
 */
#pragma once

#include <httplib.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server.h"

namespace leaderboard_test {

// The service on a free loopback port over a fresh database file, for one test. Its access log
// is kept for the test to read.
class RunningServer {
  public:
    using Configure = std::function<void(leaderboard::ServerOptions&)>;

    // Turns the two common settings into a Configure function for the constructor below. They are
    // captured by value because the function is kept and runs again at each start().
    explicit RunningServer(const std::string& name, std::size_t maxRequestBytes = 16 * 1024,
                           std::string allowOrigin = "")
        : RunningServer(name, [maxRequestBytes, allowOrigin](leaderboard::ServerOptions& o) {
              o.maxRequestBytes = maxRequestBytes;
              o.rules.allowOrigin = allowOrigin;
          }) {}
    RunningServer(const std::string& name, Configure configure)
        : configure_(std::move(configure)),
          dir_(std::filesystem::temp_directory_path() /
               ("strokewise-lb-" + name + "-" + std::to_string(::getpid()))) {
        // Removes what an earlier run with the same process id may have left. Servers alive
        // together in one test need different names, or they would share this directory.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        start();
    }
    ~RunningServer() {
        // The server must have stopped before its database directory goes.
        halt();
        std::filesystem::remove_all(dir_);
    }
    // The thread and the log callback hold this object's address, so it must not be copied.
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    // After a halt() this reopens the same database file, but port 0 asks for a new free port, so
    // a port number read earlier is out of date.
    void start() {
        leaderboard::ServerOptions options;
        options.port = 0;
        options.database = database();
        options.rules.gameIDs = {"sw", "sw2", "other"};
        options.accessLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        options.drainGrace = std::chrono::seconds(2);
        // Runs last, so a test can replace any default set above, even the database path.
        if (configure_) {
            configure_(options);
        }
        server_ = std::make_unique<leaderboard::Server>(options);
        std::string error;
        // Opening happens on the caller's thread, so a failure reaches the test as an exception
        // carrying the reason.
        if (!server_->open(error)) {
            throw std::runtime_error(error);
        }
        thread_ = std::thread([this] { server_->run(); });
    }
    void halt() {
        // The check and the reset let halt() be called twice, as when a test halts the server and
        // the destructor follows. The server is freed only after the join, since run() uses it.
        if (server_) {
            server_->stop();
            thread_.join();
            server_.reset();
        }
    }
    std::string database() const { return (dir_ / "board.sqlite3").string(); }
    std::filesystem::path dir() const { return dir_; }
    // Needs a started server: server_ is null between halt() and start().
    int port() const { return server_->port(); }

    struct Reply {
        int status = -1;  // -1: no reply
        std::string body;
        httplib::Headers headers;
        std::string header(const std::string& name) const {
            auto at = headers.find(name);
            return at == headers.end() ? "" : at->second;
        }
    };
    // Posts a raw body with extra headers.
    Reply request(const std::string& path, const std::string& body, httplib::Headers headers = {},
                  const std::string& type = "application/x-www-form-urlencoded") {
        httplib::Client client("127.0.0.1", port());
        auto result = client.Post(path.c_str(), headers, body, type.c_str());
        if (!result) {
            // With no reply the body carries the HTTP client's error text, so a failed comparison
            // shows the cause.
            return {-1, httplib::to_string(result.error()), {}};
        }
        return {result->status, result->body, result->headers};
    }
    // Posts a raw body; answers status and reply text (status -1: no reply).
    std::pair<int, std::string> post(
        const std::string& path, const std::string& body,
        const std::string& type = "application/x-www-form-urlencoded") {
        Reply reply = request(path, body, {}, type);
        return {reply.status, reply.body};
    }
    // Posts a form, with a player's secret when `token` is given.
    std::pair<int, std::string> form(const std::string& path, const httplib::Params& fields,
                                     const std::string& token = "") {
        httplib::Client client("127.0.0.1", port());
        httplib::Headers headers;
        if (!token.empty()) {
            headers.emplace("Authorization", "Bearer " + token);
        }
        auto result = client.Post(path.c_str(), headers, fields);
        if (!result) {
            return {-1, httplib::to_string(result.error())};
        }
        return {result->status, result->body};
    }

    // Registers a new social id, with the social network's access token when one is given: its
    // player id and secret (id -1 when refused).
    struct Player {
        int id = -1;
        std::string token;
    };
    Player join(const std::string& facebookId, const std::string& name,
                const std::string& accessToken = "") {
        httplib::Params fields = {{"facebookId", facebookId}, {"name", name}};
        if (!accessToken.empty()) {
            fields.emplace("accessToken", accessToken);
        }
        // Uses request() and not form(), because the secret comes back in a header and form()
        // drops the headers. The fields are percent-encoded first, so a name may contain '&' or
        // '='.
        Reply reply = request("/players/add", httplib::detail::params_to_query_str(fields));
        if (reply.status != 200) {
            return {};
        }
        return {std::stoi(reply.body), reply.header("X-Player-Token")};
    }

    // The reply's value of one header ("" when absent).
    std::string headerOf(const std::string& path, const std::string& body,
                         const std::string& name) {
        return request(path, body).header(name);
    }

    std::vector<std::string> accessLog() const {
        std::lock_guard lock(logMutex_);
        return log_;
    }

  private:
    Configure configure_;
    std::filesystem::path dir_;
    std::unique_ptr<leaderboard::Server> server_;
    std::thread thread_;
    // Mutable so that the const accessLog() can lock it.
    mutable std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace leaderboard_test
