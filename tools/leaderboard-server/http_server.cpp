#include "http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace leaderboard {

const std::string* HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The sizes are compared first because strncasecmp looks at no more than name.size()
        // characters: without that check "Content-Length" would match a search for "Content". The
        // first matching line wins.
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return &value;
        }
    }
    return nullptr;
}

// One request on one connection, from its head to its reply.
struct HttpExchange {
    HttpRequest request;
    MHD_Connection* connection = nullptr;
    int socket = -1;
    std::optional<HttpReply> reply;  // written by whoever answers before it resumes the connection
    bool dispatched = false;
    bool bodyTooLarge = false;
    // Also tells access() that a reply is already queued, so that no second one is.
    int status = 0;  // of the reply queued, 0 while none
};

HttpResponder::HttpResponder(HttpResponder&& other) noexcept
    : exchange_(std::exchange(other.exchange_, nullptr)) {}

HttpResponder& HttpResponder::operator=(HttpResponder&& other) noexcept {
    if (this != &other) {
        if (exchange_ != nullptr) {
            send({500, "internal fault"});
        }
        exchange_ = std::exchange(other.exchange_, nullptr);
    }
    return *this;
}

HttpResponder::~HttpResponder() {
    if (exchange_ != nullptr) {
        send({500, "internal fault"});
    }
}

void HttpResponder::send(HttpReply reply) {
    HttpExchange* exchange = std::exchange(exchange_, nullptr);
    if (exchange == nullptr) {
        return;
    }
    exchange->reply = std::move(reply);
    // From here the event loop owns the exchange again and may free it at any moment.
    MHD_resume_connection(exchange->connection);
}

bool HttpResponder::clientGone() const {
    if (exchange_ == nullptr || exchange_->socket < 0) {
        return true;
    }
    // The connection is parked, so the event loop is not reading it: whatever the peer did shows
    // on the socket itself. A client that half-closed looks the same as one that left.
    pollfd peer{exchange_->socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&peer, 1, 0) <= 0) {
        return false;
    }
    return (peer.revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0;
}

namespace {

using Clock = std::chrono::steady_clock;

// A fixed set of threads serving parked requests in order. A request offered to a full or stopped
// pool is refused, so the caller can answer at once instead of letting a queue grow without end.
// The queue holds bare pointers: handing a request over costs no allocation of its own.
class JobPool {
  public:
    using Serve = std::function<void(HttpExchange*)>;

    JobPool(unsigned threads, std::size_t maxQueued, Serve serve)
        : maxQueued_(maxQueued), serve_(std::move(serve)) {
        for (unsigned i = 0; i < std::max(1u, threads); ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ~JobPool() { stop(); }

    bool offer(HttpExchange* exchange) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || jobs_.size() >= maxQueued_) {
                return false;
            }
            jobs_.push_back(exchange);
        }
        ready_.notify_one();
        return true;
    }
    // Takes back what no thread has started, and refuses whatever is offered from now on.
    std::deque<HttpExchange*> takeQueued() {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        return std::exchange(jobs_, {});
    }
    // Runs what is still queued, then ends the threads.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

  private:
    void work() {
        while (true) {
            HttpExchange* exchange = nullptr;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) {
                    return;
                }
                exchange = jobs_.front();
                jobs_.pop_front();
            }
            serve_(exchange);
        }
    }

    std::size_t maxQueued_;
    Serve serve_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<HttpExchange*> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Where a connection stands, for its deadline.
enum class Stage : int {
    between,   // no request line yet: the idle time-out, counted from the connection or last reply
    head,      // a request line and not yet a whole head
    body,      // a whole head and not yet a whole body
    handling,  // the request is whole: the handlers and the reply have their own limits
};

// One open connection in the deadline table. The event loops write its stage and deadline, the
// sweeper reads them; the socket stays this connection's while it is in the table.
struct Tracked {
    // The connection's requests come one after another: each takes this exchange in turn, and
    // its strings and lists keep their room for the next.
    HttpExchange exchange;
    bool exchangeTaken = false;  // by the event loop's thread only
    int socket = -1;
    std::atomic<Stage> stage{Stage::between};
    std::atomic<Clock::rep> since{0};     // when its current request (or wait for one) began
    std::atomic<Clock::rep> deadline{0};  // 0: none
    bool dropped = false;                 // under the table's lock
    std::size_t slot = 0;                 // its place in the table
};

Clock::rep ticks(Clock::time_point at) {
    return at.time_since_epoch().count();
}

Clock::rep after(Clock::time_point now, std::chrono::nanoseconds wait) {
    return ticks(now + wait);
}

std::string peerOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr) {
        return "?";
    }
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                  sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        // A dual-stack socket reports IPv4 clients as mapped IPv6 addresses. The last four of the
        // 16 bytes are the IPv4 address; written in its usual form, it matches proxy lists and
        // rate limit keys whichever way the client came in.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
        } else {
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        }
    } else {
        return "?";
    }
    return text;
}

Tracked* trackedOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info != nullptr ? static_cast<Tracked*>(info->socket_context) : nullptr;
}

// The headers as sent. libmicrohttpd ends a header's value at a NUL, so a NUL followed by more
// text would hide that text from us and not from a proxy: the bytes between one value's end and
// what follows it in the connection's buffer tell.
struct Headers {
    std::vector<std::pair<std::string, std::string>>* list;
    const char* headEnd = nullptr;   // one past the head's last byte, in the connection's buffer
    const char* valueEnd = nullptr;  // of the header before
    bool hidden = false;

    void gapTo(const char* next) {
        if (valueEnd == nullptr || next == nullptr || next < valueEnd || next - valueEnd > 4096) {
            return;
        }
        for (const char* p = valueEnd; p < next; ++p) {
            if (*p != '\0' && *p != '\r' && *p != '\n' && *p != ' ' && *p != '\t') {
                hidden = true;
            }
        }
    }
};

MHD_Result collectHeader(void* into, MHD_ValueKind, const char* key, size_t keySize,
                         const char* value, size_t valueSize) {
    auto& headers = *static_cast<Headers*>(into);
    if (key == nullptr) {
        return MHD_YES;
    }
    headers.gapTo(key);
    headers.valueEnd = value != nullptr ? value + valueSize : key + keySize;
    headers.list->emplace_back(std::string_view(key, keySize),
                               std::string_view(value != nullptr ? value : "", valueSize));
    return MHD_YES;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool named(const std::string& key, const char* name) {
    return strcasecmp(key.c_str(), name) == 0;
}

// What a request's framing says about its body, or why it cannot be read the same way by every
// proxy on the road.
struct Framing {
    int refusal = 0;  // 0: the framing is sound
    const char* why = "";
    std::optional<unsigned long long> length;  // a declared Content-Length
    bool chunked = false;
};

Framing framingOf(const HttpRequest& request, const char* version, bool nul) {
    Framing framing;
    auto refuse = [&](int status, const char* why) {
        if (framing.refusal == 0) {
            framing.refusal = status;
            framing.why = why;
        }
    };
    if (nul) {
        refuse(400, "a header holds a NUL byte");
    }
    int hosts = 0;
    int codings = 0;
    for (const auto& [key, value] : request.headers) {
        if (named(key, MHD_HTTP_HEADER_HOST)) {
            ++hosts;
        } else if (named(key, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
            const std::string_view text = trimmed(value);
            unsigned long long declared = 0;
            const auto [end, fault] =
                std::from_chars(text.data(), text.data() + text.size(), declared);
            if (text.empty() || fault == std::errc::invalid_argument ||
                end != text.data() + text.size()) {
                refuse(400, "the Content-Length is not a number");
            } else if (fault == std::errc::result_out_of_range) {
                declared = ~0ull;  // too large, whatever it says
            }
            if (framing.length && *framing.length != declared) {
                refuse(400, "two different Content-Length headers");
            }
            framing.length = declared;
        } else if (named(key, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
            ++codings;
            if (strcasecmp(std::string(trimmed(value)).c_str(), "chunked") != 0) {
                refuse(501, "the only transfer coding taken is chunked");
            }
            framing.chunked = true;
        }
    }
    if (codings > 1) {
        refuse(400, "more than one Transfer-Encoding header");
    }
    if (framing.chunked && framing.length) {
        refuse(400, "a request with both Content-Length and Transfer-Encoding");
    }
    if (hosts > 1) {
        refuse(400, "more than one Host header");
    } else if (hosts == 0 && std::strcmp(version, MHD_HTTP_VERSION_1_1) == 0) {
        refuse(400, "an HTTP/1.1 request needs a Host header");
    }
    return framing;
}

}  // namespace

struct HttpServer::Impl {
    HttpLimits limits;
    Handler handler;
    LaterHandler laterHandler;
    AtOnce atOnce;
    Observer observer;
    MHD_Daemon* daemon = nullptr;
    std::unique_ptr<JobPool> jobs;
    int port = 0;
    // Requests from access()'s first call until completed(). An idle keep-alive connection is not
    // counted, so it does not hold up stop().
    std::atomic<std::size_t> inFlight{0};
    std::atomic<bool> draining{false};
    std::mutex stopLock;

    // The deadline table and its sweeper.
    std::mutex tableLock;
    std::condition_variable sweep;
    std::vector<Tracked*> table;
    bool sweeping = false;
    std::thread sweeper;

    // --- connections and their deadlines

    void opened(MHD_Connection* connection, void** context) {
        auto tracked = std::make_unique<Tracked>();
        const MHD_ConnectionInfo* info =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        tracked->socket = info != nullptr ? info->connect_fd : -1;
        const auto now = Clock::now();
        tracked->since = ticks(now);
        tracked->deadline = after(now, std::chrono::seconds(limits.idleTimeoutSeconds));
        bool crowded = false;
        {
            std::lock_guard lock(tableLock);
            tracked->slot = table.size();
            table.push_back(tracked.get());
            crowded = table.size() >= crowdedAt();
        }
        *context = tracked.release();
        if (crowded) {
            sweep.notify_one();
        }
    }

    void closed(void** context) {
        std::unique_ptr<Tracked> tracked(static_cast<Tracked*>(*context));
        *context = nullptr;
        if (!tracked) {
            return;
        }
        // Out of the table before the event loop closes the socket, so the sweeper never shuts
        // down a socket number that a new connection has taken.
        std::lock_guard lock(tableLock);
        Tracked* last = table.back();
        table[tracked->slot] = last;
        last->slot = tracked->slot;
        table.pop_back();
    }

    std::size_t crowdedAt() const {
        return std::max<std::size_t>(
            1, static_cast<std::size_t>(limits.maxConnections) * limits.crowdedPerMille / 1000);
    }

    static void enter(Tracked* tracked, Stage stage, Clock::time_point now,
                      std::optional<std::chrono::nanoseconds> limit) {
        if (tracked == nullptr) {
            return;
        }
        tracked->stage = stage;
        if (stage == Stage::between || stage == Stage::head) {
            tracked->since = ticks(now);
        }
        tracked->deadline = limit ? after(now, *limit) : 0;
    }

    // Every tenth of a second, or at once when the table is crowded: connections past their
    // deadline are shut down (the event loop then sees them close), and a crowded table drops
    // its stalest unfinished connections down to nine tenths of the crowded mark. The event
    // loops wait for the table's lock to open or close a connection, so one pass shuts down a
    // few hundred sockets at most and the next comes a moment later.
    void sweepLoop() {
        constexpr std::size_t kDropsAPass = 256;
        std::unique_lock lock(tableLock);
        bool behind = false;
        while (sweeping) {
            sweep.wait_for(lock, std::chrono::milliseconds(behind ? 20 : 100));
            if (!sweeping) {
                return;
            }
            const Clock::rep now = ticks(Clock::now());
            std::size_t open = 0;
            std::size_t drops = 0;
            std::vector<Tracked*> unfinished;
            for (Tracked* tracked : table) {
                if (tracked->dropped) {
                    continue;
                }
                ++open;
                const Clock::rep deadline = tracked->deadline;
                if (deadline != 0 && now > deadline && drops < kDropsAPass) {
                    drop(tracked);
                    ++drops;
                    --open;
                } else if (tracked->stage != Stage::handling) {
                    unfinished.push_back(tracked);
                }
            }
            behind = drops == kDropsAPass;
            if (open < crowdedAt() || drops == kDropsAPass) {
                continue;
            }
            const std::size_t keep = crowdedAt() * 9 / 10;
            const std::size_t excess =
                std::min({open - std::min(open, keep), unfinished.size(), kDropsAPass - drops});
            std::partial_sort(
                unfinished.begin(), unfinished.begin() + excess, unfinished.end(),
                [](const Tracked* a, const Tracked* b) { return a->since < b->since; });
            for (std::size_t i = 0; i < excess; ++i) {
                drop(unfinished[i]);
            }
            behind = behind || open - excess >= crowdedAt();
        }
    }

    static void drop(Tracked* tracked) {
        tracked->dropped = true;
        if (tracked->socket >= 0) {
            ::shutdown(tracked->socket, SHUT_RDWR);
        }
    }

    // --- requests

    bool queue(MHD_Connection* connection, HttpExchange& exchange, const HttpReply& reply,
               bool close = false) {
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) {
            return false;
        }
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType);
        for (const auto& [name, value] : reply.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        if (draining || close) {
            // Keep-alive clients go elsewhere (through the proxy) for their next request; a
            // request whose framing was refused leaves nothing on the connection worth reading.
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        }
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        MHD_destroy_response(response);
        if (queued != MHD_YES) {
            return false;
        }
        // Heard before the reply can reach the client, so what the client sees next counts it.
        exchange.status = reply.status;
        if (observer) {
            observer(exchange.request, reply.status, Clock::now() - exchange.request.arrived);
        }
        return true;
    }

    // libmicrohttpd sends no reply before a body it is reading has ended, so a refusal in the
    // middle of a body is written straight to the socket, whose writing side is then closed;
    // the connection is dropped a moment later whatever the client goes on sending.
    void cutWithReply(MHD_Connection* connection, HttpExchange& exchange, const HttpReply& reply) {
        std::string text =
            "HTTP/1.1 " + std::to_string(reply.status) + " " +
            (reply.status == 413 ? "Payload Too Large" : "Bad Request") +
            "\r\nConnection: close\r\nContent-Type: " + std::string(reply.contentType) +
            "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n" + reply.body;
        if (exchange.socket >= 0) {
            [[maybe_unused]] const ssize_t sent =
                ::send(exchange.socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(exchange.socket, SHUT_WR);
        }
        exchange.status = reply.status;
        if (observer) {
            observer(exchange.request, reply.status, Clock::now() - exchange.request.arrived);
        }
        enter(trackedOf(connection), Stage::body, Clock::now(), std::chrono::seconds(1));
    }

    MHD_Result refuse(MHD_Connection* connection, HttpExchange& exchange, int status,
                      const char* why) {
        return queue(connection, exchange, HttpReply{status, why}, true) ? MHD_YES : MHD_NO;
    }

    MHD_Result begin(MHD_Connection* connection, const char* url, const char* method,
                     const char* version, void** slot) {
        Tracked* tracked = trackedOf(connection);
        HttpExchange* exchange = nullptr;
        if (tracked != nullptr && !tracked->exchangeTaken) {
            tracked->exchangeTaken = true;
            exchange = &tracked->exchange;
            reuse(*exchange);
        } else {
            exchange = std::make_unique<HttpExchange>().release();
        }
        // The connection's slot holds it until completed() gives it back.
        *slot = exchange;
        ++inFlight;
        exchange->connection = connection;
        HttpRequest& request = exchange->request;
        request.arrived = Clock::now();
        request.method = method;
        request.path = url;
        request.peerAddress = peerOf(connection);
        request.headers.reserve(12);
        Headers headers{&request.headers};
        // The method is the first thing in the connection's buffer, the head's size is known.
        if (const MHD_ConnectionInfo* size =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE)) {
            headers.headEnd = method + size->header_size;
        }
        MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collectHeader, &headers);
        headers.gapTo(headers.headEnd);
        exchange->socket = tracked != nullptr ? tracked->socket : -1;
        const Framing framing = framingOf(request, version, headers.hidden);
        if (framing.refusal != 0) {
            return refuse(connection, *exchange, framing.refusal, framing.why);
        }
        // A declared length over the limit is refused before a byte of the body is read.
        if (framing.length && *framing.length > limits.maxBodyBytes) {
            exchange->bodyTooLarge = true;
            return refuse(connection, *exchange, 413, "the request is too large");
        }
        const std::size_t expected = framing.length    ? static_cast<std::size_t>(*framing.length)
                                     : framing.chunked ? limits.maxBodyBytes
                                                       : 0;
        const auto allowed =
            std::chrono::seconds(limits.bodyBaseSeconds) +
            std::chrono::milliseconds(expected * 1000 /
                                      std::max<std::size_t>(1, limits.bodyBytesPerSecond));
        enter(tracked, Stage::body, request.arrived, allowed);
        return MHD_YES;
    }

    MHD_Result access(MHD_Connection* connection, const char* url, const char* method,
                      const char* version, const char* uploadData, size_t* uploadSize,
                      void** slot) {
        auto* exchange = static_cast<HttpExchange*>(*slot);
        if (exchange == nullptr) {
            return begin(connection, url, method, version, slot);
        }
        if (*uploadSize != 0) {
            if (exchange->status != 0) {
                *uploadSize = 0;  // answered already (a refused body): the rest is dropped
                return MHD_YES;
            }
            // A chunked body that outgrows the limit is refused as soon as it does.
            if (exchange->request.body.size() + *uploadSize > limits.maxBodyBytes) {
                exchange->bodyTooLarge = true;
                exchange->request.body.clear();
                exchange->request.body.shrink_to_fit();
                *uploadSize = 0;
                cutWithReply(connection, *exchange, {413, "the request is too large"});
                return MHD_YES;
            }
            exchange->request.body.append(uploadData, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->status != 0) {
            // A body cut while it came has had its reply: the connection goes.
            return exchange->bodyTooLarge ? MHD_NO : MHD_YES;
        }
        if (exchange->reply) {
            return queue(connection, *exchange, *exchange->reply) ? MHD_YES : MHD_NO;
        }
        if (exchange->dispatched) {
            return MHD_YES;
        }
        exchange->dispatched = true;
        if (atOnce) {
            if (auto out = atOnce(exchange->request)) {
                return queue(connection, *exchange, *out) ? MHD_YES : MHD_NO;
            }
        }
        // The whole request is here: hand it to a handler thread and park the connection.
        enter(trackedOf(connection), Stage::handling, Clock::now(), std::nullopt);
        MHD_suspend_connection(connection);
        if (!jobs->offer(exchange)) {
            HttpReply busy{503, "the service is busy; try again shortly"};
            busy.headers.emplace_back("Retry-After", "1");
            HttpResponder(exchange).send(std::move(busy));
        }
        return MHD_YES;
    }

    void serve(HttpExchange* exchange) {
        HttpResponder responder(exchange);
        try {
            if (laterHandler) {
                laterHandler(exchange->request, std::move(responder));
            } else {
                responder.send(handler(exchange->request));
            }
        } catch (const std::exception&) {
            // An unanswered responder answers 500 as it goes.
        }
    }

    void requestLine(MHD_Connection* connection) {
        enter(trackedOf(connection), Stage::head, Clock::now(),
              std::chrono::seconds(limits.headTimeoutSeconds));
    }

    static void reuse(HttpExchange& exchange) {
        exchange.request.headers.clear();
        exchange.request.body.clear();
        exchange.reply.reset();
        exchange.dispatched = false;
        exchange.bodyTooLarge = false;
        exchange.status = 0;
    }

    void completed(MHD_Connection* connection, void** slot) {
        auto* exchange = static_cast<HttpExchange*>(*slot);
        Tracked* tracked = trackedOf(connection);
        if (exchange != nullptr) {
            *slot = nullptr;
            --inFlight;
            if (tracked != nullptr && exchange == &tracked->exchange) {
                tracked->exchangeTaken = false;
            } else {
                std::unique_ptr<HttpExchange> owned(exchange);
            }
        }
        enter(tracked, Stage::between, Clock::now(),
              std::chrono::seconds(limits.idleTimeoutSeconds));
    }
};

HttpServer::HttpServer(HttpLimits limits, Handler handler, Observer observer)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->handler = std::move(handler);
    impl_->observer = std::move(observer);
}

HttpServer::HttpServer(HttpLimits limits, LaterHandler handler, Observer observer)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->laterHandler = std::move(handler);
    impl_->observer = std::move(observer);
}

void HttpServer::answerAtOnce(AtOnce atOnce) {
    impl_->atOnce = std::move(atOnce);
}

HttpServer::~HttpServer() {
    // Without a grace period, but accepted jobs are still run to their end.
    stop(std::chrono::milliseconds(0));
}

bool HttpServer::listen(const std::string& host, int port, std::string& error) {
    sockaddr_in v4{};
    sockaddr_in6 v6{};
    const sockaddr* address = nullptr;
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(static_cast<std::uint16_t>(port));
        address = reinterpret_cast<const sockaddr*>(&v4);
    } else if (inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<std::uint16_t>(port));
        address = reinterpret_cast<const sockaddr*>(&v6);
        // "::" is every address, IPv4 ones too; any other IPv6 address is that one alone.
        flags |= host == "::" ? MHD_USE_DUAL_STACK : MHD_USE_IPv6;
    } else {
        error = "the address to listen on must be a numeric IPv4 or IPv6 address: " + host;
        return false;
    }
    Impl* impl = impl_.get();
    const HttpLimits& limits = impl->limits;
    impl->jobs =
        std::make_unique<JobPool>(limits.handlerThreads, limits.maxQueuedRequests,
                                  [impl](HttpExchange* exchange) { impl->serve(exchange); });
    auto access = [](void* self, MHD_Connection* connection, const char* url, const char* method,
                     const char* version, const char* uploadData, size_t* uploadSize,
                     void** slot) -> MHD_Result {
        return static_cast<Impl*>(self)->access(connection, url, method, version, uploadData,
                                                uploadSize, slot);
    };
    auto completed = [](void* self, MHD_Connection* connection, void** slot,
                        MHD_RequestTerminationCode) {
        static_cast<Impl*>(self)->completed(connection, slot);
    };
    auto notify = [](void* self, MHD_Connection* connection, void** context,
                     MHD_ConnectionNotificationCode code) {
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            static_cast<Impl*>(self)->opened(connection, context);
        } else {
            static_cast<Impl*>(self)->closed(context);
        }
    };
    auto requestLine = [](void* self, const char*, MHD_Connection* connection) -> void* {
        static_cast<Impl*>(self)->requestLine(connection);
        return nullptr;
    };
    MHD_RequestCompletedCallback onCompleted = completed;
    MHD_NotifyConnectionCallback onConnection = notify;
    void* (*onRequestLine)(void*, const char*, MHD_Connection*) = requestLine;
    // The idle time-out that libmicrohttpd keeps is the sweeper's backstop.
    impl->daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, access, impl, MHD_OPTION_SOCK_ADDR, address,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::max(1u, limits.ioThreads)),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemoryBytes,
        MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        limits.maxConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_STRICT_FOR_CLIENT, 1,
        MHD_OPTION_NOTIFY_COMPLETED, onCompleted, impl, MHD_OPTION_NOTIFY_CONNECTION, onConnection,
        impl, MHD_OPTION_URI_LOG_CALLBACK, onRequestLine, impl, MHD_OPTION_END);
    if (impl->daemon == nullptr) {
        impl->jobs.reset();
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (" +
                std::strerror(errno) + ")";
        return false;
    }
    {
        std::lock_guard lock(impl->tableLock);
        impl->sweeping = true;
    }
    impl->sweeper = std::thread([impl] { impl->sweepLoop(); });
    const MHD_DaemonInfo* info = MHD_get_daemon_info(impl->daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl->port = info != nullptr ? info->port : port;
    return true;
}

int HttpServer::port() const {
    return impl_->port;
}

std::size_t HttpServer::inFlight() const {
    return impl_->inFlight;
}

HttpLoad HttpServer::load() const {
    HttpLoad load;
    load.inFlight = impl_->inFlight;
    // Before listen() and after stop() there is no daemon to ask, and `connections` keeps its
    // default.
    if (impl_->daemon != nullptr) {
        const MHD_DaemonInfo* info =
            MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
        load.connections = info != nullptr ? info->num_connections : 0;
    }
    return load;
}

void HttpServer::stop(std::chrono::milliseconds grace, const std::function<void()>& atDeadline) {
    std::lock_guard lock(impl_->stopLock);
    if (impl_->daemon == nullptr) {
        return;
    }
    impl_->draining = true;
    const MHD_socket listening = MHD_quiesce_daemon(impl_->daemon);
    if (listening != MHD_INVALID_SOCKET) {
        ::close(listening);
    }
    auto waitForIdle = [this](Clock::time_point until) {
        while (impl_->inFlight > 0 && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    waitForIdle(Clock::now() + grace);
    // The grace is over: what waits for a handler is answered now, and so is what the owner
    // keeps parked.
    for (HttpExchange* exchange : impl_->jobs->takeQueued()) {
        HttpReply busy{503, "the service is stopping; try again shortly"};
        busy.headers.emplace_back("Retry-After", "1");
        HttpResponder(exchange).send(std::move(busy));
    }
    if (atDeadline) {
        atDeadline();
    }
    // Handlers still running answer and resume their connections before the daemon goes, and
    // the replies get a moment to leave.
    impl_->jobs->stop();
    waitForIdle(Clock::now() + std::chrono::milliseconds(500));
    {
        std::lock_guard table(impl_->tableLock);
        impl_->sweeping = false;
    }
    impl_->sweep.notify_all();
    if (impl_->sweeper.joinable()) {
        impl_->sweeper.join();
    }
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
    impl_->jobs.reset();
}

}  // namespace leaderboard
