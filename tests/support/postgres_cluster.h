#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

// A throwaway PostgreSQL cluster for one test program: initdb into a fresh temporary folder,
// the server listening only on a Unix socket in that folder (no TCP port), trust for local
// connections, stopped and removed by the destructor. Run as root (as CI does), initdb and the
// server run as the unprivileged "postgres" user of Debian's package, which owns the folder;
// otherwise as the caller. The server is a child of the test program and is told to stop when
// the program ends, even by a kill, so none is left running. The programs come from
// STROKEWISE_POSTGRES_BIN, or the newest /usr/lib/postgresql/N/bin.
class PostgresCluster {
  public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    // False when the cluster could not be made or started; error() says why.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // A new empty database; answers its libpq URI, or "" and `why`.
    std::string createDatabase(const std::string& name, std::string& why);
    // The URI of a database of this cluster.
    std::string uri(const std::string& database) const;

    // Stops the server (fast shutdown: sessions are cut) and starts it again on the same socket;
    // on failure error() says why.
    bool stop();
    bool start();

    // Runs SQL with psql on a database: true with its output (unaligned, tuples only), or false
    // with psql's complaint.
    bool psql(const std::string& database, const std::string& command, std::string& output);

    // For a test's SetUp when its cluster or database is not there: with STROKEWISE_SKIP_POSTGRES
    // set (a developer machine without PostgreSQL) the test is skipped, saying why; otherwise,
    // as in CI, it fails. Either way the test body does not run.
    static void unavailable(const std::string& why);

  private:
    std::string folder_;
    std::string bin_;
    pid_t server_ = -1;
    std::string error_;
};

}  // namespace test_support
