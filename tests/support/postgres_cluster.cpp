/*
 * Runs a private PostgreSQL server through its command-line programs. The constructor finds them,
 * makes a folder, runs initdb and calls start(); a failure on the way leaves its reason in error_,
 * which is what ok() tests. Programs are launched by spawn(), and run() also waits for the exit
 * status, while the server keeps running under the id in server_. Calling stop() and then start()
 * brings it back on the same data folder.
 */
#include "tests/support/postgres_cluster.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace test_support {

namespace {

namespace fs = std::filesystem;

std::string findBin() {
    // The variable wins without a check of what it names; an empty one counts as unset.
    if (const char* bin = std::getenv("STROKEWISE_POSTGRES_BIN"); bin != nullptr && *bin) {
        return bin;
    }
    std::string best;
    int bestVersion = -1;
    std::error_code error;
    // With the error code passed in, a missing folder gives no entries instead of an exception.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", error)) {
        const std::string name = entry.path().filename().string();
        // Compared as numbers, since as text "9" would beat "16".
        const int version = std::atoi(name.c_str());
        if (version > bestVersion && fs::exists(entry.path() / "bin" / "initdb")) {
            bestVersion = version;
            best = (entry.path() / "bin").string();
        }
    }
    return best;
}

// Starts a program with its output appended to `log`, in `folder`. Run by root, the child
// becomes the postgres user first (initdb and the server refuse root). With `dieWithUs` the
// child is sent SIGQUIT (the server's immediate shutdown) when this process ends, however it
// ends, so no server outlives a test program that was killed. Answers the child's id, or -1.
pid_t spawn(std::vector<std::string> argv, const std::string& folder, const std::string& log,
            bool dieWithUs) {
    // Built before the fork, because allocating memory in the child could hang on a lock held by
    // another thread. The pointers reach into argv, this function's own copy.
    std::vector<char*> args;
    for (std::string& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    // Looked up before the fork for the same reason. For a caller other than root it stays null
    // and the child keeps its user.
    const passwd* user = ::geteuid() == 0 ? ::getpwnam("postgres") : nullptr;
    const uid_t uid = user != nullptr ? user->pw_uid : 0;
    const gid_t gid = user != nullptr ? user->pw_gid : 0;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // In the child: only calls that are safe after a fork, then exec.
    if (user != nullptr &&
        (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) {
        ::_exit(126);
    }
    if (dieWithUs) {
        // Set after the change of user, which clears it.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // If the parent ended between the fork and the request for the signal, the signal would
        // never come, so the changed parent id is the only sign of it.
        if (::getppid() != parent) {
            ::_exit(126);
        }
    }
    if (::chdir(folder.c_str()) != 0) {
        ::_exit(126);
    }
    // Opened after the change of user, so a new log belongs to the user the program runs as.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(out);
    }
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) {
        ::dup2(in, 0);
        ::close(in);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
}

int wait(pid_t child) {
    int status = 0;
    // A signal can interrupt the wait before the child has ended, so that case tries again.
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child killed by a signal has no exit status and gives -1, so 0 stands for success alone.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program to its end; answers its exit status (-1 when it could not run).
int run(std::vector<std::string> argv, const std::string& folder, const std::string& log) {
    const pid_t child = spawn(std::move(argv), folder, log, true);
    return child < 0 ? -1 : wait(child);
}

std::string contents(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string tail(const std::string& path) {
    const std::string all = contents(path);
    return all.size() > 600 ? all.substr(all.size() - 600) : all;
}

}  // namespace

void PostgresCluster::unavailable(const std::string& why) {
    const char* skip = std::getenv("STROKEWISE_SKIP_POSTGRES");
    // Unset, empty and "0" all mean that the test must fail. Both macros return from this
    // function, so a skip does not go on to FAIL, and the function has to stay void.
    if (skip != nullptr && *skip != '\0' && std::string(skip) != "0") {
        GTEST_SKIP() << "STROKEWISE_SKIP_POSTGRES is set and " << why;
    }
    FAIL() << why << " (set STROKEWISE_SKIP_POSTGRES=1 to skip on a machine without PostgreSQL)";
}

PostgresCluster::PostgresCluster() : bin_(findBin()) {
    if (bin_.empty()) {
        error_ = "no PostgreSQL server programs (initdb) in /usr/lib/postgresql/*/bin";
        return;
    }
    // mkdtemp writes the final name into this array. The path is kept short because a Unix socket
    // path, which will lie in this folder, is limited to about 100 characters.
    char pattern[] = "/tmp/strokewise-pg-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        error_ = "cannot make a temporary folder";
        return;
    }
    folder_ = pattern;
    if (::geteuid() == 0) {
        const passwd* user = ::getpwnam("postgres");
        // mkdtemp makes the folder for its owner alone, so the postgres user could not enter it
        // while root owned it.
        if (user == nullptr || ::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "running as root, and there is no postgres user to own " + folder_;
            return;
        }
    }
    const std::string log = folder_ + "/setup.log";
    const int status = run({bin_ + "/initdb", "-D", folder_ + "/data", "-U", "postgres",
                            "--auth=trust", "-E", "UTF8", "--locale=C", "--no-sync"},
                           folder_, log);
    if (status != 0) {
        // 127 is the child's answer when execv fails; initdb then never ran and has left no log to
        // quote.
        error_ = status == 127 ? "cannot run " + bin_ + "/initdb"
                               : "initdb " + folder_ + "/data failed: " + tail(log);
        return;
    }
    start();
}

PostgresCluster::~PostgresCluster() {
    if (server_ > 0) {
        ::kill(server_, SIGQUIT);
        // The server must be gone before its folder is removed, or it could still be writing
        // there.
        wait(server_);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

bool PostgresCluster::start() {
    // Clears the reason of an earlier failure, which would otherwise keep ok() false after a good
    // restart.
    error_.clear();
    // Only the socket in the folder: no port is taken, so clusters of parallel tests never meet.
    server_ = spawn({bin_ + "/postgres", "-D", folder_ + "/data", "-k", folder_, "-c",
                     "listen_addresses=", "-c", "max_connections=200"},
                    folder_, folder_ + "/server.log", true);
    if (server_ < 0) {
        error_ = "cannot start the PostgreSQL server";
        return false;
    }
    // A steady clock, so a change of the system time cannot shorten or stretch the minute.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < giveUp) {
        // Answers 0 while the server runs. Once it has ended this call collects it, so the id is
        // dropped at once: the system may give it to another process, which the destructor would
        // then kill.
        if (::waitpid(server_, nullptr, WNOHANG) == server_) {
            server_ = -1;
            error_ = "the PostgreSQL server stopped at start: " + tail(folder_ + "/server.log");
            return false;
        }
        if (run({bin_ + "/pg_isready", "-q", "-h", folder_, "-U", "postgres", "-d", "postgres"},
                folder_, folder_ + "/setup.log") == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // server_ stays set here, so the destructor still ends a server that is merely slow.
    error_ = "the PostgreSQL server did not get ready: " + tail(folder_ + "/server.log");
    return false;
}

bool PostgresCluster::stop() {
    if (server_ <= 0) {
        return true;
    }
    // A fast shutdown: sessions are cut, the data is written out.
    ::kill(server_, SIGINT);
    // Waiting lets the data be written out and the folder released before a start() that follows.
    wait(server_);
    server_ = -1;
    return true;
}

std::string PostgresCluster::uri(const std::string& database) const {
    // libpq takes a host that begins with a slash as the folder of a Unix socket.
    return "postgresql://postgres@/" + database + "?host=" + folder_;
}

bool PostgresCluster::psql(const std::string& database, const std::string& command,
                           std::string& output) {
    const std::string out = folder_ + "/psql.out";
    std::error_code ignored;
    // spawn() appends to its log, so the answer of an earlier call would otherwise come first in
    // this one.
    fs::remove(out, ignored);
    if (run({bin_ + "/psql", "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", folder_, "-U",
             "postgres", "-d", database, "-c", command},
            folder_, out) != 0) {
        output = "psql failed: " + tail(out);
        return false;
    }
    output = contents(out);
    // psql ends each row with a newline: "1\n" becomes "1", and the newlines between rows stay.
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return true;
}

std::string PostgresCluster::createDatabase(const std::string& name, std::string& why) {
    if (!ok()) {
        why = error_;
        return "";
    }
    // createdb refuses a name that exists, so each call on a cluster needs a new one.
    if (run({bin_ + "/createdb", "-h", folder_, "-U", "postgres", name}, folder_,
            folder_ + "/setup.log") != 0) {
        why = "createdb " + name + " failed: " + tail(folder_ + "/setup.log");
        return "";
    }
    return uri(name);
}

}  // namespace test_support
