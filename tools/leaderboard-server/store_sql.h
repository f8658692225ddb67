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
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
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
    // The changes of the score counts not written yet, by game, level and score.
    const std::map<std::tuple<std::string, long long, long long>, long long>& countChanges() const {
        return countChanges_;
    }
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

// A score write's proof as its batch checks it. A batch that fails and is redone one write at a
// time checks the secret again but asks `admit` only once.
struct SecretCheck {
    ScoreProof proof;
    std::optional<int> wait;  // admit's answer, once asked

    // The write's answer when it may not be made: `stored` is its player's secret hash as the
    // transaction read it, none for no such player. None when the write goes on.
    std::optional<Outcome> refusal(const std::optional<std::string>& stored);
};

// A score write as data, beside its work: a back end may write a whole batch of them with one
// statement instead of running each work.
struct ScoreWrite {
    long long playerID = 0;
    std::string gameID;
    long long level = 0;
    long long score = 0;
    long long stars = 0;
    bool force = false;
    // Checked in the write's transaction before it is made; none for a caller that checked the
    // player's right itself.
    std::shared_ptr<SecretCheck> secret;
};

// One write waiting for its batch.
struct Write {
    Work work;
    std::optional<ScoreWrite> score;
};

// Group commit: writes queue up, and each of a few committer threads takes every queued write,
// up to `maxBatch`, into one transaction, so writes that arrive while a batch is being committed
// go together into the next one. A write is answered once its own batch has been committed (or
// refused): a caller of run() waits for it, one that submit()s hears it through its callback,
// on a committer thread, and holds no thread meanwhile.
class GroupCommit {
  public:
    using Done = std::function<void(Outcome)>;
    using Commit = std::function<std::vector<Outcome>(const std::vector<const Write*>&)>;

    // `committers`: batches committed at once. `maxQueued`: submitted writes that may wait; one
    // more is refused at once. The threads start with the first write.
    GroupCommit(int committers, int maxBatch, std::size_t maxQueued, Commit commit);
    ~GroupCommit();
    GroupCommit(const GroupCommit&) = delete;
    GroupCommit& operator=(const GroupCommit&) = delete;

    // Commits `write` in some batch and answers its outcome. Waits for room rather than being
    // refused for a full queue; once stopped, answers 503 at once.
    Outcome run(Write write);
    // Commits `write` in some batch and calls `done` with its outcome from a committer thread;
    // a full queue or a stopped group calls it at once, on this thread, with a 503.
    void submit(Write write, Done done);
    // Takes no more writes: those still queued are answered 503 at once, and it returns once the
    // batches being committed have been answered and the threads have ended. Safe to call more
    // than once.
    void stop();
    // Writes waiting for a committer to take them.
    std::size_t queued();

  private:
    struct Pending {
        Write write;
        Done done;
    };
    // Starts the threads with the first write (under the lock).
    void startCommitters();
    void commitLoop();

    const int committers_;
    const std::size_t maxBatch_;
    const std::size_t maxQueued_;
    const Commit commit_;
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<Pending> queue_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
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
    void addScoreLater(int playerID, const std::string& gameID, int level, int score, int stars,
                       bool force, std::function<void(Outcome)> done) override;
    void addCheckedScoreLater(int playerID, const std::string& gameID, int level, int score,
                              int stars, bool force, ScoreProof proof,
                              std::function<void(Outcome)> done) override;
    void drainWrites() override;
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
    // `committers`: batches committed at once (one for a single writer connection).
    SqlStore(const StoreSettings& settings, int committers);
    // Stops the committers: each back end calls it first in its destructor, while the
    // connections the committers use are still there.
    void stopWrites() { group_.stop(); }

    // Runs several writes as one transaction, in order.
    virtual BatchOutcome transactionOfMany(const std::vector<const Work*>& works) = 0;
    // Runs several score writes as one transaction with a statement for all of them; none when
    // the back end has no such statement, or not for these writes (then their works run).
    virtual std::optional<BatchOutcome> transactionOfScores(
        const std::vector<const ScoreWrite*>& /*scores*/) {
        return std::nullopt;
    }
    // Why the database cannot take writes now although it answers (a SQLite file deleted or
    // replaced under the store); empty when it can. Checked before a write is acknowledged.
    virtual std::string lostDatabase() { return {}; }
    // A line for the operator, through the settings' log.
    void log(const std::string& line) const;

  private:
    // A read runs at once; a write goes through the group commit, and its outcome is noted for
    // the health check.
    Outcome perform(Access access, const Work& work);
    static std::optional<Outcome> refusedAtOnce();
    // Queues a score write for its batch; `done` hears its outcome.
    void submitScore(ScoreWrite write, std::function<void(Outcome)> done);
    std::vector<Outcome> commitBatch(const std::vector<const Write*>& writes);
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
constexpr int kSchemaVersion = 5;
void migrate(Connection& connection);

// The current UTC time as the service writes dates: "YYYY-MM-DD HH:MM:SS".
std::string utcNow();

std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error,
                                  const StoreSettings& settings);
std::unique_ptr<Store> openPostgres(const std::string& uri, std::string& error,
                                    const StoreSettings& settings);

}  // namespace leaderboard::sql
