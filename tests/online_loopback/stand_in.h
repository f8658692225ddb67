#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace online_loopback {

// A small server with its own routes, for replies the real service never gives.
class StandIn {
  public:
    explicit StandIn(const std::function<void(httplib::Server&)>& routes)
        : StandIn([&routes](httplib::Server& s, const std::atomic<bool>&) { routes(s); }) {}
    explicit StandIn(
        const std::function<void(httplib::Server&, const std::atomic<bool>& release)>& routes) {
        routes(server_, release);
        server_.set_keep_alive_max_count(1);  // so stop() waits for no idle connection
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~StandIn() {
        release = true;
        server_.stop();
        thread_.join();
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

  private:
    std::atomic<bool> release{false};  // a handler that keeps quiet waits for this
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace online_loopback
