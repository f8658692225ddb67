#include "server.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "client_address.h"
#include "metrics.h"
#include "store.h"
#include "verifier.h"

namespace leaderboard {

namespace {

// One access-log line: who asked what, and how it went. Never a header or a form field: they
// hold secrets.
std::string accessLine(const HttpRequest& request, const std::string& client, int status,
                       std::chrono::nanoseconds took) {
    // A path the service does not know, and any method, are cut short and kept printable.
    auto shown = [](const std::string& text, std::size_t longest, char* into) {
        std::size_t n = 0;
        for (; n < text.size() && n < longest; ++n) {
            const char c = text[n];
            into[n] = (c > 0x20 && c < 0x7F) ? c : '?';
        }
        into[n] = '\0';
        return into;
    };
    const std::string& known = knownPath(request.path);
    char path[65];
    char method[17];
    std::snprintf(path, sizeof path, "%s", known.c_str());
    if (known == "other") {
        shown(request.path, 64, path);
    }
    char line[256];
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    std::snprintf(line, sizeof line, "access %s %s %s %d %lld.%03lld ms", client.c_str(),
                  shown(request.method, 16, method), path, status,
                  static_cast<long long>(micros / 1000), static_cast<long long>(micros % 1000));
    return line;
}

}  // namespace

struct Server::Impl {
    ServerOptions options;
    std::unique_ptr<Store> store;
    std::unique_ptr<Verifier> verifier;
    std::unique_ptr<TokenChecks> checks;
    Metrics metrics;
    std::unique_ptr<Handlers> handlers;
    std::unique_ptr<HttpServer> http;
    std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;

    void observe(const HttpRequest& request, int status, std::chrono::nanoseconds took) {
        metrics.request(knownPath(request.path), status,
                        std::chrono::duration<double>(took).count());
        const std::string line =
            accessLine(request, clientAddress(request, options.rules.trustedProxies), status, took);
        if (options.accessLog) {
            options.accessLog(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

Server::~Server() {
    stop();
}

bool Server::open(std::string& error) {
    ServerOptions& options = impl_->options;
    StoreSettings settings;
    settings.poolSize = static_cast<int>(std::max(1u, options.http.handlerThreads));
    settings.boardCacheBytes = options.boardCacheBytes;
    impl_->store = Store::open(options.database, error, settings);
    if (!impl_->store) {
        return false;
    }
    if (!options.verifyURL.empty()) {
        impl_->verifier =
            makeHttpVerifier(options.verifyURL, static_cast<long>(options.verifyTimeout.count()));
        impl_->checks = std::make_unique<TokenChecks>(*impl_->verifier, options.tokenChecks);
    }
    options.http.maxBodyBytes = options.maxRequestBytes;
    impl_->handlers = std::make_unique<Handlers>(
        *impl_->store, options.rules, impl_->verifier.get(), impl_->metrics,
        [this] { return impl_->http->load(); }, impl_->checks.get());
    Impl* self = impl_.get();
    impl_->http = std::make_unique<HttpServer>(
        options.http,
        HttpServer::LaterHandler([self](const HttpRequest& request, HttpResponder responder) {
            self->handlers->handle(request, std::move(responder));
        }),
        [self](const HttpRequest& request, int status, std::chrono::nanoseconds took) {
            self->observe(request, status, took);
        });
    impl_->http->answerAtOnce(
        [self](const HttpRequest& request) { return self->handlers->answerAtOnce(request); });
    if (!impl_->http->listen(options.host, options.port, error)) {
        return false;
    }
    std::lock_guard lock(impl_->mutex);
    impl_->running = true;
    return true;
}

int Server::port() const {
    return impl_->http ? impl_->http->port() : -1;
}

void Server::run() {
    std::unique_lock lock(impl_->mutex);
    impl_->stopped.wait(lock, [this] { return !impl_->running; });
}

void Server::stop() {
    if (impl_->http) {
        impl_->http->stop(impl_->options.drainGrace, [this] {
            if (impl_->checks) {
                impl_->checks->stop();
            }
            impl_->store->drainWrites();
        });
    }
    {
        std::lock_guard lock(impl_->mutex);
        impl_->running = false;
    }
    impl_->stopped.notify_all();
}

bool Server::running() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->running;
}

}  // namespace leaderboard
