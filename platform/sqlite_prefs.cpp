#include "platform/sqlite_prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>

namespace sw::platform {

namespace {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value NOT NULL)";

// How long a frame's write may wait for a file another program holds.
constexpr int kFrameWaitMs = 4;
// How long opening, and the last write before closing, may wait.
constexpr int kPatientWaitMs = 1000;

// What went wrong with the file, from SQLite's own answer.
enum class Verdict {
    Fine,
    NotOurs,      // not a database, damaged, or without our table: safe to move aside
    Unavailable,  // locked, busy, unreadable, read-only, out of memory: left exactly as it is
};

Verdict verdictOf(int code) {
    switch (code & 0xff) {
        case SQLITE_OK:
        case SQLITE_DONE:
        case SQLITE_ROW:
            return Verdict::Fine;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_ERROR:  // a database whose prefs table has another shape
            return Verdict::NotOurs;
        default:
            return Verdict::Unavailable;
    }
}

// "database is locked", with SQLite's own words for the code when the connection has none.
std::string describe(sqlite3* db, int code) {
    const char* message = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    if (message == nullptr || std::strcmp(message, "not an error") == 0) {
        message = sqlite3_errstr(code);
    }
    return message;
}

std::string clipped(const std::string& text) {
    constexpr std::size_t kMax = 80;
    return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

class SqlitePrefsStore final : public PrefsStore {
  public:
    // A store without a database keeps everything in memory and never writes.
    SqlitePrefsStore(Database db, std::string path, Log& log, double retrySeconds)
        : db_(std::move(db)), path_(std::move(path)), log_(log), retrySeconds_(retrySeconds) {
        if (db_) {
            sqlite3_busy_timeout(db_.get(), kFrameWaitMs);
        }
    }

    ~SqlitePrefsStore() override {
        if (db_) {
            saveBeforeClosing();
        }
        if (hasPendingChanges()) {
            log_.error("Saved data: the changes of this run could not be saved to " + path_);
        }
    }

    // Reads every stored row. Answers SQLite's code for the first failure, SQLITE_OK if none.
    int loadAll(std::string& reason) {
        sqlite3* db = db_.get();
        {
            Statement check = prepare("PRAGMA integrity_check(1)", reason);
            if (!check) {
                return lastCode();
            }
            const int step = sqlite3_step(check.get());
            if (step != SQLITE_ROW) {
                reason = describe(db, step);
                return step;
            }
            const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
            if (first == nullptr || std::strcmp(first, "ok") != 0) {
                reason = "damaged: " + clipped(first != nullptr ? first : "");
                return SQLITE_CORRUPT;
            }
        }
        Statement select = prepare("SELECT key, type, value FROM prefs", reason);
        if (!select) {
            return lastCode();
        }
        int step;
        while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
            if (key == nullptr || type == nullptr) {
                continue;
            }
            loadRow(key, type, select.get());
        }
        if (step != SQLITE_DONE) {
            reason = describe(db, step);
            return step;
        }
        return SQLITE_OK;
    }

    void setOpenProblem(std::string text, bool lasts = true) { setProblem(std::move(text), lasts); }

  protected:
    bool persist(const std::map<std::string, std::optional<Stored>>& changes,
                 bool patient) override {
        if (!db_) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!patient && failing_ &&
            now - lastFailure_ < std::chrono::duration<double>(retrySeconds_)) {
            return false;
        }
        sqlite3* db = db_.get();
        if (patient) {
            sqlite3_busy_timeout(db, kPatientWaitMs);
        }
        const bool written = write(changes);
        if (patient) {
            sqlite3_busy_timeout(db, kFrameWaitMs);
        }
        if (!written) {
            lastFailure_ = now;
            return false;
        }
        if (failing_) {
            log_.info("Saved data: saved again to " + path_);
            setProblem("");
        }
        failing_ = false;
        lastError_.clear();
        return true;
    }

  private:
    Statement prepare(const char* sql, std::string& reason) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_.get(), sql, -1, &statement, nullptr) != SQLITE_OK) {
            reason = describe(db_.get(), sqlite3_errcode(db_.get()));
            return nullptr;
        }
        return Statement(statement);
    }

    int lastCode() const { return sqlite3_errcode(db_.get()); }

    // Numbers beyond what the game holds are read as the nearest it can hold, and said.
    void loadRow(const std::string& key, const std::string& kind, sqlite3_stmt* select) {
        if (kind == "int") {
            long long number = sqlite3_column_int64(select, 2);
            if (sqlite3_column_type(select, 2) == SQLITE_FLOAT) {
                const double real = sqlite3_column_double(select, 2);
                number = std::isnan(real)           ? 0
                         : real >= 9.2233720368e18  ? std::numeric_limits<long long>::max()
                         : real <= -9.2233720368e18 ? std::numeric_limits<long long>::min()
                                                    : static_cast<long long>(real);
            }
            constexpr long long kMin = std::numeric_limits<int>::min();
            constexpr long long kMax = std::numeric_limits<int>::max();
            const long long held = number < kMin ? kMin : number > kMax ? kMax : number;
            if (held != number) {
                log_.error("Saved data: " + clipped(key) + " = " + std::to_string(number) +
                           " is beyond an int; read as " + std::to_string(held));
            }
            load(key, static_cast<int>(held));
        } else if (kind == "float") {
            const double real = sqlite3_column_double(select, 2);
            constexpr double kMax = std::numeric_limits<float>::max();
            const double held = std::isnan(real) ? 0
                                : real > kMax    ? kMax
                                : real < -kMax   ? -kMax
                                                 : real;
            if (held != real) {
                log_.error("Saved data: " + clipped(key) + " is beyond a float; read as " +
                           std::to_string(held));
            }
            load(key, static_cast<float>(held));
        } else {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
            load(key, std::string(text != nullptr ? text : ""));
        }
    }

    bool write(const std::map<std::string, std::optional<Stored>>& changes) {
        sqlite3* db = db_.get();
        int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) {
            return fail("could not begin writing", code);
        }
        std::string reason;
        Statement upsert =
            prepare("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)", reason);
        Statement remove = prepare("DELETE FROM prefs WHERE key = ?", reason);
        if (!upsert || !remove) {
            return rollBackAndFail("could not prepare the writes", sqlite3_errcode(db));
        }
        for (const auto& [key, value] : changes) {
            sqlite3_stmt* statement = value ? upsert.get() : remove.get();
            sqlite3_reset(statement);
            sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (value) {
                if (const int* number = std::get_if<int>(&*value)) {
                    sqlite3_bind_text(statement, 2, "int", -1, SQLITE_STATIC);
                    sqlite3_bind_int64(statement, 3, *number);
                } else if (const float* real = std::get_if<float>(&*value)) {
                    sqlite3_bind_text(statement, 2, "float", -1, SQLITE_STATIC);
                    sqlite3_bind_double(statement, 3, *real);
                } else {
                    const std::string& text = std::get<std::string>(*value);
                    sqlite3_bind_text(statement, 2, "string", -1, SQLITE_STATIC);
                    sqlite3_bind_text(statement, 3, text.c_str(), -1, SQLITE_TRANSIENT);
                }
            }
            code = sqlite3_step(statement);
            if (code != SQLITE_DONE) {
                return rollBackAndFail("could not write \"" + clipped(key) + "\"", code);
            }
        }
        upsert.reset();
        remove.reset();
        code = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) {
            return rollBackAndFail("could not commit", code);
        }
        return true;
    }

    // The message is taken before the rollback, which would replace it with its own.
    bool rollBackAndFail(const std::string& what, int code) {
        const std::string reason = describe(db_.get(), code);
        if (sqlite3_get_autocommit(db_.get()) == 0) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        return report(what, reason);
    }

    bool fail(const std::string& what, int code) { return report(what, describe(db_.get(), code)); }

    bool report(const std::string& what, const std::string& reason) {
        const std::string line = "Saved data: " + what + " to " + path_ + ": " + reason +
                                 "; the changes are kept and tried again";
        if (line != lastError_) {  // once for each new error, not every frame
            log_.error(line);
            lastError_ = line;
        }
        setProblem("Progress cannot be saved right now (" + reason +
                   "). It is kept and saved as soon as it can be.");
        failing_ = true;
        return false;
    }

    Database db_;
    std::string path_;
    Log& log_;
    double retrySeconds_;
    bool failing_ = false;
    std::string lastError_;
    std::chrono::steady_clock::time_point lastFailure_{};
};

struct Attempt {
    std::unique_ptr<SqlitePrefsStore> store;
    Verdict verdict = Verdict::Fine;
    std::string reason;
};

Attempt tryOpen(const std::string& path, Log& log, double retrySeconds) {
    Attempt attempt;
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        attempt.verdict = Verdict::Unavailable;
        attempt.reason = "not a regular file";
        return attempt;
    }
    sqlite3* raw = nullptr;
    int code =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (code != SQLITE_OK) {
        attempt.verdict = Verdict::Unavailable;  // a file we may not open is not a damaged one
        attempt.reason = describe(db.get(), code);
        return attempt;
    }
    sqlite3_busy_timeout(db.get(), kPatientWaitMs);
    code = sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        attempt.verdict = verdictOf(code);
        attempt.reason = describe(db.get(), code);
        return attempt;
    }
    const bool readOnly = sqlite3_db_readonly(db.get(), "main") == 1;
    sqlite3* handle = db.get();
    auto store = std::make_unique<SqlitePrefsStore>(std::move(db), path, log, retrySeconds);
    sqlite3_busy_timeout(handle, kPatientWaitMs);
    code = store->loadAll(attempt.reason);
    sqlite3_busy_timeout(handle, kFrameWaitMs);
    attempt.verdict = verdictOf(code);
    if (attempt.verdict == Verdict::Fine) {
        if (readOnly) {
            log.error("Saved data at " + path +
                      " is read-only; progress of this run is kept in memory and saved when it "
                      "can be");
            store->setOpenProblem(
                "Progress cannot be saved: the saved data is read-only. It is kept for now.");
        }
        attempt.store = std::move(store);
    }
    return attempt;
}

std::string corruptName(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string target = path + ".corrupt-" + stamp;
    for (int n = 2; std::filesystem::exists(target); ++n) {
        target = path + ".corrupt-" + stamp + "-" + std::to_string(n);
    }
    return target;
}

// Plays on in memory without touching the file.
std::unique_ptr<PrefsStore> inMemory(const std::string& path, Log& log, const std::string& line,
                                     const std::string& shown) {
    log.error(line);
    auto store = std::make_unique<SqlitePrefsStore>(nullptr, path, log, 0);
    store->setOpenProblem(shown);
    return store;
}

}  // namespace

std::unique_ptr<PrefsStore> openPrefsStore(const std::string& dataDir, Log& log,
                                           double retrySeconds) {
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    const std::string path = (std::filesystem::path(dataDir) / "prefs.sqlite3").string();
    Attempt first = tryOpen(path, log, retrySeconds);
    if (first.store) {
        return std::move(first.store);
    }
    if (first.verdict == Verdict::Unavailable) {
        return inMemory(
            path, log,
            "Saved data at " + path + " cannot be read now (" + first.reason +
                "); it is left as it is, and this run's progress is kept in memory only",
            "Saved progress cannot be read (" + first.reason +
                "). It is left untouched; this session will not be saved.");
    }
    const std::string aside = corruptName(path);
    std::filesystem::rename(path, aside, error);
    if (error) {
        return inMemory(path, log,
                        "Saved data at " + path + " is damaged (" + first.reason +
                            ") and cannot be moved aside (" + error.message() +
                            "); progress is kept in memory for this run",
                        "Saved progress is damaged and cannot be replaced. This session will not "
                        "be saved.");
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::rename(path + suffix, aside + suffix, error);
    }
    log.error("Saved data at " + path + " cannot be read (" + first.reason + "); moved aside to " +
              aside + " and starting fresh");
    Attempt fresh = tryOpen(path, log, retrySeconds);
    if (fresh.store) {
        fresh.store->setOpenProblem(
            "Saved progress was damaged and could not be read. It is kept "
            "aside as " +
                std::filesystem::path(aside).filename().string() + "; the game starts fresh.",
            false);
        return std::move(fresh.store);
    }
    return inMemory(
        path, log,
        "Saved data cannot be opened at " + path + " (" + fresh.reason +
            "); progress is kept in memory for this run",
        "Progress cannot be saved (" + fresh.reason + "). This session will not be saved.");
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::unique_ptr<DataFolderLock> lockDataFolder(const std::string& dataDir, Log& log,
                                               std::string& error) {
    std::error_code made;
    std::filesystem::create_directories(dataDir, made);
    const std::string path = (std::filesystem::path(dataDir) / "prefs.sqlite3.lock").string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        log.error("Saved data: cannot make the lock file " + path + " (" + std::strerror(errno) +
                  "); another copy of the game would not be noticed");
        return std::make_unique<DataFolderLock>(-1);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        ::close(fd);
        if (cause == EWOULDBLOCK) {
            error = "the game is already running with the saved data in " + dataDir;
            return nullptr;
        }
        log.error("Saved data: cannot lock " + path + " (" + std::strerror(cause) + ")");
        return std::make_unique<DataFolderLock>(-1);
    }
    return std::make_unique<DataFolderLock>(fd);
}

}  // namespace sw::platform
