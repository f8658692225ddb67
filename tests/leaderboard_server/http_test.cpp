// The HTTP layer against hostile clients: slow and idle connections take no handler thread, a
// header flood or a line without end is cut within the connection's memory, the body limit is
// exact, and a stop lets the request in flight finish.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include "http_server.h"
#include "raw_client.h"

namespace {

using namespace std::chrono_literals;
using leaderboard::HttpLimits;
using leaderboard::HttpReply;
using leaderboard::HttpRequest;
using leaderboard::HttpServer;
using leaderboard_test::RawClient;

// An HttpServer on a free loopback port whose handler echoes the body's size; the path "/hold"
// waits until the test lets it go.
class EchoServer {
  public:
    explicit EchoServer(HttpLimits limits)
        : server_(
              limits,
              [this](const HttpRequest& request) {
                  if (request.path == "/hold") {
                      std::unique_lock lock(mutex_);
                      ++held_;
                      changed_.notify_all();
                      changed_.wait(lock, [this] { return released_; });
                  }
                  return HttpReply{200, std::to_string(request.body.size())};
              },
              nullptr) {
        std::string error;
        if (!server_.listen("127.0.0.1", 0, error)) {
            throw std::runtime_error(error);
        }
    }
    ~EchoServer() { release(); }
    int port() const { return server_.port(); }
    HttpServer& server() { return server_; }
    void waitForHeld(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return held_ >= count; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    bool released_ = false;
    HttpServer server_;
};

std::string postHead(const std::string& path, std::size_t length) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

HttpLimits small() {
    HttpLimits limits;
    limits.ioThreads = 1;
    limits.handlerThreads = 2;
    limits.maxBodyBytes = 1000;
    limits.maxConnectionsPerAddress = 0;
    return limits;
}

TEST(HttpLayer, SlowAndIdleConnectionsLeaveRealRequestsAnswered) {
    EchoServer echo(small());
    // Far more trickling and idle clients than there are threads of any kind.
    std::vector<std::unique_ptr<RawClient>> hostile;
    for (int i = 0; i < 60; ++i) {
        hostile.push_back(std::make_unique<RawClient>(echo.port()));
        ASSERT_TRUE(hostile.back()->connected());
        if (i % 3 == 0) {
            hostile.back()->send("POST /x HTTP/1.1\r\nHost: x\r\nX-Slow: ");  // a head never ended
        } else if (i % 3 == 1) {
            hostile.back()->send(postHead("/x", 900) + "a");  // a body never finished
        }                                                     // the rest say nothing at all
    }
    // The operator's gauge sees every one of them.
    for (int i = 0;
         i < 200 && (echo.server().load().connections < 60 || echo.server().load().inFlight < 20);
         ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(echo.server().load().connections, 60u);
    EXPECT_EQ(echo.server().load().inFlight, 20u) << "the unfinished bodies, whose heads came";
    // One request holds a handler thread too, as a slow database call would.
    std::thread holder([&] { httplib::Client("127.0.0.1", echo.port()).Post("/hold", "", "a/b"); });
    echo.waitForHeld(1);
    for (int i = 0; i < 20; ++i) {
        httplib::Client client("127.0.0.1", echo.port());
        client.set_read_timeout(5, 0);
        auto reply = client.Post("/real", "hello", "text/plain");
        ASSERT_TRUE(reply) << "request " << i << ": " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, "5");
    }
    // A trickler that goes on: every byte keeps it alive, none of them costs a thread.
    EXPECT_TRUE(hostile[0]->send("more"));
    echo.release();
    holder.join();
}

TEST(HttpLayer, ConnectionsFromOneAddressBeyondItsLimitAreClosedAtOnce) {
    HttpLimits limits = small();
    limits.maxConnectionsPerAddress = 4;
    EchoServer echo(limits);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<RawClient>(echo.port()));
    }
    const std::string request = postHead("/x", 2) + "ab";
    auto fifth = std::make_unique<RawClient>(echo.port());
    fifth->send(request);
    EXPECT_EQ(fifth->receive(1000ms), "") << "closed without a reply";
    idle.pop_back();
    // The server notices the closed one when it reads it; the next connection is let in.
    std::string reply;
    for (int attempt = 0; attempt < 50 && reply.empty(); ++attempt) {
        RawClient next(echo.port());
        next.send(request);
        reply = next.receive(200ms);
    }
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
}

TEST(HttpLayer, AHeaderFloodOrALineWithoutEndIsCutWithinTheConnectionsMemory) {
    HttpLimits limits = small();
    limits.connectionMemoryBytes = 32 * 1024;
    EchoServer echo(limits);
    struct Flood {
        const char* what;
        std::string head;
        std::string line;  // sent again and again
    };
    const std::vector<Flood> floods = {
        {"many headers", "POST /x HTTP/1.1\r\nHost: x\r\n",
         "X-Pad: " + std::string(90, 'a') + "\r\n"},
        {"one endless header", "POST /x HTTP/1.1\r\nHost: x\r\nX-Long: ", std::string(1000, 'a')},
        {"an endless request line", "POST /", std::string(1000, 'a')},
    };
    for (const Flood& flood : floods) {
        RawClient client(echo.port());
        ASSERT_TRUE(client.connected());
        client.send(flood.head);
        // 64 MiB offered; the server stops reading long before (the kernel's buffers take a few
        // MiB more), answers 431 or 414 and closes.
        std::size_t sent = 0;
        const std::string chunk = [&] {
            std::string c;
            while (c.size() < 64 * 1024) {
                c += flood.line;
            }
            return c;
        }();
        while (sent < (64u << 20) && client.send(chunk)) {
            sent += chunk.size();
        }
        EXPECT_LT(sent, 64u << 20) << flood.what << ": the server kept reading";
        const std::string reply = client.receive();
        EXPECT_TRUE(reply.empty() || reply.rfind("HTTP/1.1 431", 0) == 0 ||
                    reply.rfind("HTTP/1.1 414", 0) == 0)
            << flood.what << ": " << reply.substr(0, 80);
    }
    httplib::Client after("127.0.0.1", echo.port());
    auto reply = after.Post("/real", "ok", "text/plain");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << "it goes on serving";
}

TEST(HttpLayer, TheBodyLimitIsExactForDeclaredAndChunkedBodies) {
    EchoServer echo(small());  // 1000 bytes
    struct Case {
        std::string request;
        std::string status;
    };
    const std::string chunked = "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::vector<Case> cases = {
        {postHead("/x", 1000) + std::string(1000, 'b'), "HTTP/1.1 200"},
        {postHead("/x", 1001) + std::string(1001, 'b'), "HTTP/1.1 413"},
        {postHead("/x", 1ull << 40), "HTTP/1.1 413"},
        {chunked + "3e8\r\n" + std::string(1000, 'b') + "\r\n0\r\n\r\n", "HTTP/1.1 200"},
        // A chunked body is refused as soon as it outgrows the limit.
        {chunked + "3e8\r\n" + std::string(1000, 'b') + "\r\n1\r\nb\r\n0\r\n\r\n", "HTTP/1.1 413"},
        {chunked + "7d0\r\n" + std::string(2000, 'b'), "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        RawClient client(echo.port());
        client.send(c.request);
        const std::string reply = client.receive(1000ms);
        if (c.status.empty()) {
            EXPECT_EQ(reply, "") << c.request.substr(0, 90);
        } else {
            EXPECT_EQ(reply.substr(0, c.status.size()), c.status)
                << c.request.substr(0, 90) << "\n-> " << reply;
        }
        if (c.status == "HTTP/1.1 200") {
            EXPECT_EQ(reply.substr(reply.size() - 4), "1000") << "the handler had every byte";
        }
    }
}

TEST(HttpLayer, AStopLetsTheRequestInFlightFinishAndTakesNoNewConnection) {
    HttpLimits limits = small();
    auto echo = std::make_unique<EchoServer>(limits);
    const int port = echo->port();
    auto inFlight = std::async(std::launch::async, [port] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(5, 0);
        auto reply = client.Post("/hold", "abc", "text/plain");
        return reply ? reply->status : -1;
    });
    echo->waitForHeld(1);
    auto stopped = std::async(std::launch::async,
                              [&] { echo->server().stop(std::chrono::milliseconds(5000)); });
    // The listening socket goes at once; the held request is still being served.
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
        refused = !RawClient(port).connected();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(refused) << "new connections are refused while draining";
    EXPECT_EQ(stopped.wait_for(0ms), std::future_status::timeout) << "the stop waits";
    echo->release();
    EXPECT_EQ(inFlight.get(), 200) << "the request in flight got its reply";
    stopped.get();
}

// What a proxy in front would read differently from us is refused at once, with the connection
// closed; what is merely unusual but unambiguous is served.
TEST(HttpLayer, FramingThatTwoReadersCouldReadTwoWaysIsRefusedAtOnce) {
    EchoServer echo(small());
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    const std::string nul = std::string("X-Odd: a") + '\0' + "b\r\n";
    const std::vector<Case> cases = {
        {"two lengths that differ",
         "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc",
         "HTTP/1.1 400"},
        {"the same length twice",
         "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.1 200"},
        {"a length that is no number",
         "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 2x\r\n\r\nab", "HTTP/1.1 400"},
        {"an unknown transfer coding",
         "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\nab", "HTTP/1.1 501"},
        {"chunked beside a length",
         "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 2\r\n"
         "\r\n2\r\nab\r\n0\r\n\r\n",
         "HTTP/1.1 400"},
        {"HTTP/1.1 without Host", "POST /x HTTP/1.1\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.1 400"},
        {"two Hosts", "POST /x HTTP/1.1\r\nHost: a\r\nHost: b\r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 400"},
        {"HTTP/1.0 without Host", "POST /x HTTP/1.0\r\nContent-Length: 2\r\n\r\nab",
         "HTTP/1.1 200"},
        {"a NUL in a header", "POST /x HTTP/1.1\r\nHost: x\r\n" + nul + "Content-Length: 0\r\n\r\n",
         "HTTP/1.1 400"},
        {"a NUL in the last header", "POST /x HTTP/1.1\r\nHost: x\r\n" + nul + "\r\n",
         "HTTP/1.1 400"},
        {"spaces after a value", "POST /x HTTP/1.1\r\nHost: x  \r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        RawClient client(echo.port());
        ASSERT_TRUE(client.connected());
        client.send(c.request);
        const std::string reply = client.receive(1000ms);
        EXPECT_EQ(reply.substr(0, 12), c.status) << c.what << "\n-> " << reply;
        if (std::string(c.status).find("200") == std::string::npos) {
            EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.what;
        }
    }
}

TEST(HttpLayer, AClientThatHalfClosesAfterItsRequestStillGetsItsReply) {
    EchoServer echo(small());
    for (const char* path : {"/x", "/hold"}) {
        RawClient client(echo.port());
        ASSERT_TRUE(client.connected());
        client.send(postHead(path, 3) + "abc");
        client.finishSending();
        if (std::string(path) == "/hold") {
            echo.waitForHeld(1);  // the handler sees the request while the client is half-closed
            echo.release();
        }
        const std::string reply = client.receive(2000ms);
        EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << path << ": " << reply;
        EXPECT_EQ(reply.substr(reply.size() < 1 ? 0 : reply.size() - 1), "3") << path;
    }
}

// A connection that trickles is closed at its deadline, however steadily the bytes come.
TEST(HttpLayer, EveryConnectionHasADeadlineThatTricklingDoesNotMove) {
    HttpLimits limits = small();
    limits.idleTimeoutSeconds = 2;
    limits.headTimeoutSeconds = 1;
    limits.bodyBaseSeconds = 1;
    limits.bodyBytesPerSecond = 1000;  // a 900-byte body may take 1.9 s
    EchoServer echo(limits);
    struct Trickle {
        const char* what;
        std::string start;
        std::string drip;
    };
    const std::vector<Trickle> trickles = {
        {"a request line", "POST /", "a"},
        {"a head", "POST /x HTTP/1.1\r\n", "X-A: b\r\n"},
        {"a body", postHead("/x", 900), "b"},
    };
    for (const Trickle& t : trickles) {
        RawClient client(echo.port());
        ASSERT_TRUE(client.connected());
        client.send(t.start);
        // A byte every 100 ms, for at most 8 s: far longer than any of its deadlines.
        const auto began = std::chrono::steady_clock::now();
        bool open = true;
        for (int i = 0; i < 80 && open; ++i) {
            std::this_thread::sleep_for(100ms);
            open = client.send(t.drip) && client.receive(1ms).empty();
        }
        EXPECT_FALSE(open) << t.what << " kept its connection";
        EXPECT_LT(std::chrono::steady_clock::now() - began, 6s) << t.what;
    }
}

TEST(HttpLayer, AFullTableDropsItsStalestUnfinishedConnectionsForNewClients) {
    HttpLimits limits = small();
    limits.maxConnections = 40;
    limits.crowdedPerMille = 500;  // crowded at 20 open
    EchoServer echo(limits);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 60; ++i) {
        idle.push_back(std::make_unique<RawClient>(echo.port()));
        idle.back()->send("POST /x HTTP/1.1\r\nHost: x\r\n");
    }
    // The table never stays full: new clients keep being served.
    for (int i = 0; i < 10; ++i) {
        httplib::Client client("127.0.0.1", echo.port());
        client.set_connection_timeout(3, 0);
        client.set_read_timeout(3, 0);
        auto reply = client.Post("/real", "hello", "text/plain");
        ASSERT_TRUE(reply) << "request " << i << ": " << httplib::to_string(reply.error());
        EXPECT_EQ(reply->status, 200);
    }
    EXPECT_LE(echo.server().load().connections, 40u);
    // The first ones in were the stalest, and are gone.
    EXPECT_FALSE(idle.front()->send("X-A: b\r\n") && idle.front()->receive(200ms).empty() &&
                 idle.front()->send("X-A: b\r\n"));
}

// A handler may keep a request's responder and answer from another thread, leaving its own
// thread free; one it drops answers 500; and what the event loop answers at once never waits for
// a handler thread at all.
TEST(HttpLayer, RepliesCanComeLaterFromAnyThreadOrAtOnceFromTheEventLoop) {
    HttpLimits limits = small();
    limits.handlerThreads = 1;
    std::mutex mutex;
    std::vector<leaderboard::HttpResponder> parked;
    HttpServer server(limits,
                      HttpServer::LaterHandler(
                          [&](const HttpRequest& request, leaderboard::HttpResponder responder) {
                              if (request.path == "/later") {
                                  std::lock_guard lock(mutex);
                                  parked.push_back(std::move(responder));
                              } else if (request.path == "/dropped") {
                                  return;  // the responder goes unanswered
                              } else {
                                  responder.send({200, "now " + request.path});
                              }
                          }),
                      nullptr);
    server.answerAtOnce([](const HttpRequest& request) -> std::optional<HttpReply> {
        if (request.path == "/quick") {
            return HttpReply{200, "at once"};
        }
        return std::nullopt;
    });
    std::string error;
    ASSERT_TRUE(server.listen("127.0.0.1", 0, error)) << error;
    auto get = [&](const std::string& path) {
        httplib::Client client("127.0.0.1", server.port());
        client.set_read_timeout(5, 0);
        auto reply = client.Get(path.c_str());
        return reply ? std::to_string(reply->status) + " " + reply->body : std::string("none");
    };
    auto later = std::async(std::launch::async, [&] { return get("/later"); });
    for (int i = 0; i < 200; ++i) {
        std::lock_guard lock(mutex);
        if (!parked.empty()) {
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    // The only handler thread has let the parked request go.
    EXPECT_EQ(get("/other"), "200 now /other");
    EXPECT_EQ(get("/quick"), "200 at once");
    EXPECT_EQ(get("/dropped"), "500 internal fault");
    EXPECT_EQ(later.wait_for(0ms), std::future_status::timeout);
    std::thread answerer([&] {
        std::lock_guard lock(mutex);
        ASSERT_EQ(parked.size(), 1u);
        parked.front().send({200, "later"});
    });
    answerer.join();
    EXPECT_EQ(later.get(), "200 later");
    server.stop(1000ms);
}

}  // namespace
