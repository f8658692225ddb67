/*
 * Wires a database store, an optional token verifier, the request handlers and an HTTP listener
 * into one running service. open() builds them in dependency order, because the handlers hold on
 * to the store and the HTTP layer calls into the handlers, and it listens last. The HTTP layer
 * passes each request to the handlers and reports its status and duration to observe(), which
 * feeds the metrics and the access log. run() blocks on a flag that open() sets and stop() clears,
 * both under one mutex.
 */
#include "server.h"

#include <algorithm>
#include <charconv>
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
// hold secrets. Written without printf, as it is written for every request.
std::string accessLine(const HttpRequest& request, const std::string& client, int status,
                       std::chrono::nanoseconds took) {
    // A path the service does not know, and any method, are cut short and kept printable.
    auto append = [](std::string& line, const std::string& text, std::size_t longest) {
        // Spaces and control characters become '?' too, so a crafted path can neither add a field
        // to the line nor start a new line.
        for (std::size_t n = 0; n < text.size() && n < longest; ++n) {
            const char c = text[n];
            line += (c > 0x20 && c < 0x7F) ? c : '?';
        }
    };
    // Pads with zeros on the left up to `digits`; a longer number is kept whole, as the padding is
    // clamped at 0. 24 characters hold any 64-bit value with its sign.
    auto number = [](std::string& line, long long value, int digits = 0) {
        char text[24];
        const auto written = std::to_chars(text, text + sizeof text, value).ptr;
        line.append(static_cast<std::size_t>(std::max<long long>(0, digits - (written - text))),
                    '0');
        line.append(text, written);
    };
    const std::string& known = knownPath(request.path);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
    std::string line;
    line.reserve(64 + client.size() + request.path.size());
    line += "access ";
    line += client;
    line += ' ';
    append(line, request.method, 16);
    line += ' ';
    if (known == "other") {
        append(line, request.path, 64);
    } else {
        line += known;
    }
    line += ' ';
    number(line, status);
    line += ' ';
    // Milliseconds with three decimals, in integer arithmetic: 12045 microseconds give 12, then 45
    // padded to "045", so "12.045 ms".
    number(line, static_cast<long long>(micros / 1000));
    line += '.';
    number(line, static_cast<long long>(micros % 1000), 3);
    line += " ms";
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
    // Declared after the parts its callbacks use: members are destroyed in reverse order, so the
    // HTTP server goes before the handlers, metrics and store.
    std::unique_ptr<HttpServer> http;
    std::mutex mutex;
    std::condition_variable stopped;
    bool running = false;

    void observe(const HttpRequest& request, int status, std::chrono::nanoseconds took) {
        // Labelled with the known path, not the raw one, so that made-up paths do not each add a
        // series.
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
    // At least one connection, even when the handler thread count is 0.
    settings.poolSize = static_cast<int>(std::max(1u, options.http.handlerThreads));
    settings.boardCacheBytes = options.boardCacheBytes;
    impl_->store = Store::open(options.database, error, settings);
    if (!impl_->store) {
        return false;
    }
    // With no URL both pointers stay null, and the handlers are given null for each.
    if (!options.verifyURL.empty()) {
        impl_->verifier =
            makeHttpVerifier(options.verifyURL, static_cast<long>(options.verifyTimeout.count()));
        impl_->checks = std::make_unique<TokenChecks>(*impl_->verifier, options.tokenChecks);
    }
    options.http.maxBodyBytes = options.maxRequestBytes;
    // The load callback looks up `http` when called, not now: it is still null here, so the
    // handlers must not ask for the load while being constructed.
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
    // Set before listen(), so that it is in place for the first request.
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
    // Returns at once if open() never succeeded or stop() has already finished, as the flag is
    // tested before waiting.
    impl_->stopped.wait(lock, [this] { return !impl_->running; });
}

void Server::stop() {
    if (impl_->http) {
        // A non-null `http` implies a non-null store, since open() creates the store first;
        // `checks` may still be null. The flag below is cleared only after this call returns, so
        // run() does not return before the drain is over.
        impl_->http->stop(impl_->options.drainGrace, [this] {
            if (impl_->checks) {
                impl_->checks->stop();
            }
            impl_->store->drainWrites();
        });
    }
    {
        // Changed under the mutex so that run() cannot miss the notification between testing the
        // flag and going to sleep.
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
