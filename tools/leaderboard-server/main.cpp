// strokewise-leaderboard: the game's leaderboard web service on a SQLite file or a PostgreSQL
// database.
#include <curl/curl.h>
#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "form.h"
#include "server.h"

namespace {

// The defaults quoted here are typed by hand, so a default changed in the options has to be
// changed here too: the 32768 for --connection-memory, for example, is the 32 * 1024 of
// HttpLimits. The accepted ranges are not listed; they stand in main's table of numbers and show
// up in the message for a bad value.
const char* kUsage =
    "usage: strokewise-leaderboard [OPTION]...\n"
    "Where the data lives and who may reach the service:\n"
    "  --db LOCATION          a SQLite file (default leaderboard.sqlite3, made if missing) or a\n"
    "                         PostgreSQL URI, postgresql://USER@HOST:PORT/DATABASE\n"
    "  --host ADDRESS         numeric address to bind (default 127.0.0.1: this machine only)\n"
    "  --port N               port to listen on (default 8765; 0 picks a free one and prints it)\n"
    "  --allow-origin ORIGIN  a web page origin whose scripts may use the service, as\n"
    "                         http://127.0.0.1:8080 for the browser build (default: none)\n"
    "  --trusted-proxy ADDRESS  a proxy whose X-Forwarded-For names the client (repeatable)\n"
    "The game:\n"
    "  --game-id ID           a game id the service keeps boards for (repeatable; default\n"
    "                         strokewise)\n"
    "  --verify-url URL       checks a social network's access token: a social id registers\n"
    "                         first, or again after a reinstall, only with its token (default:\n"
    "                         none; a new id registers on its word, a known one only with its\n"
    "                         player's secret)\n"
    "  --open-registration    with --verify-url, a new social id still registers without a token\n"
    "  --allow-debug-scores   answer /players/set_score (scores set outright; development only)\n"
    "Limits:\n"
    "  --max-request BYTES    largest request body taken (default 16384)\n"
    "  --address-rate N       requests a second one client address may make on average\n"
    "                         (default 20; 0: no limit)\n"
    "  --address-burst N      requests it may make at once (default 100)\n"
    "  --player-rate N        requests a second for one player (default 5; 0: no limit)\n"
    "  --player-burst N       requests at once for one player (default 30)\n"
    "  --connections N        open connections at most (default 10000)\n"
    "  --connections-per-address N  open connections from one address (default 64, or no\n"
    "                         limit with --trusted-proxy; 0: no limit)\n"
    "  --connection-memory BYTES  memory for one connection's request head and buffers\n"
    "                         (default 32768)\n"
    "  --idle-timeout SECONDS  a connection quiet this long is closed (default 15)\n"
    "  --io-threads N         event-loop threads (default 2)\n"
    "  --handler-threads N    threads running requests, and database connections (default 8)\n"
    "  --drain-seconds N      on SIGTERM, how long requests in flight may take before what\n"
    "                         still waits is answered 503 (default 10)\n";

// Gives back the exit status, so that main can end with `return usage(...)`. A bad command line
// exits with 2, a server that cannot open with 1, and --help with 0.
int usage(const std::string& why) {
    std::fprintf(stderr, "strokewise-leaderboard: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// The file descriptor limit raised to its hard limit: every connection holds one.
void raiseFileLimit() {
    rlimit limit{};
    // Raising the soft limit as far as the hard one needs no privilege. A failure of either call
    // is passed over, and the service then starts with the limit it was given.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

}  // namespace

// Reads the whole command line before anything is started, then sets up what belongs to the
// process (file limit, allocator, curl, signal mask) while main has started no thread of its own,
// and only then opens the server. After that the main thread stays in run() until the watcher has
// stopped the server.
int main(int argc, char** argv) {
    leaderboard::ServerOptions options;
    bool gameIDGiven = false;
    // Tells a limit the user chose from the default one, which the value alone cannot do:
    // --connections-per-address 64 equals the default but must survive the proxy rule after the
    // loop.
    bool perAddressGiven = false;
    // Options that take a whole number, with their smallest and largest values.
    struct Number {
        // Both bounds are inclusive and are checked before `set` runs, so the casts in the setters
        // below never meet a negative number or one too large for their field.
        long lowest;
        long highest;
        std::function<void(long)> set;
    };
    // The setters write to `options` and `perAddressGiven` by reference, so the table may only be
    // used while those locals live. A new numeric option needs just an entry here and its text in
    // kUsage; the loop below finds it by name.
    const std::map<std::string, Number> numbers = {
        {"--port", {0, 65535, [&](long v) { options.port = static_cast<int>(v); }}},
        {"--max-request",
         {256, 64L << 20, [&](long v) { options.maxRequestBytes = static_cast<std::size_t>(v); }}},
        {"--address-rate",
         {0, 1000000,
          [&](long v) { options.rules.perAddress.perSecond = static_cast<double>(v); }}},
        {"--address-burst",
         {1, 1000000, [&](long v) { options.rules.perAddress.burst = static_cast<double>(v); }}},
        {"--player-rate",
         {0, 1000000, [&](long v) { options.rules.perPlayer.perSecond = static_cast<double>(v); }}},
        {"--player-burst",
         {1, 1000000, [&](long v) { options.rules.perPlayer.burst = static_cast<double>(v); }}},
        {"--connections",
         {1, 1000000, [&](long v) { options.http.maxConnections = static_cast<unsigned>(v); }}},
        {"--connections-per-address",
         {0, 1000000,
          [&](long v) {
              options.http.maxConnectionsPerAddress = static_cast<unsigned>(v);
              perAddressGiven = true;
          }}},
        {"--connection-memory",
         {4096, 16L << 20,
          [&](long v) { options.http.connectionMemoryBytes = static_cast<std::size_t>(v); }}},
        {"--idle-timeout",
         {1, 3600, [&](long v) { options.http.idleTimeoutSeconds = static_cast<unsigned>(v); }}},
        {"--io-threads",
         {1, 64, [&](long v) { options.http.ioThreads = static_cast<unsigned>(v); }}},
        {"--handler-threads",
         {1, 256, [&](long v) { options.http.handlerThreads = static_cast<unsigned>(v); }}},
        {"--drain-seconds",
         {0, 3600, [&](long v) { options.drainGrace = std::chrono::seconds(v); }}},
    };
    for (int i = 1; i < argc; ++i) {
        // Options are handled strictly from left to right. A bad one ends the program before a
        // later --help is seen, and for settings that hold a single value the last one given wins.
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--allow-debug-scores") {
            options.rules.allowDebugScores = true;
            continue;
        }
        if (arg == "--open-registration") {
            options.rules.openRegistration = true;
            continue;
        }
        // From here on an option takes the next argument as its value, so a new flag without a
        // value has to be handled above this check.
        if (i + 1 >= argc) {
            return usage("missing value after " + arg);
        }
        const std::string value = argv[++i];
        if (const auto number = numbers.find(arg); number != numbers.end()) {
            const auto parsed = leaderboard::parseInt32(value);
            // An argument that does not parse and one out of range get the same answer: --port
            // 65536 is told that --port takes a whole number from 0 to 65535.
            if (!parsed || *parsed < number->second.lowest || *parsed > number->second.highest) {
                return usage(arg + " takes a whole number from " +
                             std::to_string(number->second.lowest) + " to " +
                             std::to_string(number->second.highest));
            }
            number->second.set(*parsed);
        } else if (arg == "--db") {
            options.database = value;
        } else if (arg == "--host") {
            options.host = value;
        } else if (arg == "--allow-origin") {
            // rfind with position 0 can match only at the start, so this is a prefix test. The
            // rest of the origin is not looked at here.
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                return usage("--allow-origin takes an origin such as http://127.0.0.1:8080");
            }
            options.rules.allowOrigin = value;
        } else if (arg == "--trusted-proxy") {
            options.rules.trustedProxies.push_back(value);
        } else if (arg == "--game-id") {
            if (value.empty() || value.size() > 64) {
                return usage("--game-id takes 1 to 64 characters");
            }
            // The first --game-id replaces the default list and later ones add to it: `--game-id a
            // --game-id b` keeps boards for a and b alone.
            if (!gameIDGiven) {
                options.rules.gameIDs.clear();
                gameIDGiven = true;
            }
            options.rules.gameIDs.push_back(value);
        } else if (arg == "--verify-url") {
            if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
                return usage("--verify-url takes an http:// or https:// address");
            }
            options.verifyURL = value;
        } else {
            return usage("unknown option " + arg);
        }
    }

    // Behind a proxy every connection comes from the proxy, which keeps its own limit per client.
    if (!options.rules.trustedProxies.empty() && !perAddressGiven) {
        // Done after the loop so that the order of --trusted-proxy and --connections-per-address
        // does not matter. 0 means no limit; with the default of 64, all clients behind one proxy
        // would share 64 connections.
        options.http.maxConnectionsPerAddress = 0;
    }
    raiseFileLimit();
    // Each connection's memory pool (tens of KiB) is its own mapping, handed back to the system
    // when the connection closes: after a flood of hostile clients the service shrinks to its
    // resting size instead of keeping a heap full of holes.
    mallopt(M_MMAP_THRESHOLD, 16 * 1024);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // SIGINT and SIGTERM are taken by a watcher thread, which drains and stops the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A new thread inherits the mask of the thread that makes it, so this must come before the
    // server and the watcher start theirs. A thread with these signals unblocked could take a
    // SIGTERM with its default action, which ends the process without a drain.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    leaderboard::Server server(options);
    std::string error;
    // The watcher is started only after this succeeds, so the early return leaves no joinable
    // std::thread behind, whose destructor would terminate the process.
    if (!server.open(error)) {
        std::fprintf(stderr, "strokewise-leaderboard: %s\n", error.c_str());
        return 1;
    }
    // Prints the server's own port and not the option, since with --port 0 the number is known
    // only once the socket is bound.
    std::printf("listening on http://%s:%d\n", options.host.c_str(), server.port());
    // Stdout is fully buffered when it is a pipe or a file, so without the flush a script that
    // waits for this line to learn the port would not see it.
    std::fflush(stdout);

    std::thread watcher([&server, &signals] {
        int received = 0;
        // Waits for one signal only. The signals stay blocked afterwards, so a second Ctrl-C
        // during the drain stays pending and does not cut it short.
        sigwait(&signals, &received);
        std::fprintf(stderr, "strokewise-leaderboard: %s: finishing the requests in flight\n",
                     received == SIGINT ? "SIGINT" : "SIGTERM");
        server.stop();
    });
    // Only the watcher stops the server, so run() returns once it has.
    server.run();
    // The thread holds references to `server` and `signals`, so it must have ended, with stop()
    // returned, before main leaves their scope.
    watcher.join();
    curl_global_cleanup();
    return 0;
}
