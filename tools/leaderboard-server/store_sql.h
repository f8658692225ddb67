#pragma once

// Inside the store: what the two database back ends share. The operations are written once, over
// a `Connection` that runs one statement of the common SQL; each back end supplies connections
// and transactions on its own database.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "store.h"

namespace leaderboard::sql {

// A statement parameter: a number or a text, bound as $1, $2, ... in order.
using Param = std::variant<long long, std::string>;
// One row of a reply, each column in its text form (none for NULL).
using Row = std::vector<std::optional<std::string>>;

// One statement of the store, kept prepared on each connection. `text` is the common SQL; where a
// database needs its own wording, `postgres` holds it. Statements are static constants, so a
// connection knows them by address.
struct Statement {
    const char* text;
    const char* postgres = nullptr;
};

// A fault that ends the transaction (rolled back): 500 for a fault of the data or the SQL, 503
// for a database that cannot be reached or is too busy to answer in time.
struct Fault : std::runtime_error {
    Fault(int status, const std::string& what) : std::runtime_error(what), status(status) {}
    int status;
};

// A connection inside one open transaction.
class Connection {
  public:
    virtual ~Connection() = default;
    // Runs a prepared statement; answers its rows. Throws Fault.
    virtual std::vector<Row> query(const Statement& statement,
                                   const std::vector<Param>& params) = 0;
    // Runs schema text (several statements, no parameters, never outside input). Throws Fault.
    virtual void script(const std::string& text) = 0;
    virtual bool postgres() const = 0;
};

enum class Access { read, write };

// The store's operations over any back end: the back end runs each one as a transaction.
class SqlStore : public Store {
  public:
    bool ping() override;
    PlayerOutcome createPlayer(const std::string& socialId, const std::string& name,
                               const std::string& tokenHash) override;
    PlayerOutcome findPlayer(const std::string& socialId) override;
    PlayerOutcome playerByID(int playerID) override;
    Outcome updatePlayer(int playerID, const std::string& name,
                         const std::string& tokenHash) override;
    Outcome addScore(int playerID, const std::string& gameID, int level, int score, int stars,
                     bool force) override;
    Outcome getScores(int playerID, const std::string& gameID) override;
    Outcome getScoresWithRanking(int playerID, const std::string& gameID) override;
    Outcome getLeaderboard(const std::string& gameID, int level, int limit) override;
    Outcome getMaxLevels(const std::string& gameID,
                         const std::vector<std::string>& socialIDs) override;

  protected:
    // Runs `work` as one transaction: commits when it returns, rolls back when it throws Fault
    // and answers the fault's status. A back end may run `work` again after a conflict or a lost
    // connection, when nothing was committed.
    virtual Outcome transaction(Access access, const std::function<Outcome(Connection&)>& work) = 0;
};

// The schema version this program writes; `migrate` brings an older database up to it inside
// the caller's transaction (the PostgreSQL back end holds its migration lock). Throws Fault for a
// database newer than this program.
constexpr int kSchemaVersion = 2;
void migrate(Connection& connection);

// The current UTC time as the service writes dates: "YYYY-MM-DD HH:MM:SS".
std::string utcNow();

std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error,
                                  const StoreSettings& settings);
std::unique_ptr<Store> openPostgres(const std::string& uri, std::string& error,
                                    const StoreSettings& settings);

}  // namespace leaderboard::sql
