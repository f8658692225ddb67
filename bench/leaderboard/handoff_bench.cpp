// What handing a request to a handler thread costs: one keep-alive client on the loopback
// interface against a hello server on libmicrohttpd answering inline in its event loop, the same
// hello handler behind HttpServer (parked and resumed), and the service's cheapest paths, each
// read both as the service answers it (on the event loop when the store can answer at once; a
// level's board from the store's cache), read from the file at once, and handed on to a handler
// thread like every other request (with no cache).
// Rounds are interleaved so that a busy machine weighs on every server alike; each line gives
// the median requests a second over the rounds, its ratio to the inline hello server, and the
// allocations (malloc and friends) and mutex locks per request, counted in this process.
//   leaderboard_handoff [--seconds S] [--rounds N] [--only TEXT]
// --only measures the reference and the lines whose name holds TEXT (for a profiler).
#include <arpa/inet.h>
#include <dlfcn.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "http_server.h"
#include "player_token.h"
#include "server.h"
#include "store.h"

// Every allocation and every mutex lock of the process is counted while `counting` is set.
namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
std::atomic<long> locks{0};
}  // namespace

// An AddressSanitizer build keeps its own allocator: nothing is counted there.
#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    if (counting.load(std::memory_order_relaxed)) {
        allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return __libc_realloc(block, size);
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (counting.load(std::memory_order_relaxed)) {
        locks.fetch_add(1, std::memory_order_relaxed);
    }
    return real(mutex);
}
}
#endif

namespace {

using Clock = std::chrono::steady_clock;

// The reference: libmicrohttpd with the same event loop, answering in the access handler.
class InlineHello {
  public:
    InlineHello() {
        auto access = [](void*, MHD_Connection* connection, const char*, const char*, const char*,
                         const char*, size_t* uploadSize, void** slot) -> MHD_Result {
            static int first;
            if (*slot == nullptr) {
                *slot = &first;
                return MHD_YES;
            }
            if (*uploadSize != 0) {
                *uploadSize = 0;
                return MHD_YES;
            }
            static const char hello[] = "hello";
            MHD_Response* response =
                MHD_create_response_from_buffer(5, const_cast<char*>(hello), MHD_RESPMEM_MUST_COPY);
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE,
                                    "text/plain; charset=utf-8");
            const MHD_Result queued = MHD_queue_response(connection, 200, response);
            MHD_destroy_response(response);
            return queued;
        };
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        daemon_ = MHD_start_daemon(
            MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr,
            nullptr, access, nullptr, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_THREAD_POOL_SIZE,
            1u, MHD_OPTION_END);
        const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
        port_ = info != nullptr ? info->port : -1;
    }
    ~InlineHello() { MHD_stop_daemon(daemon_); }
    int port() const { return port_; }

  private:
    MHD_Daemon* daemon_ = nullptr;
    int port_ = -1;
};

// One keep-alive connection sending the same request again and again.
class Client {
  public:
    Client(int port, std::string request) : request_(std::move(request)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { ::close(fd_); }

    // One request and its whole reply; the status, or -1.
    int once() {
        if (!ok_ || ::send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL) !=
                        static_cast<ssize_t>(request_.size())) {
            return -1;
        }
        std::size_t have = 0;
        while (true) {
            const ssize_t n = ::recv(fd_, buffer_ + have, sizeof buffer_ - have, 0);
            if (n <= 0) {
                return -1;
            }
            have += static_cast<std::size_t>(n);
            const std::string_view text(buffer_, have);
            const std::size_t end = text.find("\r\n\r\n");
            if (end == std::string_view::npos) {
                continue;
            }
            std::size_t length = 0;
            const std::size_t at = text.find("Content-Length: ");
            if (at != std::string_view::npos && at < end) {
                length = std::strtoul(buffer_ + at + 16, nullptr, 10);
            }
            if (have >= end + 4 + length) {
                return std::atoi(buffer_ + 9);
            }
        }
    }

  private:
    std::string request_;
    int fd_ = -1;
    bool ok_ = false;
    char buffer_[16384];
};

struct Measure {
    const char* name;
    std::function<int()> port;
    std::string request;
    int status;
    std::vector<double> rates;
    double allocations = 0;
    double locks = 0;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 2;
    int rounds = 5;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atof(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--only") == 0) {
            only = argv[i + 1];
        }
    }
    const auto folder = std::filesystem::temp_directory_path() /
                        ("strokewise-handoff-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    InlineHello inlineHello;
    leaderboard::HttpLimits limits;
    limits.ioThreads = 1;
    leaderboard::HttpServer parkedHello(
        limits, leaderboard::HttpServer::Handler([](const leaderboard::HttpRequest&) {
            return leaderboard::HttpReply{200, "hello"};
        }),
        nullptr);
    // The same hello answered at once by the HTTP layer's event loop, as the service's cheap
    // answers are.
    leaderboard::HttpServer atOnceHello(
        limits, leaderboard::HttpServer::Handler([](const leaderboard::HttpRequest&) {
            return leaderboard::HttpReply{500, "not at once"};
        }),
        nullptr);
    atOnceHello.answerAtOnce([](const leaderboard::HttpRequest&) {
        return std::optional<leaderboard::HttpReply>(leaderboard::HttpReply{200, "hello"});
    });
    std::string error;
    if (!parkedHello.listen("127.0.0.1", 0, error) || !atOnceHello.listen("127.0.0.1", 0, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    leaderboard::ServerOptions options;
    options.port = 0;
    options.database = (folder / "board.sqlite3").string();
    options.http.ioThreads = 1;
    options.rules.perAddress = {0, 0};
    options.rules.perPlayer = {0, 0};
    options.accessLog = [](const std::string&) {};  // as a log sent to a file would cost, less
    // A small player: a score on a few levels, and a secret the client sends.
    const std::string secret(64, '7');
    int player = -1;
    {
        auto store = leaderboard::Store::open(options.database, error);
        if (!store) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        player = store->createPlayer("handoff", "Hand Off", leaderboard::tokenHash(secret)).id;
        for (int level = 0; level < 5; ++level) {
            store->addScore(player, "strokewise", level, 60 + level, 2, false);
        }
    }
    leaderboard::Server service(options);
    leaderboard::ServerOptions handedOptions = options;
    handedOptions.rules.readAtOnceBudget = std::chrono::microseconds(0);
    handedOptions.boardCacheBytes = 0;
    leaderboard::Server handed(handedOptions);
    // Boards read from the file every time, at once: what the store's read costs.
    leaderboard::ServerOptions uncachedOptions = options;
    uncachedOptions.boardCacheBytes = 0;
    leaderboard::Server uncached(uncachedOptions);
    if (!service.open(error) || !handed.open(error) || !uncached.open(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    const std::string board = "gameID=strokewise&level=3&limit=10";
    const std::string scores = "playerID=" + std::to_string(player) + "&gameID=strokewise";
    auto form = [](const char* path, const std::string& body, const std::string& token) {
        return std::string("POST ") + path +
               " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
               (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    };
    std::vector<Measure> measures = {
        {"hello, inline in the event loop",
         [&] { return inlineHello.port(); },
         "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n",
         200,
         {}},
        {"hello, at once on HttpServer",
         [&] { return atOnceHello.port(); },
         "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n",
         200,
         {}},
        {"  the same, sent the board's form",
         [&] { return atOnceHello.port(); },
         form("/levels/get_leaderboard", board, ""),
         200,
         {}},
        {"hello, on a handler thread",
         [&] { return parkedHello.port(); },
         "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n",
         200,
         {}},
        {"service: unknown path (404)",
         [&] { return service.port(); },
         "GET /hello HTTP/1.1\r\nHost: x\r\n\r\n",
         404,
         {}},
        {"service: GET /healthz",
         [&] { return service.port(); },
         "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n",
         200,
         {}},
        {"service: board of a level",
         [&] { return service.port(); },
         form("/levels/get_leaderboard", board, ""),
         200,
         {}},
        {"  the same, read from the file",
         [&] { return uncached.port(); },
         form("/levels/get_leaderboard", board, ""),
         200,
         {}},
        {"  the same, handed on",
         [&] { return handed.port(); },
         form("/levels/get_leaderboard", board, ""),
         200,
         {}},
        {"service: a small player's scores",
         [&] { return service.port(); },
         form("/players/get_scores", scores, secret),
         200,
         {}},
        {"  the same, handed on",
         [&] { return handed.port(); },
         form("/players/get_scores", scores, secret),
         200,
         {}},
    };
    if (!only.empty()) {
        std::erase_if(measures, [&](const Measure& m) {
            return &m != &measures.front() && std::string(m.name).find(only) == std::string::npos;
        });
    }
    for (int round = 0; round < rounds; ++round) {
        for (Measure& m : measures) {
            Client client(m.port(), m.request);
            for (int i = 0; i < 200; ++i) {
                if (client.once() != m.status) {
                    std::fprintf(stderr, "%s: not %d\n", m.name, m.status);
                    return 1;
                }
            }
            allocations = 0;
            locks = 0;
            counting = true;
            const auto start = Clock::now();
            const auto end = start + std::chrono::duration<double>(seconds);
            long count = 0;
            while (Clock::now() < end) {
                if (client.once() != m.status) {
                    counting = false;
                    std::fprintf(stderr, "%s: a request failed\n", m.name);
                    return 1;
                }
                ++count;
            }
            counting = false;
            const double took = std::chrono::duration<double>(Clock::now() - start).count();
            m.rates.push_back(static_cast<double>(count) / took);
            m.allocations = static_cast<double>(allocations) / static_cast<double>(count);
            m.locks = static_cast<double>(locks) / static_cast<double>(count);
        }
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const double reference = median(measures.front().rates);
    std::printf("%-34s %12s %8s %14s %14s\n", "one keep-alive client", "requests/s", "ratio",
                "allocs/request", "locks/request");
    for (const Measure& m : measures) {
        const double rate = median(m.rates);
        std::printf("%-34s %12.0f %8.2f %14.1f %14.1f\n", m.name, rate, rate / reference,
                    m.allocations, m.locks);
    }
    service.stop();
    handed.stop();
    uncached.stop();
    parkedHello.stop(std::chrono::milliseconds(0));
    atOnceHello.stop(std::chrono::milliseconds(0));
    std::filesystem::remove_all(folder);
    return 0;
}
