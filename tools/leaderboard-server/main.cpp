// strokewise-leaderboard: the game's leaderboard web service on one SQLite file.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "form.h"
#include "server.h"

namespace {

const char* kUsage =
    "usage: strokewise-leaderboard [--port N] [--db FILE] [--host ADDRESS] [--max-request BYTES]\n"
    "                              [--allow-origin ORIGIN]\n"
    "  --port N             port to listen on (default 8765; 0 picks a free one and prints it)\n"
    "  --db FILE            the SQLite database (default leaderboard.sqlite3), made if missing\n"
    "  --host ADDRESS       address to bind (default 127.0.0.1: this machine only)\n"
    "  --max-request BYTES  largest request body taken (default 16384)\n"
    "  --allow-origin ORIGIN  a web page origin whose scripts may use the service, as\n"
    "                       http://127.0.0.1:8080 for the browser build (default: none)\n";

int usage(const std::string& why) {
    std::fprintf(stderr, "strokewise-leaderboard: %s\n%s", why.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    leaderboard::ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            return usage("missing value after " + arg);
        }
        const std::string value = argv[++i];
        if (arg == "--port") {
            auto port = leaderboard::parseInt32(value);
            if (!port || *port < 0 || *port > 65535) {
                return usage("--port takes 0 to 65535");
            }
            options.port = *port;
        } else if (arg == "--db") {
            options.database = value;
        } else if (arg == "--host") {
            options.host = value;
        } else if (arg == "--max-request") {
            auto bytes = leaderboard::parseInt32(value);
            if (!bytes || *bytes < 256) {
                return usage("--max-request takes a number of bytes from 256 up");
            }
            options.maxRequestBytes = static_cast<std::size_t>(*bytes);
        } else if (arg == "--allow-origin") {
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                return usage("--allow-origin takes an origin such as http://127.0.0.1:8080");
            }
            options.allowOrigin = value;
        } else {
            return usage("unknown option " + arg);
        }
    }

    // SIGINT and SIGTERM are taken by a watcher thread, which stops the server cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    leaderboard::Server server(options);
    std::string error;
    if (!server.open(error)) {
        std::fprintf(stderr, "strokewise-leaderboard: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on http://%s:%d\n", options.host.c_str(), server.port());
    std::fflush(stdout);

    std::thread watcher([&server, &signals] {
        int received = 0;
        sigwait(&signals, &received);
        server.stop();
    });
    server.run();
    // run() also ends when listening fails; wake the watcher so it can be joined.
    pthread_kill(watcher.native_handle(), SIGTERM);
    watcher.join();
    return 0;
}
