// The strokewise-leaderboard program itself: SIGTERM lets a request in flight finish, refuses new
// connections meanwhile, and exits 0; a bad option is a usage error.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program on a free port; standard error goes to a file the test reads.
class Program {
  public:
    // Returns once the program's first line of standard output has come or that output has ended.
    // port_ then holds the announced port, or 0 when the program stopped without announcing one,
    // as the usage-error test expects.
    explicit Program(const std::vector<std::string>& extra) {
        // The name depends on the test process alone, so separate test processes keep apart, but
        // two Program objects alive in one process would share the directory. The tests here hold
        // one at a time.
        dir_ = fs::temp_directory_path() / ("strokewise-lb-process-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        std::vector<std::string> args = {STROKEWISE_LEADERBOARD_BINARY, "--port", "0", "--db",
                                         (dir_ / "board.sqlite3").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = ::fork();
        // The child must not fall back into the test code: it either becomes the program or leaves
        // through _exit, which skips the exit handlers and stdio buffers copied from the parent.
        // 127 is the shell's status for a command that could not be run.
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            FILE* err = std::fopen((dir_ / "stderr").c_str(), "w");
            if (err != nullptr) {
                ::dup2(::fileno(err), STDERR_FILENO);
            }
            ::close(out[0]);
            ::close(out[1]);
            // execv wants writable pointers ending in a null one. These point into args, which was
            // filled before the fork and so exists in the child's memory too.
            std::vector<char*> argv;
            for (std::string& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent's own write end is closed by now, so fgets gets end of file when the program
        // ends without printing. With it still open the read would wait for ever.
        FILE* reader = ::fdopen(out[0], "r");
        char line[256] = {};
        if (reader != nullptr && std::fgets(line, sizeof line, reader) != nullptr) {
            const std::string text = line;
            // The port follows the last colon, not the one after "http": a line ending in ":41234"
            // gives 41234, as stoi stops at the newline.
            const auto colon = text.rfind(':');
            if (text.rfind("listening on http://", 0) == 0 && colon != std::string::npos) {
                port_ = std::stoi(text.substr(colon + 1));
            }
        }
        if (reader != nullptr) {
            std::fclose(reader);
        }
    }
    ~Program() {
        // pid_ is -1 after a failed fork or once waitForExit has collected the status, and
        // kill(-1, SIGKILL) would hit every process the test may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }
    int port() const { return port_; }
    // Call it only while the program has not been collected by waitForExit, because pid_ is -1
    // from then on.
    void signal(int number) { ::kill(pid_, number); }
    // The exit status once it has ended within `limit` (-1: it has not).
    int waitForExit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            // WNOHANG makes waitpid return 0 while the program still runs, so the loop can look
            // again every 10 ms until the limit.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                // A death by signal is reported the shell's way: SIGTERM (15) gives 143, so it
                // cannot be mistaken for exit status 0.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(10ms);
        }
        // pid_ is kept, so a later call can go on waiting for the same program.
        return -1;
    }
    // Reads the file afresh at each call, so it gives what has been written so far. The whole log
    // is there once waitForExit has returned a status.
    std::string errors() const {
        std::ifstream in(dir_ / "stderr");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

  private:
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Gives a connected descriptor that the caller must close, or -1 when the connection fails.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(Program, SigtermLetsTheRequestInFlightFinishThenExitsCleanly) {
    Program program({});
    ASSERT_GT(program.port(), 0) << program.errors();
    httplib::Client client("127.0.0.1", program.port());
    auto registered = client.Post("/players/add", "facebookId=1001&name=Ada",
                                  "application/x-www-form-urlencoded");
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->status, 200);
    const std::string token = registered->get_header_value("X-Player-Token");

    // A score whose body is half sent when the signal comes.
    const std::string body = "playerID=1&gameID=strokewise&level=2&score=77&stars=3";
    const int fd = connectTo(program.port());
    ASSERT_GE(fd, 0);
    // Content-Length promises 53 bytes but 20 go out, up to "gameID=st", so the server cannot
    // complete the request until the other 33 arrive.
    const std::string head =
        "POST /players/add_score HTTP/1.1\r\nHost: x\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "Authorization: Bearer " +
        token + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body.substr(0, 20);
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(head.size()));
    std::this_thread::sleep_for(200ms);  // the head has been read: the request is in flight
    program.signal(SIGTERM);

    int refusedAt = -1;
    // The signal takes effect a little later, so this tries up to 100 times, 10 ms apart, for
    // about a second. Probes that still get through are closed again.
    for (int i = 0; i < 100 && refusedAt < 0; ++i) {
        const int other = connectTo(program.port());
        if (other < 0) {
            refusedAt = i;
        } else {
            ::close(other);
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_GE(refusedAt, 0) << "new connections are refused while it drains";
    EXPECT_EQ(program.waitForExit(100ms), -1) << "it waits for the request in flight";

    const std::string rest = body.substr(20);
    ASSERT_EQ(::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(rest.size()));
    std::string reply;
    char buffer[1024];
    pollfd wait{fd, POLLIN, 0};
    // Reads until the server closes the connection. Five quiet seconds also end the loop, so a
    // silent server fails the checks below instead of hanging the test.
    while (::poll(&wait, 1, 5000) > 0) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        reply.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    EXPECT_EQ(reply.substr(reply.size() - 2), "OK");
    EXPECT_EQ(program.waitForExit(5000ms), 0) << program.errors();
    const std::string errors = program.errors();
    EXPECT_NE(errors.find("SIGTERM: finishing the requests in flight"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("POST /players/add_score 200"), std::string::npos) << errors;
    EXPECT_EQ(errors.find(token), std::string::npos) << "no secret in the log";
}

// A social network that answers every token check after three seconds.
class SlowNetwork {
  public:
    SlowNetwork() {
        server_.Post("/verify", [](const httplib::Request&, httplib::Response& reply) {
            std::this_thread::sleep_for(3s);
            reply.status = 401;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits until the server is serving, so that url() can be used at once and the
        // destructor's stop() finds a running server.
        while (!server_.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~SlowNetwork() {
        // listen_after_bind returns only after stop(), so joining first would block for ever.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/verify"; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(Program, AtTheDrainDeadlineWhatStillWaitsIsAnswered503AndTheProgramEnds) {
    // Declared before the program and therefore destroyed after it: the program's checks have a
    // server to talk to for as long as it runs.
    SlowNetwork network;
    Program program(
        {"--verify-url", network.url(), "--drain-seconds", "1", "--trusted-proxy", "127.0.0.1"});
    ASSERT_GT(program.port(), 0) << program.errors();
    // More slow registrations than there are check threads: some run, the rest wait.
    std::vector<std::future<int>> claims;
    for (int i = 0; i < 12; ++i) {
        // launch::async gives each registration its own thread, so all twelve wait at the same
        // time. The read timeout of 10 seconds outlasts the three-second check, so a late answer
        // would show its own status and not -1.
        claims.push_back(std::async(std::launch::async, [&program, i] {
            httplib::Client client("127.0.0.1", program.port());
            client.set_read_timeout(10, 0);
            const std::string id = std::to_string(1000 + i);
            auto reply = client.Post("/players/add",
                                     {{"X-Forwarded-For", "198.51.100." + std::to_string(i + 1)}},
                                     "facebookId=" + id + "&name=A&accessToken=t" + id,
                                     "application/x-www-form-urlencoded");
            return reply ? reply->status : -1;
        }));
    }
    // Gives the registrations time to arrive, as connections made after the signal would be
    // refused.
    std::this_thread::sleep_for(300ms);
    const auto signalled = std::chrono::steady_clock::now();
    program.signal(SIGTERM);
    for (auto& claim : claims) {
        EXPECT_EQ(claim.get(), 503) << "every waiting registration is told to come back";
    }
    EXPECT_EQ(program.waitForExit(5000ms), 0) << program.errors();
    // The checks began at most about 0.3 s before the signal, so waiting for them to end would
    // take about 2.7 s from it, which is over the 2.5 s allowed below.
    const auto took = std::chrono::steady_clock::now() - signalled;
    // The drain's second, and at most about one more: not the checks' three.
    EXPECT_LT(took, 2500ms) << std::chrono::duration<double>(took).count() << " s";
}

TEST(Program, ConnectionsPerAddressAreLimitedUnlessTheyComeFromATrustedProxy) {
    // The first round's program is destroyed before the second starts, so both can use the same
    // directory and each counts its connections from none.
    for (const bool proxy : {false, true}) {
        Program program(proxy ? std::vector<std::string>{"--trusted-proxy", "127.0.0.1"}
                              : std::vector<std::string>{});
        ASSERT_GT(program.port(), 0) << program.errors();
        std::vector<int> idle;
        for (int i = 0; i < 64; ++i) {
            idle.push_back(connectTo(program.port()));
        }
        // The 64 idle connections stay open during this request, which makes it the 65th.
        httplib::Client client("127.0.0.1", program.port());
        client.set_read_timeout(2, 0);
        auto reply = client.Get("/healthz");
        if (proxy) {
            ASSERT_TRUE(reply) << "the proxy's 65th connection is served";
            EXPECT_EQ(reply->status, 200);
        } else {
            EXPECT_FALSE(reply) << "a 65th connection from one address is closed at once";
        }
        for (int fd : idle) {
            ::close(fd);
        }
    }
}

TEST(Program, ABadOptionIsAUsageError) {
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--address-rate", "-1"},
                                                {"--max-request", "10"},
                                                {"--verify-url", "ftp://x"},
                                                {"--game-id", ""},
                                                {"--frobnicate", "1"}}) {
        // The constructor returns as soon as the program's standard output ends without a
        // "listening" line, which leaves the port at 0.
        Program program(bad);
        EXPECT_EQ(program.port(), 0);
        // Status 2 also rules out -1 (still running) and 127 (the program could not be started).
        EXPECT_EQ(program.waitForExit(5000ms), 2) << bad[0];
        EXPECT_NE(program.errors().find("usage: strokewise-leaderboard"), std::string::npos);
    }
}

}  // namespace
