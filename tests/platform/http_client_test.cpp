// The libcurl client against a small server on the loopback interface: replies, form posts,
// errors of both kinds, and a frame that never waits for the network.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/log.h"
#include "platform/window.h"

namespace {

using namespace std::chrono_literals;

// Serves the given routes on a thread of its own for as long as the object lives. Handlers run off
// the test's thread, so what they share with the test body needs a lock, and what they capture by
// reference must be declared before the server so that it outlives it.
class LoopbackServer {
  public:
    explicit LoopbackServer(const std::function<void(httplib::Server&)>& routes) {
        routes(server_);
        // The system picks a free port here, before the thread starts, so port_ is fixed by the
        // time anyone can ask for url() or port().
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only stops a server that has started running.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~LoopbackServer() {
        // stop() must come before join(): listen_after_bind() returns once the server is stopped,
        // and joining first would wait forever. Leaving out the join would end the process, since
        // destroying a joinable std::thread calls std::terminate.
        server_.stop();
        thread_.join();
    }
    // The thread's lambda holds this, so a copy at another address would have no thread of its own
    // serving it.
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Polls as a frame loop would until the request is done; the limit only keeps a broken client
// from hanging the test run.
bool finish(sw::HttpClient& client, const sw::HttpRequest& request) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    // The request must belong to this client, as its own poll() is what moves the transfer on. A
    // request that is done already returns at once without a poll.
    while (!request.done && std::chrono::steady_clock::now() < limit) {
        client.poll();
        std::this_thread::sleep_for(1ms);
    }
    // False means that the 20 seconds ran out. Callers wrap this in ASSERT_TRUE, so that a test
    // stops there and does not judge a half-finished reply.
    return request.done;
}

TEST(CurlHttpClient, GetsBodiesAndStatusesOfSeveralRequestsAtOnce) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi there", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such board", "text/plain");
        });
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    });
    auto client = sw::platform::createHttpClient();
    // All three are started before the first poll, so they are under way together. poll() takes no
    // request, so waiting for one of them serves the others too.
    auto hello = client->get(server.url("/hello"));
    auto missing = client->get(server.url("/missing"));
    auto broken = client->get(server.url("/broken"));
    ASSERT_EQ(client->sent().size(), 3u);
    // sent() keeps the requests in the order of the calls, and its entries compare equal to the
    // handles that get() returned.
    EXPECT_EQ(client->sent()[0], hello);
    ASSERT_TRUE(finish(*client, *hello));
    ASSERT_TRUE(finish(*client, *missing));
    ASSERT_TRUE(finish(*client, *broken));

    EXPECT_EQ(hello->method, "GET");
    EXPECT_EQ(hello->status, 200);
    EXPECT_EQ(hello->body, "hi there");
    // The two flags split the failures: httpError is for a server that answered with an error
    // status, networkError for a request that got no usable reply. A good reply sets neither.
    EXPECT_FALSE(hello->httpError);
    EXPECT_FALSE(hello->networkError);

    EXPECT_EQ(missing->status, 404);
    EXPECT_TRUE(missing->httpError);
    EXPECT_FALSE(missing->networkError);
    EXPECT_EQ(missing->body, "no such board") << "an error reply's body is still read";
    // The error text is filled in for an error status too, so a caller can report either kind of
    // failure from the same field.
    EXPECT_FALSE(missing->error.empty());

    EXPECT_EQ(broken->status, 500);
    EXPECT_TRUE(broken->httpError);
}

TEST(CurlHttpClient, PostsFormFieldsThatArriveDecoded) {
    // Declared before the server, and so destroyed after it: the handler writes to these from a
    // server thread until the server has been joined.
    std::mutex seenLock;
    std::map<std::string, std::string> seen;
    std::string contentType;
    LoopbackServer server([&](httplib::Server& s) {
        s.Post("/score", [&](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(seenLock);
            // httplib has parsed the form body into params by now, undoing the percent-encoding,
            // so the values can be compared with the plain text that was passed in.
            for (const auto& [name, value] : req.params) {
                seen[name] = value;
            }
            contentType = req.get_header_value("Content-Type");
            res.set_content("ok", "text/plain");
        });
    });
    auto client = sw::platform::createHttpClient();
    // The values hold the characters that form encoding gives a meaning to. Sent raw, the & in the
    // name would start a new field, the + in the note would arrive as a space, and the % would
    // look like the start of an escape. The ë checks that UTF-8 bytes survive as well.
    auto request = client->postForm(
        server.url("/score"), {{"name", "Zoë & Max"}, {"score", "1200"}, {"note", "a=b+c 100%"}});
    ASSERT_TRUE(finish(*client, *request));
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->status, 200);
    EXPECT_EQ(request->body, "ok");
    std::lock_guard<std::mutex> lock(seenLock);
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(seen["name"], "Zoë & Max");
    EXPECT_EQ(seen["score"], "1200");
    EXPECT_EQ(seen["note"], "a=b+c 100%");
    // The lookups above add any key that was missing, so this catches the other case: a value
    // split at its & would leave a fourth entry.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(CurlHttpClient, SendsRequestHeadersAndGivesBackThoseOfTheReply) {
    std::mutex seenLock;
    std::string authorization;
    std::string contentType;
    // Counts the posts that reach the handler, which is how the end of the test tells a refused
    // request from one that was sent and then failed.
    int posts = 0;
    LoopbackServer server([&](httplib::Server& s) {
        s.Post("/add", [&](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(seenLock);
            ++posts;
            authorization = req.get_header_value("Authorization");
            contentType = req.get_header_value("Content-Type");
            // The value is set with two spaces on either side and is expected back without them,
            // as "abc123".
            res.set_header("X-Player-Token", "  abc123  ");
            res.set_content("7", "text/plain");
        });
    });
    auto client = sw::platform::createHttpClient();
    auto request =
        client->postForm(server.url("/add"), {{"name", "Ada"}},
                         {.headers = {{"Authorization", "Bearer s3cret"}}, .timeoutSeconds = 5});
    ASSERT_TRUE(finish(*client, *request));
    EXPECT_EQ(request->status, 200);
    EXPECT_EQ(request->replyHeader("x-player-token"), "abc123");
    EXPECT_EQ(request->replyHeader("X-PLAYER-TOKEN"), "abc123") << "names in any case";
    // A header the reply does not have reads as an empty string, so the caller cannot tell it from
    // one that was sent empty.
    EXPECT_EQ(request->replyHeader("X-Missing"), "");
    {
        // Held for this block only. The handler takes the same mutex, and so does the end of this
        // test; a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(seenLock);
        EXPECT_EQ(authorization, "Bearer s3cret");
        EXPECT_EQ(contentType, "application/x-www-form-urlencoded")
            << "the form's own header stays";
    }

    // A header that is more than one line would smuggle others in: nothing is sent.
    for (const auto& header : std::vector<sw::HttpHeaders>{
             {{"Authorization", "Bearer x\r\nX-Admin: 1"}}, {{"X-A\nB", "1"}}, {{"", "1"}}}) {
        // The three cases are a line break inside the value, a bare line feed inside the name, and
        // an empty name. Each ends as a network error with the same text, through the same path a
        // caller already handles.
        auto refused =
            client->postForm(server.url("/add"), {}, {.headers = header, .timeoutSeconds = 5});
        ASSERT_TRUE(finish(*client, *refused));
        EXPECT_TRUE(refused->networkError);
        EXPECT_EQ(refused->error, "a request header is not one line of text");
    }
    std::lock_guard<std::mutex> lock(seenLock);
    // One post from the accepted request and none from the three refused ones, so the check
    // happens before anything goes out.
    EXPECT_EQ(posts, 1);
}

TEST(CurlHttpClient, NoServerIsANetworkErrorThatSaysWhy) {
    int port = 0;
    {
        // A port that was free a moment ago and has nobody listening now.
        LoopbackServer gone([](httplib::Server&) {});
        // The port is copied out before the block ends. The destructor then stops the server, and
        // a connection to that port finds no listener.
        port = gone.port();
    }
    auto client = sw::platform::createHttpClient();
    auto request = client->get("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(finish(*client, *request));
    EXPECT_TRUE(request->networkError);
    EXPECT_FALSE(request->httpError);
    // Zero stands for no status at all, since no server answered.
    EXPECT_EQ(request->status, 0);
    // A fragment of the message is enough here, so the rest of its wording is free to change.
    EXPECT_NE(request->error.find("connect"), std::string::npos) << request->error;
}

TEST(CurlHttpClient, OnlyHttpIsSpokenEvenWhenARedirectAsksForAnotherScheme) {
    LoopbackServer server([](httplib::Server& s) {
        // The target is a bare path, so the client has to resolve it against the address it asked
        // first.
        s.Get("/moved",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("here", "text/plain");
        });
        s.Get("/sneaky", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
    });
    auto client = sw::platform::createHttpClient();
    auto moved = client->get(server.url("/moved"));
    auto sneaky = client->get(server.url("/sneaky"));
    // The same file asked for directly, with no server involved: the scheme has to be refused at
    // the first address as well as at a redirect.
    auto file = client->get("file:///etc/hostname");
    ASSERT_TRUE(finish(*client, *moved));
    ASSERT_TRUE(finish(*client, *sneaky));
    ASSERT_TRUE(finish(*client, *file));
    EXPECT_EQ(moved->status, 200);
    EXPECT_EQ(moved->body, "here");
    // The refused redirect still had a server's answer behind it and counts as an HTTP error,
    // while the direct file address never had one and is a network error.
    EXPECT_TRUE(sneaky->httpError) << "a redirect to another scheme is not followed";
    EXPECT_TRUE(sneaky->body.empty());
    EXPECT_TRUE(file->networkError);
    EXPECT_TRUE(file->body.empty());
}

TEST(CurlHttpClient, AReplyLargerThanTheLimitIsRefused) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // 9 MiB is 9437184 bytes, above the limit of 8 MiB (8388608), and the 7 MiB of the
            // other route stay below it. The pair holds the limit from both sides.
            res.set_content(std::string(9 * 1024 * 1024, 'x'), "text/plain");
        });
        s.Get("/large", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(7 * 1024 * 1024, 'y'), "text/plain");
        });
    });
    auto client = sw::platform::createHttpClient();
    auto huge = client->get(server.url("/huge"));
    auto large = client->get(server.url("/large"));
    ASSERT_TRUE(finish(*client, *huge));
    ASSERT_TRUE(finish(*client, *large));
    EXPECT_TRUE(huge->networkError);
    EXPECT_NE(huge->error.find("8 MiB"), std::string::npos) << huge->error;
    // What had arrived before the limit was hit is not handed over, so a caller cannot take a
    // cut-off body for a whole one.
    EXPECT_TRUE(huge->body.empty());
    EXPECT_EQ(large->body.size(), 7u * 1024 * 1024);
}

TEST(CurlHttpClient, PollingDoesNotWaitForASlowServer) {
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(1s);
            res.set_content("finally", "text/plain");
        });
    });
    auto client = sw::platform::createHttpClient();
    auto request = client->get(server.url("/slow"));
    // A few frames' worth of polls come back while the server still sleeps.
    for (int frame = 0; frame < 5; ++frame) {
        // The server sleeps for a full second, so a poll that waited for the reply would come back
        // with the request done and fail the next line.
        client->poll();
        EXPECT_FALSE(request->done);
    }
    ASSERT_TRUE(finish(*client, *request));
    EXPECT_EQ(request->body, "finally");

    // A client that goes away mid-request lets go of it cleanly.
    auto abandoned = client->get(server.url("/slow"));
    // One poll before the client goes, so that the request has been worked on and is not merely
    // queued.
    client->poll();
    client.reset();
    // The test's own handle keeps the request readable after the client is gone. It stays not
    // done, so code that waits for done must not outlive the client.
    EXPECT_FALSE(abandoned->done);
}

// A time-out in the request's options holds for a read as for a form post.
TEST(CurlHttpClient, ARequestWithATimeOutEndsAsANetworkErrorWhenTheServerKeepsQuiet) {
    // One handler for both methods. It answers after 1500 ms, far beyond the 200 ms the requests
    // allow.
    const auto quiet = [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(1500ms);
        res.set_content("too late", "text/plain");
    };
    LoopbackServer server([&](httplib::Server& s) {
        s.Post("/quiet", quiet);
        s.Get("/quiet", quiet);
    });
    auto client = sw::platform::createHttpClient();
    for (const bool post : {true, false}) {
        SCOPED_TRACE(post ? "POST" : "GET");
        const auto started = std::chrono::steady_clock::now();
        const sw::HttpOptions options{.timeoutSeconds = 0.2};
        auto request = post ? client->postForm(server.url("/quiet"), {{"a", "1"}}, options)
                            : client->get(server.url("/quiet"), options);
        ASSERT_TRUE(finish(*client, *request));
        // The bound lies between the two times: a request ended by its own limit takes a little
        // over 200 ms, while one that waited for the reply would need at least 1500 ms.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1400ms) << "ended by its own limit";
        EXPECT_TRUE(request->networkError);
        EXPECT_EQ(request->timeoutSeconds, 0.2);
        // Without its first letter the word matches both "Timeout" and "timeout".
        EXPECT_NE(request->error.find("imeout"), std::string::npos) << request->error;
        EXPECT_TRUE(request->body.empty());
    }
}

// libcurl and the few dozen libraries it brings are not in the process until a request needs
// them.
TEST(CurlHttpClient, LoadsLibcurlAtTheFirstRequestOnly) {
    const auto curlLoaded = [] {
        // With RTLD_NOLOAD, dlopen only reports whether the library is in the process already and
        // does not bring it in. A plain dlopen would load it and so spoil the answer.
        void* handle = dlopen(sw::platform::kHttpLibrary, RTLD_LAZY | RTLD_NOLOAD);
        if (handle != nullptr) {
            dlclose(handle);  // only the reference NOLOAD took
        }
        return handle != nullptr;
    };
    // Loaded libraries belong to the whole process, so the test can judge only when no earlier one
    // has made a request. Run alone, it always gets past this point if nothing else brings libcurl
    // in.
    if (curlLoaded()) {
        GTEST_SKIP() << "an earlier test in this process has loaded libcurl already";
    }
    LoopbackServer server([](httplib::Server& s) {
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hi", "text/plain");
        });
    });
    auto client = sw::platform::createHttpClient();
    client->poll();
    EXPECT_FALSE(curlLoaded()) << "made and polled, but nothing sent";
    auto request = client->get(server.url("/hello"));
    // Checked before any poll, so it is get() itself that loads the library.
    EXPECT_TRUE(curlLoaded());
    ASSERT_TRUE(finish(*client, *request));
    EXPECT_EQ(request->body, "hi");
}

// Without a usable libcurl (not installed, or a library of that name that is something else)
// the game goes on offline: each request ends at once as a network error that names the
// library, and the log says why once.
TEST(CurlHttpClient, WithoutLibcurlEveryRequestIsANetworkErrorAndTheLogSaysWhyOnce) {
    struct Case {
        const char* library;
        const char* why;
    };
    // Two ways to fail: no file of the first name exists, so loading it fails; the second is the C
    // maths library, which loads but has no curl functions, so the lookup of the first one fails.
    for (const Case& c : {Case{"libstrokewise-no-such-curl.so.4", "cannot be loaded"},
                          Case{"libm.so.6", "has no function curl_global_init"}}) {
        SCOPED_TRACE(c.library);
        sw::Log log;
        // The error is expected, so it is kept out of the test's output and captured for the
        // checks below.
        log.setEchoToStderr(false);
        log.setCapture(true);
        auto client = sw::platform::createHttpClient(&log, c.library);
        // Both requests fail before any connection is tried, so nothing has to listen at this
        // address.
        auto get = client->get("http://127.0.0.1:9/board");
        auto post = client->postForm("http://127.0.0.1:9/score", {{"score", "10"}});
        client->poll();
        for (const auto& request : {get, post}) {
            // No finish() here: a single poll at most may pass before the request is done.
            EXPECT_TRUE(request->done);
            EXPECT_TRUE(request->networkError);
            EXPECT_FALSE(request->httpError);
            EXPECT_NE(request->error.find(c.library), std::string::npos) << request->error;
            EXPECT_NE(request->error.find(c.why), std::string::npos) << request->error;
        }
        // Failed requests are listed like any others.
        EXPECT_EQ(client->sent().size(), 2u);
        // Two requests failed but one line was logged. The log and the client are new for each
        // case, so the count starts from zero. ASSERT, because front() on an empty list is
        // undefined.
        ASSERT_EQ(log.captured().size(), 1u);
        const sw::LogLine& line = log.captured().front();
        EXPECT_EQ(line.level, sw::LogLevel::Error);
        EXPECT_NE(line.text.find(c.library), std::string::npos) << line.text;
        EXPECT_NE(line.text.find("the game plays offline"), std::string::npos) << line.text;
    }
}

}  // namespace
