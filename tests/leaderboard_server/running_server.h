#pragma once

#include <httplib.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "server.h"

namespace leaderboard_test {

// The service on a free loopback port over a fresh database file, for one test.
class RunningServer {
  public:
    explicit RunningServer(const std::string& name, std::size_t maxRequestBytes = 16 * 1024,
                           std::string allowOrigin = "")
        : allowOrigin_(std::move(allowOrigin)),
          dir_(std::filesystem::temp_directory_path() /
               ("strokewise-lb-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        start(maxRequestBytes);
    }
    ~RunningServer() {
        halt();
        std::filesystem::remove_all(dir_);
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    void start(std::size_t maxRequestBytes = 16 * 1024) {
        leaderboard::ServerOptions options;
        options.port = 0;
        options.database = database();
        options.maxRequestBytes = maxRequestBytes;
        options.allowOrigin = allowOrigin_;
        server_ = std::make_unique<leaderboard::Server>(options);
        std::string error;
        if (!server_->open(error)) {
            throw std::runtime_error(error);
        }
        thread_ = std::thread([this] { server_->run(); });
        while (!server_->running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void halt() {
        if (server_) {
            server_->stop();
            thread_.join();
            server_.reset();
        }
    }
    std::string database() const { return (dir_ / "board.sqlite3").string(); }
    int port() const { return server_->port(); }

    // Posts a raw body; answers status and reply text (status -1: no reply).
    std::pair<int, std::string> post(
        const std::string& path, const std::string& body,
        const std::string& type = "application/x-www-form-urlencoded") {
        httplib::Client client("127.0.0.1", port());
        auto result = client.Post(path, body, type);
        if (!result) {
            return {-1, httplib::to_string(result.error())};
        }
        return {result->status, result->body};
    }
    std::pair<int, std::string> form(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", port());
        auto result = client.Post(path, fields);
        if (!result) {
            return {-1, httplib::to_string(result.error())};
        }
        return {result->status, result->body};
    }

    // The reply's value of one header ("" when absent).
    std::string headerOf(const std::string& path, const std::string& body,
                         const std::string& name) {
        httplib::Client client("127.0.0.1", port());
        auto result = client.Post(path, body, "application/x-www-form-urlencoded");
        return result ? result->get_header_value(name) : std::string();
    }

  private:
    std::string allowOrigin_;
    std::filesystem::path dir_;
    std::unique_ptr<leaderboard::Server> server_;
    std::thread thread_;
};

}  // namespace leaderboard_test
