#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace leaderboard {

// What a request comes to: a status and the reply text. A store answers 200, 400 (a request the
// data refuses, as a score for no such player), 404 (no such player, for the player calls),
// 409 (a social id already registered), 500 (a fault inside a transaction, rolled back) or 503
// (the database cannot be reached just now: the caller may try again later).
struct Outcome {
    int status = 200;
    std::string body;
    // With a 503 the database did not cause (too many writes waiting, a store that is
    // stopping), or a 429 (the player writes too often): how soon the caller may ask again. 0
    // otherwise.
    int retryAfterSeconds = 0;
};

// What a score write brings to show that it is its player's: the hash of the secret the request
// presented, checked by the store against the player's row in the write's own transaction, and
// what the caller asks of a write whose secret matched before it is made.
struct ScoreProof {
    std::string tokenHash;  // tokenHash() of the secret presented
    // Called once, after the secret matched and before the write: 0 lets it go on; otherwise the
    // seconds until the player may write again, and the write is refused with a 429 (the
    // player's rate). Empty: every write whose secret matches goes on. Must not throw.
    std::function<int()> admit;
};

// A player as the store holds it: the id the game keeps and the hash of the player's secret
// (lowercase hex SHA-256; empty for a player registered before secrets were issued).
struct PlayerOutcome {
    int status = 200;
    std::string body;  // why, when status is not 200
    int id = -1;
    std::string tokenHash;
};

// How a store reaches its database; the defaults suit a service.
struct StoreSettings {
    // PostgreSQL: connections kept open for the calls, at most one per thread calling at once
    // (and one more for each committer of write batches).
    int poolSize = 16;
    // PostgreSQL: how long opening a connection may take, and one statement.
    int connectTimeoutSeconds = 2;
    int statementTimeoutMilliseconds = 5000;
    // Writes committed together in one transaction, at most (group commit).
    int maxBatch = 64;
    // Batches committed at once; 0: the database's own default (one on SQLite, which has one
    // writer; a few on PostgreSQL, each on a connection of the pool).
    int committers = 0;
    // Score writes handed in with addScoreLater() that may wait for a batch; one more is refused
    // at once with a 503, so memory stays bounded however fast they come.
    int maxQueuedWrites = 4096;
    // SQLite: the replies of level boards kept in memory, at most (0: none). A board is read
    // from the file again once a write to its level commits; with PostgreSQL, which other
    // servers write too, every board is read from the database.
    std::size_t boardCacheBytes = 8 * 1024 * 1024;
    // Where the store says what went wrong with its database (a file gone, a disk that refuses
    // writes); unset: standard error.
    std::function<void(const std::string& line)> log;
};

// A store call on a thread that must not wait for long (an event loop) is made inside one of
// these: while it lives, the store's calls on its thread answer within `budget` from what is at
// hand, or give up at once, change nothing and answer `kNotAtOnce`, so that the caller asks
// again where waiting is allowed. A SQLite read on an idle connection is answered (a reader in
// WAL mode never waits for a writer); a read that meets a lock or runs past its budget, a
// PostgreSQL call and every write give up. One at a time on a thread.
class ReadsAtOnce {
  public:
    explicit ReadsAtOnce(std::chrono::microseconds budget)
        : deadline_(std::chrono::steady_clock::now() + budget), outer_(current_) {
        current_ = this;
    }
    ~ReadsAtOnce() { current_ = outer_; }
    ReadsAtOnce(const ReadsAtOnce&) = delete;
    ReadsAtOnce& operator=(const ReadsAtOnce&) = delete;

    // The one living on this thread, if any.
    static ReadsAtOnce* current() { return current_; }
    std::chrono::steady_clock::time_point deadline() const { return deadline_; }
    // Called by the store as it gives up.
    void giveUp() { gaveUp_ = true; }
    // Whether a store call gave up: its answer is not the request's.
    bool gaveUp() const { return gaveUp_; }

  private:
    static inline thread_local ReadsAtOnce* current_ = nullptr;
    std::chrono::steady_clock::time_point deadline_;
    ReadsAtOnce* outer_;
    bool gaveUp_ = false;
};

// The status of a call that gave up under ReadsAtOnce.
constexpr int kNotAtOnce = 0;

// The service's data: players, and one best score per player, game and level. One interface, one
// implementation per database (SQLite for one machine, PostgreSQL for several server processes on
// one database), over one schema that the store creates and migrates itself (the table
// "schema_version" holds its version). Every call is one transaction over prepared statements,
// and may be made from any thread. A lost connection is opened again by a later call. Writes
// that arrive while another is being committed wait and are committed together in one
// transaction; each call returns only once its own write is durable, and addScoreLater()
// answers once it is, without holding the caller's thread meanwhile.
class Store {
  public:
    // Opens the store at `location`: "postgresql://..." or "postgres://..." (a libpq URI) is
    // PostgreSQL, anything else the path of a SQLite file, made if missing. The schema is made or
    // brought up to date. On failure answers null and `error` says why (never with a password).
    static std::unique_ptr<Store> open(const std::string& location, std::string& error,
                                       const StoreSettings& settings = {});

    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Where the data lives, for log lines: the file, or the PostgreSQL host and database (no
    // password).
    virtual std::string describe() const = 0;
    // Whether the store can serve now, for a health check: 200 when the database answers and
    // takes writes (the last write went through, or a probe write does now); 503 with the reason
    // otherwise (the file was deleted or replaced, the disk is full or read-only, no database).
    virtual Outcome health() {
        return ping() ? Outcome{} : Outcome{503, "the database does not answer"};
    }
    // True when the database answers now and takes writes (health() is 200).
    virtual bool ping() = 0;

    // Registers a new player under a social id. 200 with the new id (body: the id as text); when
    // the social id is already registered, 409 with that player's id and token hash and nothing
    // changed. Two registrations of one id at once, from any number of processes: one is 200,
    // the other 409.
    virtual PlayerOutcome createPlayer(const std::string& socialId, const std::string& name,
                                       const std::string& tokenHash) = 0;
    // The player of a social id: 200 with id and token hash, or 404.
    virtual PlayerOutcome findPlayer(const std::string& socialId) = 0;
    // The player of an id: 200 with id and token hash, or 404.
    virtual PlayerOutcome playerByID(int playerID) = 0;
    // Renames a player and, when `tokenHash` is not empty, gives it that token hash in place of
    // the one it had. 200 (body: the id), or 404.
    virtual Outcome updatePlayer(int playerID, const std::string& name,
                                 const std::string& tokenHash) = 0;

    // Keeps the score when it beats the player's best of that game and level; `force` stores it
    // anyway. 200 "OK" or "OK kept the better score"; 400 for no such player. A 200 is committed.
    virtual Outcome addScore(int playerID, const std::string& gameID, int level, int score,
                             int stars, bool force) = 0;
    // As addScore, answered through `done` once the write is durable (or refused), from a thread
    // of the store's; nothing waits meanwhile. A full queue of writes, or a store whose writes
    // were drained, answers at once, on the caller's thread: 503 with retryAfterSeconds set.
    // `done` must not throw. The default calls addScore.
    virtual void addScoreLater(int playerID, const std::string& gameID, int level, int score,
                               int stars, bool force, std::function<void(Outcome)> done) {
        done(addScore(playerID, gameID, level, score, stars, force));
    }
    // As addScoreLater, for a request that presented `proof`: the score is written only when the
    // player's stored secret hash is `proof.tokenHash` when its batch runs (read under the
    // player's row lock, so a secret changed a moment ago is never taken for the old one) and
    // `proof.admit` lets it go on. 401 "no such player" or "the secret is not this player's",
    // 429 with retryAfterSeconds when `admit` refused; otherwise as addScoreLater. The default
    // reads the player first and then calls addScoreLater.
    virtual void addCheckedScoreLater(int playerID, const std::string& gameID, int level, int score,
                                      int stars, bool force, ScoreProof proof,
                                      std::function<void(Outcome)> done);
    // Takes no more writes: every write still waiting is answered (503), and it returns once
    // the writes being committed have been answered. For a service that stops.
    virtual void drainWrites() {}
    // The player's best of each level: a JSON array of {"l","s","x","d"} (level, score, stars,
    // date), in level order.
    virtual Outcome getScores(int playerID, const std::string& gameID) = 0;
    // As getScores with each level's rank among all players of that game and level (1 + the
    // number of better scores; ties share a rank) and the number of players ranked on that level:
    // {"p","g","l","s","x","d","r","c"}.
    virtual Outcome getScoresWithRanking(int playerID, const std::string& gameID) = 0;
    // The best `limit` scores of one level, best first, ties by player id: {"p","f","n","s"}.
    virtual Outcome getLeaderboard(const std::string& gameID, int level, int limit) = 0;
    // The highest level with a score of each social id that has one: {"f","l"}, in the order
    // asked.
    virtual Outcome getMaxLevels(const std::string& gameID,
                                 const std::vector<std::string>& socialIDs) = 0;

  protected:
    Store() = default;
};

}  // namespace leaderboard
