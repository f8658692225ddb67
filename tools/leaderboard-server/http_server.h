#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace leaderboard {

struct HttpExchange;

// What the HTTP layer holds a connection to. It knows no path and no game rule.
struct HttpLimits {
    // The largest request body taken: a body of exactly this size is read, one byte more is 413.
    std::size_t maxBodyBytes = 16 * 1024;
    // Per connection: the request line, every header and the read and write buffers share this
    // pool; a request whose head does not fit is answered 431 and the connection closed.
    std::size_t connectionMemoryBytes = 32 * 1024;
    // A connection with no traffic for this long is closed; a connection between requests must
    // also have sent a whole request line within this time, however it trickles.
    unsigned idleTimeoutSeconds = 15;
    // From its request line, the rest of a request head must be whole within this time.
    unsigned headTimeoutSeconds = 5;
    // A body must be whole within `bodyBaseSeconds` of its head plus one second for every
    // `bodyBytesPerSecond` it declares (the largest body for a chunked one).
    unsigned bodyBaseSeconds = 5;
    std::size_t bodyBytesPerSecond = 2048;
    // When the table of connections is this full (per mille of maxConnections), the stalest
    // connections whose request is not whole are dropped, so a new client is never left in
    // the kernel's backlog.
    unsigned crowdedPerMille = 950;
    unsigned maxConnections = 10000;
    // Open connections from one address (0: no limit, as behind a proxy).
    unsigned maxConnectionsPerAddress = 64;
    // Event-loop threads: each waits on its own epoll set and never runs a handler.
    unsigned ioThreads = 2;
    // Handler threads (a store call may wait for the database).
    unsigned handlerThreads = 8;
    // Requests waiting for a handler thread; beyond this they are answered 503 at once.
    std::size_t maxQueuedRequests = 4096;
};

// What the HTTP layer holds now, for the operator's gauges.
struct HttpLoad {
    std::size_t connections = 0;  // open, whether or not a request has come on them
    std::size_t inFlight = 0;     // requests read and not yet answered
};

struct HttpRequest {
    std::string method;
    std::string path;
    std::string peerAddress;  // the socket's peer, as text
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::steady_clock::time_point arrived;

    // A header's value by case-insensitive name; none when absent.
    const std::string* header(std::string_view name) const;
};

struct HttpReply {
    int status = 200;
    std::string body;
    const char* contentType = "text/plain; charset=utf-8";  // a literal: it is never freed
    std::vector<std::pair<std::string, std::string>> headers;
};

// The right to answer one parked request later, from any thread: what a handler keeps when it
// hands the request on (to an outside check) instead of answering at once. The request it was
// given stays valid until send(). Dropped unanswered, it answers 500, so no connection is left
// parked.
class HttpResponder {
  public:
    HttpResponder() = default;
    HttpResponder(HttpResponder&& other) noexcept;
    HttpResponder& operator=(HttpResponder&& other) noexcept;
    HttpResponder(const HttpResponder&) = delete;
    HttpResponder& operator=(const HttpResponder&) = delete;
    ~HttpResponder();

    void send(HttpReply reply);
    // True once the client has closed its side of the connection (or it broke): work for it
    // would be thrown away.
    bool clientGone() const;
    explicit operator bool() const { return exchange_ != nullptr; }

    // Made by the HTTP layer for the request it parks.
    explicit HttpResponder(HttpExchange* exchange) : exchange_(exchange) {}

  private:
    HttpExchange* exchange_ = nullptr;
};

// An HTTP/1.1 server for the open internet on libmicrohttpd: a few epoll event loops take the
// bytes off the sockets, so a slow or idle connection costs a little memory and no thread, and
// every complete request goes to a small pool of handler threads while its connection is
// suspended. A handler that waits for the database therefore holds up neither the event loops
// nor the other connections. Every connection runs against a deadline (request line, head,
// body), a crowded table sheds its stalest unfinished connections, and a request whose framing a
// proxy could read otherwise (two lengths, an unknown transfer coding, no Host) is refused.
class HttpServer {
  public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;
    // A handler that may answer later: it answers through the responder, now or from any thread.
    using LaterHandler = std::function<void(const HttpRequest&, HttpResponder)>;
    // Hears every request we answer, with the time from its head to its reply, as the reply is
    // queued (before the client can have it).
    using Observer =
        std::function<void(const HttpRequest&, int status, std::chrono::nanoseconds took)>;

    HttpServer(HttpLimits limits, Handler handler, Observer observer);
    HttpServer(HttpLimits limits, LaterHandler handler, Observer observer);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Asked on the event loop for every whole request before it is handed to a handler thread:
    // a reply it gives is sent at once. For the cheap answers that never wait (it must not).
    using AtOnce = std::function<std::optional<HttpReply>(const HttpRequest&)>;
    void answerAtOnce(AtOnce atOnce);

    // Binds `host` (a numeric IPv4 or IPv6 address) and starts serving; port 0 takes a free one.
    bool listen(const std::string& host, int port, std::string& error);
    int port() const;
    // Stops taking connections and lets the requests in flight finish for at most `grace`; then
    // every request still waiting for a handler is answered 503, `atDeadline` runs (to answer
    // what the owner holds parked), and once the handlers running have answered (or a second
    // has passed) every connection is closed. Safe to call more than once.
    void stop(std::chrono::milliseconds grace, const std::function<void()>& atDeadline = {});
    // Requests whose head has arrived and whose reply is not yet sent.
    std::size_t inFlight() const;
    HttpLoad load() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace leaderboard
