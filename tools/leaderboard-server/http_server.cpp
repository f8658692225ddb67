/*
 * Runs the HTTP side of the service on libmicrohttpd, with a pool of its own threads for the
 * handlers. The library's threads call Impl::access several times for one request; it gathers head
 * and body in an Exchange, suspends the connection and offers a job to JobPool. The job runs the
 * handler, stores the reply in the Exchange and resumes the connection, after which access is
 * called again and queues that reply. completed() frees the Exchange at the end. stop() relies on
 * this cycle: jobs must finish and resume their connections before the daemon is stopped.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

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

namespace {

// A fixed set of threads running queued jobs in order. A job offered to a full or stopped pool
// is refused, so the caller can answer at once instead of letting a queue grow without end.
class JobPool {
  public:
    JobPool(unsigned threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
        // At least one thread is started even when `threads` is 0; otherwise queued jobs would
        // never run and their connections would stay suspended.
        for (unsigned i = 0; i < std::max(1u, threads); ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }
    ~JobPool() { stop(); }

    // False means that the job was not kept and will not run, so the caller has to answer the
    // request itself.
    bool offer(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || jobs_.size() >= maxQueued_) {
                return false;
            }
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
        return true;
    }
    // Runs what is queued, then ends the threads.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& thread : threads_) {
            // A joined thread is no longer joinable, so the destructor may call stop() again after
            // an explicit call. It must not be called from a job, since a thread cannot join
            // itself.
            if (thread.joinable()) {
                thread.join();
            }
        }
    }

  private:
    void work() {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Woken with nothing queued means stopping. Testing the queue and not `stopping_`
                // is what lets the jobs already accepted run before the threads end.
                if (jobs_.empty()) {
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs with the lock released, so other threads can take and offer jobs meanwhile.
            // Nothing here catches, and an exception that leaves a job would end the process.
            job();
        }
    }

    std::size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// One request on one connection, from its head to its reply.
struct Exchange {
    HttpRequest request;
    std::optional<HttpReply> reply;  // written by a handler thread before it resumes the connection
    bool dispatched = false;
    bool bodyTooLarge = false;
    // Also tells access() that a reply is already queued, so that no second one is.
    int status = 0;  // of the reply queued, 0 while none
};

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

// Called by the library once per header line. Repeated names are kept as separate entries in the
// order received, which clientAddress needs to find the last X-Forwarded-For.
MHD_Result collectHeader(void* list, MHD_ValueKind, const char* key, const char* value) {
    static_cast<std::vector<std::pair<std::string, std::string>>*>(list)->emplace_back(
        key, value != nullptr ? value : "");
    return MHD_YES;
}

}  // namespace

struct HttpServer::Impl {
    HttpLimits limits;
    Handler handler;
    Observer observer;
    MHD_Daemon* daemon = nullptr;
    std::unique_ptr<JobPool> jobs;
    int port = 0;
    // Requests from access()'s first call until completed(). An idle keep-alive connection is not
    // counted, so it does not hold up stop().
    std::atomic<std::size_t> inFlight{0};
    std::atomic<bool> draining{false};
    std::mutex stopLock;

    bool queue(MHD_Connection* connection, Exchange& exchange, const HttpReply& reply) {
        // MUST_COPY makes the library take its own copy of the body, since callers pass replies
        // that are gone once this returns, such as tooLarge().
        MHD_Response* response = MHD_create_response_from_buffer(
            reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
        if (response == nullptr) {
            return false;
        }
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType.c_str());
        for (const auto& [name, value] : reply.headers) {
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        if (draining) {
            // Keep-alive clients go elsewhere (through the proxy) for their next request.
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        }
        const MHD_Result queued =
            MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
        // Gives up only our reference; a queued response is kept by the library until it has been
        // sent.
        MHD_destroy_response(response);
        if (queued != MHD_YES) {
            return false;
        }
        // Heard before the reply can reach the client, so what the client sees next counts it.
        exchange.status = reply.status;
        if (observer) {
            observer(exchange.request, reply.status,
                     std::chrono::steady_clock::now() - exchange.request.arrived);
        }
        return true;
    }

    // The first call for a request comes with an empty slot and the head alone, later ones bring
    // pieces of the body, and one with *uploadSize 0 marks its end. After a resume it is called
    // again in that last state, so the flags in Exchange decide what is still to be done. MHD_NO
    // makes the library close the connection.
    MHD_Result access(MHD_Connection* connection, const char* url, const char* method,
                      const char* uploadData, size_t* uploadSize, void** slot) {
        auto* exchange = static_cast<Exchange*>(*slot);
        if (exchange == nullptr) {
            // Owned by the connection's slot until completed() takes it back.
            exchange = std::make_unique<Exchange>().release();
            *slot = exchange;
            ++inFlight;
            HttpRequest& request = exchange->request;
            request.arrived = std::chrono::steady_clock::now();
            request.method = method;
            request.path = url;
            request.peerAddress = peerOf(connection);
            MHD_get_connection_values(connection, MHD_HEADER_KIND, collectHeader, &request.headers);
            // A declared length over the limit is refused before a byte of the body is read.
            if (const std::string* length = request.header("Content-Length")) {
                unsigned long long declared = 0;
                const auto [end, fault] =
                    std::from_chars(length->data(), length->data() + length->size(), declared);
                // A length too large for the integer sets `fault` and is refused like one over the
                // limit; a length equal to the limit passes. A chunked body declares no length and
                // is measured as it arrives.
                if (fault != std::errc() || declared > limits.maxBodyBytes) {
                    exchange->bodyTooLarge = true;
                    return queue(connection, *exchange, tooLarge()) ? MHD_YES : MHD_NO;
                }
            }
            return MHD_YES;
        }
        if (*uploadSize != 0) {
            // A chunked body that outgrows the limit: refused as soon as it does.
            if (!exchange->bodyTooLarge &&
                exchange->request.body.size() + *uploadSize > limits.maxBodyBytes) {
                exchange->bodyTooLarge = true;
                // What was gathered so far will not be used, so its memory is given back at once
                // and not at the end of the request.
                exchange->request.body.clear();
                exchange->request.body.shrink_to_fit();
            }
            if (!exchange->bodyTooLarge) {
                exchange->request.body.append(uploadData, *uploadSize);
            }
            *uploadSize = 0;
            if (exchange->bodyTooLarge && exchange->status == 0) {
                return queue(connection, *exchange, tooLarge()) ? MHD_YES : MHD_NO;
            }
            return MHD_YES;
        }
        // The refusal is already queued, so the end of the body needs no further answer.
        if (exchange->status != 0) {
            return MHD_YES;
        }
        if (exchange->bodyTooLarge) {
            return queue(connection, *exchange, tooLarge()) ? MHD_YES : MHD_NO;
        }
        // The second visit after a resume: the handler thread has left its reply.
        if (exchange->reply) {
            return queue(connection, *exchange, *exchange->reply) ? MHD_YES : MHD_NO;
        }
        if (exchange->dispatched) {
            return MHD_YES;
        }
        // The whole request is here: hand it to a handler thread and park the connection.
        exchange->dispatched = true;
        // Must come before offer(): a handler thread may finish before offer() even returns, and
        // its resume has to find the connection suspended. While suspended the connection is not
        // completed, which keeps the raw `exchange` pointer in the job valid.
        MHD_suspend_connection(connection);
        const bool taken = jobs->offer([this, connection, exchange] {
            HttpReply reply;
            try {
                reply = handler(exchange->request);
            } catch (const std::exception&) {
                reply = {500, "internal fault"};
            }
            // The reply must be in place before the resume. After it the library's thread may
            // answer and free the exchange, so the job may not touch it any more.
            exchange->reply = std::move(reply);
            MHD_resume_connection(connection);
        });
        if (!taken) {
            // No job will resume this connection, so it is done here, and the 503 is queued in
            // this same call.
            MHD_resume_connection(connection);
            HttpReply busy{503, "the service is busy; try again shortly"};
            busy.headers.emplace_back("Retry-After", "1");
            return queue(connection, *exchange, busy) ? MHD_YES : MHD_NO;
        }
        return MHD_YES;
    }

    static HttpReply tooLarge() { return {413, "the request is too large"}; }

    // Takes back the Exchange that access() released into the slot, and frees it. The slot may be
    // empty if the request ended before access() was called; then nothing was counted and nothing
    // is taken off.
    void completed(void** slot) {
        std::unique_ptr<Exchange> exchange(static_cast<Exchange*>(*slot));
        if (exchange) {
            *slot = nullptr;
            --inFlight;
        }
    }
};

HttpServer::HttpServer(HttpLimits limits, Handler handler, Observer observer)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->handler = std::move(handler);
    impl_->observer = std::move(observer);
}

HttpServer::~HttpServer() {
    // Without a grace period, but accepted jobs are still run to their end.
    stop(std::chrono::milliseconds(0));
}

// Host names are not resolved. Port 0 lets the system choose a free port, which port() then
// reports.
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
    const HttpLimits& limits = impl_->limits;
    // Must exist before the daemon starts, since a request may reach access() at once.
    impl_->jobs = std::make_unique<JobPool>(limits.handlerThreads, limits.maxQueuedRequests);
    auto access = [](void* self, MHD_Connection* connection, const char* url, const char* method,
                     const char*, const char* uploadData, size_t* uploadSize,
                     void** slot) -> MHD_Result {
        return static_cast<Impl*>(self)->access(connection, url, method, uploadData, uploadSize,
                                                slot);
    };
    auto completed = [](void* self, MHD_Connection*, void** slot, MHD_RequestTerminationCode) {
        static_cast<Impl*>(self)->completed(slot);
    };
    // The options below go through C varargs, where nothing is converted. The lambda needs this
    // variable to become a function pointer, and the numbers must already have the types the
    // library reads, hence 1024u.
    MHD_RequestCompletedCallback onCompleted = completed;
    impl_->daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, access, impl_.get(), MHD_OPTION_SOCK_ADDR, address,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::max(1u, limits.ioThreads)),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits.connectionMemoryBytes,
        MHD_OPTION_CONNECTION_LIMIT, limits.maxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        limits.maxConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, limits.idleTimeoutSeconds,
        MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_NOTIFY_COMPLETED, onCompleted,
        impl_.get(), MHD_OPTION_END);
    // Dropping the pool joins its threads, so a failed listen() leaves nothing running and may be
    // tried again.
    if (impl_->daemon == nullptr) {
        impl_->jobs.reset();
        error = "cannot listen on " + host + ":" + std::to_string(port) + " (" +
                std::strerror(errno) + ")";
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(impl_->daemon, MHD_DAEMON_INFO_BIND_PORT);
    impl_->port = info != nullptr ? info->port : port;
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

// Shuts down in a fixed order: accept no more connections, wait up to `grace` for requests in
// flight, finish the jobs, then end the daemon. The lock makes a second caller wait, and it then
// finds no daemon and returns.
void HttpServer::stop(std::chrono::milliseconds grace) {
    std::lock_guard lock(impl_->stopLock);
    if (impl_->daemon == nullptr) {
        return;
    }
    impl_->draining = true;
    // Quiescing hands the listening socket over to the caller, which is why it is closed here.
    const MHD_socket listening = MHD_quiesce_daemon(impl_->daemon);
    if (listening != MHD_INVALID_SOCKET) {
        ::close(listening);
    }
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // While this waits, `draining` makes replies close their connections. When the time is up the
    // shutdown goes on with requests still open.
    while (impl_->inFlight > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Handlers still running finish and resume their connections before the daemon goes.
    impl_->jobs->stop();
    // The daemon may call access() until this returns, so `jobs` has to exist until then; its
    // stopped pool refuses offers, and late requests get the 503.
    MHD_stop_daemon(impl_->daemon);
    impl_->daemon = nullptr;
    impl_->jobs.reset();
}

}  // namespace leaderboard
