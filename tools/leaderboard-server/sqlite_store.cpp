// The store on one SQLite file: the embedded default for a service on one machine. WAL with full
// synchronisation, so a write that was answered survives a kill of the process and a power cut.
// Writes are committed in groups on the one writer connection, and the file is checked before a
// write is acknowledged: one deleted or replaced under the service takes no more writes.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>

#include "board_cache.h"
#include "store_sql.h"

namespace leaderboard::sql {

namespace {

class SqliteConnection : public Connection {
  public:
    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    ~SqliteConnection() override { clear(); }
    // Finalises the prepared statements (before the database closes).
    void clear() {
        for (auto& [key, handle] : prepared_) {
            sqlite3_finalize(handle);
        }
        prepared_.clear();
    }

    std::vector<Row> query(const Statement& statement, const std::vector<Param>& params) override {
        if (ReadsAtOnce* atOnce = ReadsAtOnce::current();
            atOnce != nullptr && std::chrono::steady_clock::now() >= atOnce->deadline()) {
            // A read of many statements, each short, is held to its budget here.
            atOnce->giveUp();
            throw Fault(503, "the read ran out of time");
        }
        sqlite3_stmt* handle = prepare(statement);
        struct Reset {
            sqlite3_stmt* handle;
            ~Reset() {
                sqlite3_reset(handle);
                sqlite3_clear_bindings(handle);
            }
        } reset{handle};
        for (std::size_t i = 0; i < params.size(); ++i) {
            // "$N" is a named parameter to SQLite: bound by its name, whatever the order.
            const int index =
                sqlite3_bind_parameter_index(handle, ("$" + std::to_string(i + 1)).c_str());
            if (index == 0) {
                throw Fault(500, "statement has no parameter $" + std::to_string(i + 1));
            }
            const int result =
                std::holds_alternative<long long>(params[i])
                    ? sqlite3_bind_int64(handle, index, std::get<long long>(params[i]))
                    : sqlite3_bind_text(handle, index, std::get<std::string>(params[i]).data(),
                                        static_cast<int>(std::get<std::string>(params[i]).size()),
                                        SQLITE_TRANSIENT);
            check(result);
        }
        std::vector<Row> rows;
        while (true) {
            const int result = sqlite3_step(handle);
            if (result == SQLITE_DONE) {
                return rows;
            }
            if (result != SQLITE_ROW) {
                throw fault();
            }
            Row row;
            const int columns = sqlite3_column_count(handle);
            for (int column = 0; column < columns; ++column) {
                const unsigned char* value = sqlite3_column_text(handle, column);
                if (value == nullptr) {
                    row.emplace_back();
                } else {
                    row.emplace_back(std::string(reinterpret_cast<const char*>(value),
                                                 sqlite3_column_bytes(handle, column)));
                }
            }
            rows.push_back(std::move(row));
        }
    }

    void script(const std::string& text) override {
        char* message = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string why = message != nullptr ? message : sqlite3_errmsg(db_);
            sqlite3_free(message);
            throw Fault(statusOf(sqlite3_errcode(db_)), "database fault: " + why);
        }
    }

    bool postgres() const override { return false; }

  private:
    sqlite3_stmt* prepare(const Statement& statement) {
        auto found = prepared_.find(&statement);
        if (found != prepared_.end()) {
            return found->second;
        }
        sqlite3_stmt* handle = nullptr;
        if (sqlite3_prepare_v3(db_, statement.text, -1, SQLITE_PREPARE_PERSISTENT, &handle,
                               nullptr) != SQLITE_OK) {
            throw fault();
        }
        prepared_[&statement] = handle;
        return handle;
    }
    void check(int result) {
        if (result != SQLITE_OK) {
            throw fault();
        }
    }
    // A file that cannot take the write now is a 503, which a client may try again later: busy
    // or locked (another process holds it past the busy time-out), a full disk, a read-only
    // file or folder, a fault of the disk. A fault of the data or the SQL is a 500.
    static int statusOf(int code) {
        switch (code & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_FULL:
            case SQLITE_READONLY:
            case SQLITE_IOERR:
            case SQLITE_CANTOPEN:
            case SQLITE_PERM:
                return 503;
            default:
                return 500;
        }
    }
    Fault fault() const {
        return Fault(statusOf(sqlite3_errcode(db_)),
                     std::string("database fault: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    std::map<const Statement*, sqlite3_stmt*> prepared_;
};

// One open database connection with its prepared statements.
struct Handle {
    explicit Handle(sqlite3* db) : db(db), connection(db) {}
    ~Handle() {
        connection.clear();
        sqlite3_close(db);
    }
    sqlite3* db;
    SqliteConnection connection;
};

// How long a statement waits for a lock another connection holds.
constexpr int kBusyMilliseconds = 5000;
// A read answered at once looks at its clock every this many steps of SQLite's engine.
constexpr int kStepsBetweenClockChecks = 1000;

// Opens the file; null and `error` on failure.
std::unique_ptr<Handle> openHandle(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    // Each connection is used by one thread at a time (the writer under its lock, a reader while
    // checked out), so SQLite's own locking of it is not needed.
    if (sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyMilliseconds);
    char* message = nullptr;
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL;"
                     "PRAGMA synchronous=FULL;"
                     "PRAGMA foreign_keys=ON;",
                     nullptr, nullptr, &message) != SQLITE_OK) {
        error = "cannot prepare " + path + ": " + (message != nullptr ? message : "unknown fault");
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<Handle>(db);
}

// Which file a path names now: its device and inode, or none when it names no file.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

// The count of commits SQLite keeps in the WAL index, the memory that every connection to the
// file shares, in this process and in any other: `iChange` of the index's header (documented in
// SQLite's file formats, a 32-bit counter one more with each commit), read from the writer's own
// mapping of it. None when the file has no such index (not in WAL mode).
const volatile std::uint32_t* commitCounterOf(sqlite3* db) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
        file == nullptr || file->pMethods == nullptr || file->pMethods->iVersion < 2 ||
        file->pMethods->xShmMap == nullptr) {
        return nullptr;
    }
    void volatile* index = nullptr;
    if (file->pMethods->xShmMap(file, 0, 32 * 1024, 0, &index) != SQLITE_OK || index == nullptr) {
        return nullptr;
    }
    const auto* header = static_cast<const volatile std::uint32_t*>(index);
    constexpr std::uint32_t kIndexVersion = 3007000;
    return header[0] == kIndexVersion ? header + 2 : nullptr;
}

// Writes take turns on one connection, in groups; reads run beside them and beside each other on
// connections of their own (WAL lets readers see the last commit while a write goes on), at
// most one per thread reading at once, up to the pool size. Level boards are answered from a
// cache while the commit count says that no commit happened but the writer's own, whose
// levels it knows.
class SqliteStore : public SqlStore {
  public:
    SqliteStore(std::string path, std::unique_ptr<Handle> writer, const StoreSettings& settings)
        : SqlStore(settings, 1),
          path_(std::move(path)),
          file_(identityOf(path_)),
          writer_(std::move(writer)),
          maxReaders_(std::max(1, settings.poolSize)),
          boardCacheBytes_(settings.boardCacheBytes) {
        sqlite3_update_hook(writer_->db, &SqliteStore::noteChange, &changed_);
    }
    ~SqliteStore() override {
        stopWrites();
        sqlite3_update_hook(writer_->db, nullptr, nullptr);
    }

    std::string describe() const override { return "SQLite file " + path_; }

    // The file the writer opened must still be the one at its path: a write into a file that was
    // deleted would be gone at the next start, and one at a path that names another file now
    // would never be read.
    std::string lostDatabase() override {
        const std::optional<FileIdentity> now = identityOf(path_);
        if (!now) {
            return "the SQLite file " + path_ +
                   " was deleted while the service had it open: no write is taken until the "
                   "file is back and the service is restarted";
        }
        if (!file_ || !(*now == *file_)) {
            return "the SQLite file " + path_ +
                   " was replaced by another file while the service had it open: no write is "
                   "taken until the service is restarted";
        }
        return {};
    }

    BatchOutcome transactionOfMany(const std::vector<const Work*>& works) override {
        std::lock_guard<std::mutex> guard(writeLock_);
        BatchOutcome batch;
        try {
            writer_->connection.script("BEGIN IMMEDIATE");
            writer_->connection.dropCountChanges();
        } catch (const Fault& fault) {
            batch.kind = BatchOutcome::Kind::failed;
            batch.fault = {fault.status, fault.what()};
            return batch;
        }
        WriteWatch watch(*this);
        try {
            for (const Work* work : works) {
                batch.outcomes.push_back((*work)(writer_->connection));
            }
        } catch (const std::exception& fault) {
            sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            batch.kind = BatchOutcome::Kind::workFailed;
            batch.fault = {500, fault.what()};
            return batch;
        }
        try {
            watch.noteLevels();
            writer_->connection.writeCountChanges();
        } catch (const std::exception& fault) {
            sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            batch.kind = BatchOutcome::Kind::workFailed;
            batch.fault = {500, fault.what()};
            return batch;
        }
        try {
            writer_->connection.script("COMMIT");
            watch.committed();
        } catch (const Fault& fault) {
            sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            batch.kind = BatchOutcome::Kind::failed;
            batch.fault = {fault.status, fault.what()};
        }
        return batch;
    }

    Outcome transaction(Access access, const Work& work) override {
        if (access == Access::write) {
            std::lock_guard<std::mutex> guard(writeLock_);
            return runWrite(work);
        }
        if (ReadsAtOnce* atOnce = ReadsAtOnce::current()) {
            return readAtOnce(*atOnce, access, work);
        }
        std::unique_ptr<Handle> reader;
        {
            std::unique_lock<std::mutex> guard(readLock_);
            freed_.wait(guard, [this] { return !idle_.empty() || open_ < maxReaders_; });
            if (!idle_.empty()) {
                reader = std::move(idle_.back());
                idle_.pop_back();
            } else {
                ++open_;
            }
        }
        if (!reader) {
            std::string error;
            reader = openHandle(path_, error);
            if (!reader) {
                std::lock_guard<std::mutex> guard(readLock_);
                --open_;
                freed_.notify_one();
                return {503, error};
            }
        }
        Outcome outcome = run(*reader, access == Access::oneRead ? nullptr : "BEGIN", work);
        {
            std::lock_guard<std::mutex> guard(readLock_);
            idle_.push_back(std::move(reader));
        }
        freed_.notify_one();
        return outcome;
    }

    // The board from the cache when no commit has changed it since it was read; read and kept
    // otherwise. The cached reply is the bytes the read gave.
    Outcome getLeaderboard(const std::string& gameID, int level, int limit) override {
        if (!boards_ || limit < 0) {
            return SqlStore::getLeaderboard(gameID, level, limit);
        }
        if (auto kept = boards_->find(gameID, level, limit, commitsNow())) {
            return {200, std::move(*kept)};
        }
        const BoardCache::Ticket ticket = boards_->ticket();
        Outcome outcome = SqlStore::getLeaderboard(gameID, level, limit);
        if (outcome.status == 200) {
            boards_->put(ticket, gameID, level, limit, outcome.body);
        }
        return outcome;
    }

    // Starts the boards' cache once the file is in WAL mode, so that its commit count can be
    // read; without it every board is read from the file.
    void watchCommits() {
        std::lock_guard<std::mutex> guard(writeLock_);
        commits_ = commitCounterOf(writer_->db);
        if (commits_ != nullptr && boardCacheBytes_ > 0) {
            boards_ = std::make_unique<BoardCache>(boardCacheBytes_);
            boards_->writeBegins(commitsNow());
        }
    }

    // Keeps one reader open, so that a read may be answered at once from the start.
    void openReader() {
        std::string error;
        if (auto reader = openHandle(path_, error)) {
            std::lock_guard<std::mutex> guard(readLock_);
            ++open_;
            idle_.push_back(std::move(reader));
        }
    }

  private:
    // Which tables the writer's transaction changed (SQLite's update hook, on the writer only).
    struct Changed {
        bool scores = false;  // rows of "scores"
        bool other = false;   // rows that may be on a board otherwise (a player renamed)
    };
    static void noteChange(void* scope, int operation, const char* /*database*/, const char* table,
                           sqlite3_int64 /*row*/) {
        auto* changed = static_cast<Changed*>(scope);
        const std::string_view name(table);
        if (name == "scores") {
            changed->scores = true;
        } else if (!(name == "store_health" || name == "level_counts" ||
                     (name == "players" && operation == SQLITE_INSERT))) {
            // score_counts has no row ids, so the hook never names it.
            changed->other = true;
        }
    }

    std::uint32_t commitsNow() const { return __atomic_load_n(commits_, __ATOMIC_ACQUIRE); }

    // One transaction of the writer, from just after its BEGIN IMMEDIATE (the write lock held,
    // so no other writer can commit until it ends) to its end: tells the boards' cache which
    // levels it changed before any of its writes is answered.
    class WriteWatch {
      public:
        explicit WriteWatch(SqliteStore& store) : store_(store) {
            if (store_.boards_) {
                store_.changed_ = {};
                changesBefore_ = sqlite3_total_changes(store_.writer_->db);
                commitsBefore_ = store_.commitsNow();
                store_.boards_->writeBegins(commitsBefore_);
            }
        }
        // The levels of the scores changed; called before the count changes are written.
        void noteLevels() {
            for (const auto& [key, by] : store_.writer_->connection.countChanges()) {
                levels_.emplace(std::get<0>(key), std::get<1>(key));
            }
        }
        void committed() { committed_ = true; }
        ~WriteWatch() {
            if (!store_.boards_) {
                return;
            }
            const bool wrote =
                committed_ && sqlite3_total_changes(store_.writer_->db) != changesBefore_;
            const Changed& changed = store_.changed_;
            if (changed.other || (changed.scores && levels_.empty())) {
                store_.boards_->clear();
            }
            store_.boards_->writeEnded(commitsBefore_, store_.commitsNow(), wrote, levels_);
        }
        WriteWatch(const WriteWatch&) = delete;
        WriteWatch& operator=(const WriteWatch&) = delete;

      private:
        SqliteStore& store_;
        int changesBefore_ = 0;
        std::uint32_t commitsBefore_ = 0;
        std::set<BoardCache::Level> levels_;
        bool committed_ = false;
    };

    // A write transaction on the writer connection (the write lock held).
    Outcome runWrite(const Work& work) {
        try {
            writer_->connection.script("BEGIN IMMEDIATE");
            writer_->connection.dropCountChanges();
        } catch (const Fault& fault) {
            return {fault.status, fault.what()};
        }
        WriteWatch watch(*this);
        try {
            Outcome outcome = work(writer_->connection);
            watch.noteLevels();
            writer_->connection.writeCountChanges();
            writer_->connection.script("COMMIT");
            watch.committed();
            return outcome;
        } catch (const Fault& fault) {
            sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return {fault.status, fault.what()};
        } catch (const std::exception& fault) {
            sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return {500, std::string("store fault: ") + fault.what()};
        }
    }

    // A read on an idle reader, given up as soon as it would wait: for a reader (none is idle:
    // opening one is left to the threads that may wait), for a lock (no busy wait), or for its
    // own steps past the deadline.
    Outcome readAtOnce(ReadsAtOnce& atOnce, Access access, const Work& work) {
        const auto gaveUp = [&atOnce](const char* why) {
            atOnce.giveUp();
            return Outcome{kNotAtOnce, why};
        };
        if (std::chrono::steady_clock::now() >= atOnce.deadline()) {
            return gaveUp("no time left");
        }
        std::unique_ptr<Handle> reader;
        {
            std::lock_guard<std::mutex> guard(readLock_);
            if (idle_.empty()) {
                return gaveUp("no reader is free");
            }
            reader = std::move(idle_.back());
            idle_.pop_back();
        }
        sqlite3_busy_handler(
            reader->db,
            [](void* scope, int) {
                static_cast<ReadsAtOnce*>(scope)->giveUp();
                return 0;
            },
            &atOnce);
        sqlite3_progress_handler(
            reader->db, kStepsBetweenClockChecks,
            [](void* scope) {
                auto* reads = static_cast<ReadsAtOnce*>(scope);
                if (std::chrono::steady_clock::now() < reads->deadline()) {
                    return 0;
                }
                reads->giveUp();
                return 1;  // interrupts the statement
            },
            &atOnce);
        Outcome outcome = run(*reader, access == Access::oneRead ? nullptr : "BEGIN", work);
        sqlite3_progress_handler(reader->db, 0, nullptr, nullptr);
        sqlite3_busy_timeout(reader->db, kBusyMilliseconds);
        {
            std::lock_guard<std::mutex> guard(readLock_);
            idle_.push_back(std::move(reader));
        }
        freed_.notify_one();
        return atOnce.gaveUp() ? gaveUp("the read would wait") : outcome;
    }

    // `begin` null: the work is one statement, a transaction by itself.
    static Outcome run(Handle& handle, const char* begin, const Work& work) {
        if (begin == nullptr) {
            try {
                return work(handle.connection);
            } catch (const Fault& fault) {
                return {fault.status, fault.what()};
            } catch (const std::exception& fault) {
                return {500, std::string("store fault: ") + fault.what()};
            }
        }
        try {
            handle.connection.script(begin);
            handle.connection.dropCountChanges();
        } catch (const Fault& fault) {
            return {fault.status, fault.what()};
        }
        try {
            Outcome outcome = work(handle.connection);
            handle.connection.writeCountChanges();
            handle.connection.script("COMMIT");
            return outcome;
        } catch (const Fault& fault) {
            sqlite3_exec(handle.db, "ROLLBACK", nullptr, nullptr, nullptr);
            return {fault.status, fault.what()};
        } catch (const std::exception& fault) {
            // Anything else thrown by the work (a reply it cannot read) rolls back too.
            sqlite3_exec(handle.db, "ROLLBACK", nullptr, nullptr, nullptr);
            return {500, std::string("store fault: ") + fault.what()};
        }
    }

    std::string path_;
    const std::optional<FileIdentity> file_;  // the file opened, as it was then
    std::unique_ptr<Handle> writer_;
    std::mutex writeLock_;
    const int maxReaders_;
    std::mutex readLock_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Handle>> idle_;
    int open_ = 0;  // reader connections made, idle or in use
    const std::size_t boardCacheBytes_;
    const volatile std::uint32_t* commits_ = nullptr;  // SQLite's commit count, once watched
    std::unique_ptr<BoardCache> boards_;               // none until watched, or when off
    Changed changed_;  // by the writer's transaction, under its lock
};

}  // namespace

std::unique_ptr<Store> openSqlite(const std::string& path, std::string& error,
                                  const StoreSettings& settings) {
    // SQLite's count of its memory in use takes a process-wide lock on every allocation; the
    // service never reads it. Only possible before SQLite's first use in the process.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    auto writer = openHandle(path, error);
    if (!writer) {
        return nullptr;
    }
    auto store = std::make_unique<SqliteStore>(path, std::move(writer), settings);
    const Outcome migrated = store->transaction(Access::write, [](Connection& connection) {
        migrate(connection);
        return Outcome{};
    });
    if (migrated.status != 200) {
        error = "cannot prepare " + path + ": " + migrated.body;
        return nullptr;
    }
    store->openReader();
    store->watchCommits();
    return store;
}

}  // namespace leaderboard::sql
