#pragma once

// Inside the store: what the two database back ends share. The operations are written once, over
// a `Connection` that runs one statement of the common SQL; each back end supplies connections
// and transactions on its own database.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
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

    // A change of the number of players counted at one score of a level. The changes of a
    // transaction are summed and written just before it commits, in key order (the score counts,
    // then the level counts), so that transactions of many writes lock the count rows they share
    // in one order (no deadlock) and write each of them once.
    void changeCount(const std::string& gameID, long long level, long long score, long long by) {
        countChanges_[{gameID, level, score}] += by;
    }
    // The same for the number of players with a score on a level at all.
    void changeLevelCount(const std::string& gameID, long long level, long long by) {
        levelChanges_[{gameID, level}] += by;
    }
    // Writes the changes (the back end calls it right before COMMIT). Throws Fault.
    void writeCountChanges();
    // Forgets them (the back end calls it when a transaction begins).
    void dropCountChanges() {
        countChanges_.clear();
        levelChanges_.clear();
    }

  private:
    std::map<std::tuple<std::string, long long, long long>, long long> countChanges_;
    std::map<std::tuple<std::string, long long>, long long> levelChanges_;
};

// What a transaction does: reads, reads with a single statement (which is a transaction by
// itself, with no BEGIN and COMMIT around it), or writes.
enum class Access { read, oneRead, write };

using Work = std::function<Outcome(Connection&)>;

// How one transaction of several writes went.
struct BatchOutcome {
    enum class Kind {
        committed,   // every work ran and the commit is durable: `outcomes` holds their answers
        workFailed,  // a work threw: all was rolled back, nothing is committed (`fault` says why)
        failed,      // the transaction could not begin or commit: `fault` is every write's answer
    };
    Kind kind = Kind::committed;
    std::vector<Outcome> outcomes;
    Outcome fault;
};

// Group commit: writes that arrive while a batch is being committed queue up, and the next
// leader (the first caller to find a free slot) takes every queued write, up to `maxBatch`, into
// one transaction. Each caller returns once its own batch has been committed (or refused).
class GroupCommit {
  public:
    GroupCommit(int leaders, int maxBatch)
        : maxLeaders_(std::max(1, leaders)), maxBatch_(std::max(1, maxBatch)) {}
    // Runs `work` in some batch; `commit` is called by the leader of each batch with its works.
    Outcome run(const Work& work,
                const std::function<std::vector<Outcome>(const std::vector<const Work*>&)>& commit);
    // Writes waiting for a leader to take them.
    std::size_t queued() {
        std::lock_guard<std::mutex> guard(lock_);
        return queue_.size();
    }

  private:
    struct Pending {
        const Work* work;
        Outcome outcome;
        bool done = false;
        // Woken alone: when its batch is done, or when it may lead the next one.
        std::condition_variable wake;
    };
    const int maxLeaders_;
    const std::size_t maxBatch_;
    std::mutex lock_;
    std::deque<Pending*> queue_;
    int leaders_ = 0;
};

// The store's operations over any back end: the back end runs each one as a transaction.
class SqlStore : public Store {
  public:
    bool ping() override;
    Outcome health() override;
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

    // Runs `work` as one transaction: commits when it returns, rolls back when it throws Fault
    // and answers the fault's status. A back end may run `work` again after a conflict or a lost
    // connection, when nothing was committed.
    virtual Outcome transaction(Access access, const Work& work) = 0;

  protected:
    // `leaders`: batches committed at once (one for a single writer connection).
    SqlStore(const StoreSettings& settings, int leaders);

    // Runs several writes as one transaction, in order.
    virtual BatchOutcome transactionOfMany(const std::vector<const Work*>& works) = 0;
    // Why the database cannot take writes now although it answers (a SQLite file deleted or
    // replaced under the store); empty when it can. Checked before a write is acknowledged.
    virtual std::string lostDatabase() { return {}; }
    // A line for the operator, through the settings' log.
    void log(const std::string& line) const;

  private:
    // A read runs at once; a write goes through the group commit, and its outcome is noted for
    // the health check.
    Outcome perform(Access access, const Work& work);
    std::vector<Outcome> commitBatch(const std::vector<const Work*>& works);
    void noteWrite(const Outcome& outcome);

    StoreSettings settings_;
    GroupCommit group_;
    std::mutex healthLock_;
    // The last write's fault (status 500 or 503), cleared by a write that goes through.
    std::optional<Outcome> writeFault_;
    std::chrono::steady_clock::time_point lastGoodWrite_{};
    std::string loggedLoss_;  // the last reason logged for a lost database, logged once
};

// The schema version this program writes; `migrate` brings an older database up to it inside
// the caller's transaction (the PostgreSQL back end holds its migration lock). Throws Fault for a
// database newer than this program.
constexpr int kSchemaVersion = 4;
void migrate(Connection& connection);

// The current UTC time as the service writes dates: "YYYY-MM-DD HH:MM:SS".
std::string utcNow();

std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error,
                                  const StoreSettings& settings);
std::unique_ptr<Store> openPostgres(const std::string& uri, std::string& error,
                                    const StoreSettings& settings);

}  // namespace leaderboard::sql
