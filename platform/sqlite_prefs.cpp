#include "platform/sqlite_prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <utility>

namespace sw::platform {

namespace {

// sqlite3_close refuses while a statement is still open on the connection, so Statement objects
// must go out of scope before their Database does.
struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, DatabaseCloser>;

// The code that sqlite3_finalize returns merely repeats the statement's last failure, which the
// callers have already taken from sqlite3_step.
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// `value` has no declared type, so SQLite stores a number or a text in the form it was bound. IF
// NOT EXISTS leaves a prefs table of another shape as it is; the SELECT in readAll is what notices
// it.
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

// The mask reduces an extended code to its primary one: 267, a special case of SQLITE_CORRUPT, &
// 0xff gives 11, SQLITE_CORRUPT itself. Codes not listed fall to Unavailable, the cautious side,
// because NotOurs gets the file renamed.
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
    // A connection that has recorded no failure answers "not an error", which would make a useless
    // reason, so the text of the code itself is used.
    if (message == nullptr || std::strcmp(message, "not an error") == 0) {
        message = sqlite3_errstr(code);
    }
    return message;
}

// For log lines and reasons. The limit counts bytes without the dots: 80 bytes pass unchanged, 81
// become the first 80 plus "...".
std::string clipped(const std::string& text) {
    constexpr std::size_t kMax = 80;
    return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

// A key as stored, for a log line: bytes that would hide in a terminal are written out (\0).
std::string shownKey(const unsigned char* bytes, int size) {
    std::string shown;
    // The length is tested before a byte is added and an escape takes up to four characters, so
    // the result can reach 83.
    for (int i = 0; i < size && shown.size() < 80; ++i) {
        const unsigned char c = bytes[i];
        if (c < 0x20 || c == 0x7f) {
            constexpr char kHex[] = "0123456789abcdef";
            // The two halves of the byte pick the digits: 0x1b gives 1 and 11, written as \x1b.
            shown += c == 0 ? std::string("\\0") : std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

// The words complete the "but holds ..." line in readRow. The default takes blobs and also NULL.
const char* storageName(int type) {
    switch (type) {
        case SQLITE_INTEGER:
            return "a whole number";
        case SQLITE_FLOAT:
            return "a float";
        case SQLITE_TEXT:
            return "a text";
        default:
            return "raw bytes";
    }
}

// What one read of the file found: the rows the game may use, and the rows it leaves as they are.
struct Contents {
    std::map<std::string, PrefsStore::Stored> rows;
    std::vector<std::string> kept;  // wrong-typed rows: read as absent, not replaced
};

// Numbers beyond what the game holds are read as the nearest it can hold, and said. A row whose
// key cannot be one of ours (not text, or with a NUL byte that would make it read as another key)
// or whose value is not of its stored type is said by name and not read.
void readRow(sqlite3_stmt* select, Log& log, Contents& out) {
    // Storage classes first: reading a value as text converts it.
    const bool textKey = sqlite3_column_type(select, 0) == SQLITE_TEXT;
    const int storage = sqlite3_column_type(select, 2);
    const auto* keyBytes = sqlite3_column_text(select, 0);
    const int keySize = sqlite3_column_bytes(select, 0);
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
    if (keyBytes == nullptr || type == nullptr) {
        return;
    }
    const std::string key(reinterpret_cast<const char*>(keyBytes),
                          static_cast<std::size_t>(keySize));
    if (!textKey || key.find('\0') != std::string::npos) {
        log.error("Saved data: a row with an impossible key (\"" + shownKey(keyBytes, keySize) +
                  "\") is left as it is and not read");
        return;
    }
    const std::string kind = type;
    if (kind != "string" && storage != SQLITE_INTEGER && storage != SQLITE_FLOAT) {
        log.error("Saved data: \"" + clipped(key) + "\" is stored as " + kind + " but holds " +
                  storageName(storage) +
                  "; it is left as it is and the default is used in this run");
        out.kept.push_back(key);
        return;
    }
    if (kind == "int" && storage == SQLITE_FLOAT) {
        // A whole-valued real that a float holds exactly goes to the store as the real it is,
        // which reads it by its value and writes it back as a whole number.
        const double real = sqlite3_column_double(select, 2);
        if (std::floor(real) == real && std::fabs(real) <= 16777216.0) {
            out.rows[key] = static_cast<float>(real);
            return;
        }
    }
    if (kind == "int") {
        long long number = sqlite3_column_int64(select, 2);
        if (storage == SQLITE_FLOAT) {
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
            log.error("Saved data: " + clipped(key) + " = " + std::to_string(number) +
                      " is beyond an int; read as " + std::to_string(held));
        }
        out.rows[key] = static_cast<int>(held);
    } else if (kind == "float") {
        const double real = sqlite3_column_double(select, 2);
        constexpr double kMax = std::numeric_limits<float>::max();
        const double held = std::isnan(real) ? 0 : real > kMax ? kMax : real < -kMax ? -kMax : real;
        if (held != real) {
            log.error("Saved data: " + clipped(key) + " is beyond a float; read as " +
                      std::to_string(held));
        }
        out.rows[key] = static_cast<float>(held);
    } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
        const int size = sqlite3_column_bytes(select, 2);
        out.rows[key] = text != nullptr ? std::string(text, static_cast<std::size_t>(size)) : "";
    }
}

// A value as a write reads it back, by its storage class alone: what it counts as against a new
// value (a rising key compares numbers).
std::optional<PrefsStore::Stored> storedValue(sqlite3_stmt* select, int column) {
    switch (sqlite3_column_type(select, column)) {
        case SQLITE_INTEGER: {
            const long long number = sqlite3_column_int64(select, column);
            constexpr long long kMin = std::numeric_limits<int>::min();
            constexpr long long kMax = std::numeric_limits<int>::max();
            return static_cast<int>(number < kMin ? kMin : number > kMax ? kMax : number);
        }
        case SQLITE_FLOAT: {
            const double real = sqlite3_column_double(select, column);
            constexpr double kMax = std::numeric_limits<float>::max();
            if (std::isnan(real)) {
                return std::nullopt;
            }
            return static_cast<float>(real > kMax ? kMax : real < -kMax ? -kMax : real);
        }
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
            const int size = sqlite3_column_bytes(select, column);
            return std::string(text, static_cast<std::size_t>(size));
        }
        default:
            return std::nullopt;
    }
}

// On failure it answers null with `reason` filled; on success `reason` is left alone. Callers ask
// the connection for the error code straight afterwards, so no other SQLite call that could
// replace it may come between.
Statement prepare(sqlite3* db, const char* sql, std::string& reason) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        reason = describe(db, sqlite3_errcode(db));
        return nullptr;
    }
    return Statement(statement);
}

// Reads every stored row after a full integrity check. Answers SQLite's code for the first
// failure, SQLITE_OK if none.
int readAll(sqlite3* db, Log& log, Contents& out, std::string& reason) {
    {
        // The argument 1 stops the check at the first problem. A sound database answers with a
        // single row, "ok". The enclosing block finalizes this statement before the rows are
        // selected.
        Statement check = prepare(db, "PRAGMA integrity_check(1)", reason);
        if (!check) {
            return sqlite3_errcode(db);
        }
        const int step = sqlite3_step(check.get());
        if (step != SQLITE_ROW) {
            reason = describe(db, step);
            return step;
        }
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        if (first == nullptr || std::strcmp(first, "ok") != 0) {
            reason = "damaged: " + clipped(first != nullptr ? first : "");
            // A problem found by the check arrives as an ordinary row and not as an error code, so
            // the code is supplied here; verdictOf then turns it into NotOurs.
            return SQLITE_CORRUPT;
        }
    }
    // If the table lacks one of these columns, preparing fails with SQLITE_ERROR, which verdictOf
    // also counts as NotOurs.
    Statement select = prepare(db, "SELECT key, type, value FROM prefs", reason);
    if (!select) {
        return sqlite3_errcode(db);
    }
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
        readRow(select.get(), log, out);
    }
    // Rows read before a failure stay in `out`, so its contents count as complete only when
    // SQLITE_OK is answered.
    if (step != SQLITE_DONE) {
        reason = describe(db, step);
        return step;
    }
    return SQLITE_OK;
}

// One attempt at opening and reading the file.
struct Opened {
    // Set only with a Fine verdict; otherwise the connection is already closed when openFile
    // returns.
    Database db;
    // May be partial unless the verdict is Fine.
    Contents contents;
    Verdict verdict = Verdict::Fine;
    std::string reason;
    // Can be true together with a Fine verdict: the rows are good, but nothing can be written
    // through this connection.
    bool readOnly = false;
};

// Opens, creates the table if needed, checks and reads, waiting up to `waitMs` at a time for a
// lock held elsewhere. A missing file is created. On any failure the local connection closes on
// return, which lets the callers rename the file afterwards.
Opened openFile(const std::string& path, Log& log, int waitMs) {
    Opened opened;
    std::error_code error;
    // symlink_status looks at the link itself and is_regular_file at what it points to. A link to
    // a regular file therefore passes and so does a missing file, while a folder or a dangling
    // link is refused.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)) &&
        !std::filesystem::is_regular_file(path, error)) {
        opened.verdict = Verdict::Unavailable;
        opened.reason = "not a regular file";
        return opened;
    }
    sqlite3* raw = nullptr;
    int code =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the code is looked at, because SQLite usually hands out a handle even when
    // opening fails, and that handle has to be closed too.
    Database db(raw);
    if (code != SQLITE_OK) {
        opened.verdict = Verdict::Unavailable;  // a file we may not open is not a damaged one
        opened.reason = describe(db.get(), code);
        return opened;
    }
    sqlite3_busy_timeout(db.get(), waitMs);
    // SQLite puts off reading the file until the first statement, so a file that is no database
    // shows up here and not at the open above.
    code = sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        opened.verdict = verdictOf(code);
        opened.reason = describe(db.get(), code);
        return opened;
    }
    // Asking for READWRITE falls back to read-only on a write-protected file without an error. The
    // CREATE above passes there too if the table exists, so the state has to be asked for.
    opened.readOnly = sqlite3_db_readonly(db.get(), "main") == 1;
    code = readAll(db.get(), log, opened.contents, opened.reason);
    // From here on the connection serves saves made during frames, so the long wait for opening
    // must not stay in force.
    sqlite3_busy_timeout(db.get(), kFrameWaitMs);
    opened.verdict = verdictOf(code);
    if (opened.verdict == Verdict::Fine) {
        opened.db = std::move(db);
    }
    return opened;
}

// Finds a free name beside the original. The stamp is exact to the second, so a second file in the
// same second gets "-2", then "-3"; without this test the rename would replace the earlier one.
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

// Moves a damaged file (and its journals) aside; answers where it went, empty with `error` set
// when it could not be moved.
std::string setAside(const std::string& path, std::error_code& error) {
    // Needs the connection to the file closed. The database goes first: if that fails, the
    // journals stay beside it and nothing has changed.
    const std::string aside = corruptName(path);
    std::filesystem::rename(path, aside, error);
    if (error) {
        return "";
    }
    std::error_code ignored;
    // SQLite finds journals by the database's name. Left behind, they could be taken for those of
    // the fresh file; renamed with the same ending, they stay with the data they belong to. One
    // that does not exist is simply passed over.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::rename(path + suffix, aside + suffix, ignored);
    }
    return aside;
}

std::string asideNotice(const std::string& aside) {
    return "Saved progress was damaged and could not be read. It is kept aside as " +
           std::filesystem::path(aside).filename().string() + "; the game starts fresh.";
}

// A store whose file could not be read or written when it opened keeps the run in memory and
// tries the file again, as a failed write is tried again; once it reads soundly, the run's
// progress is merged in and saved.
class SqlitePrefsStore final : public PrefsStore {
  public:
    SqlitePrefsStore(Opened opened, std::string path, Log& log, double retrySeconds,
                     std::shared_ptr<DataFolderLock> lock)
        : db_(std::move(opened.db)),
          path_(std::move(path)),
          log_(log),
          retrySeconds_(retrySeconds),
          lock_(std::move(lock)) {
        adopt(opened.contents);
        // Without a connection the store starts in memory, and beforeSave will try the file again.
        reopen_ = !db_;
    }

    ~SqlitePrefsStore() override {
        saveBeforeClosing();
        if (hasPendingChanges()) {
            log_.error(heldBack_
                           ? "Saved data: this run's progress is saved to " + path_ +
                                 ", but its other changes could not be"
                           : "Saved data: the changes of this run could not be saved to " + path_);
        }
    }

    // `lasts` is true for a problem that persists and false for a notice about something already
    // settled, such as a file moved aside.
    void setOpenProblem(std::string text, bool lasts = true) { setProblem(std::move(text), lasts); }
    // No retry: the file is not ours to touch again in this run.
    void giveUpTheFile() { reopen_ = false; }

  protected:
    // Reopens the file for a store that has no connection; with one, or after giveUpTheFile, it
    // does nothing. Each early return after the attempt leaves reopen_ set, so a later save tries
    // again.
    void beforeSave(bool patient) override {
        if (db_ || !reopen_) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // With retrySeconds_ at 5, a try at second 10 makes the saves of frames return at once
        // until second 15. A patient save ignores the spacing, and triedOpen_ lets the first try
        // through, as lastOpen_ holds no real time before it.
        if (!patient && triedOpen_ &&
            now - lastOpen_ < std::chrono::duration<double>(retrySeconds_)) {
            return;
        }
        triedOpen_ = true;
        lastOpen_ = now;
        Opened opened = openFile(path_, log_, patient ? kPatientWaitMs : kFrameWaitMs);
        std::string aside;
        if (opened.verdict == Verdict::NotOurs) {
            std::error_code error;
            aside = setAside(path_, error);
            if (aside.empty()) {
                return;
            }
            log_.error("Saved data at " + path_ + " cannot be read (" + opened.reason +
                       "); moved aside to " + aside + " and starting fresh");
            // The old file is out of the way now, so this creates an empty one.
            opened = openFile(path_, log_, patient ? kPatientWaitMs : kFrameWaitMs);
        }
        if (opened.verdict != Verdict::Fine || opened.readOnly) {
            return;
        }
        db_ = std::move(opened.db);
        reopen_ = false;
        // Wrong-typed rows are marked before the merge, as they are not among the merged rows and
        // would otherwise look absent.
        for (const std::string& key : opened.contents.kept) {
            keepAsStored(key);
        }
        mergeStored(opened.contents.rows);
        // Held back until persist has committed, because the notice says that the progress is
        // saved.
        merged_ = aside.empty() ? "Saved progress can be read again: this session's progress was "
                                  "added to it and saved."
                                : asideNotice(aside);
        log_.info("Saved data: " + path_ +
                  " can be read and written again; this run's progress is added to it");
    }

    std::unique_ptr<Write> begin(const WriteRequest& request) override {
        if (!db_) {
            return nullptr;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!request.patient && !request.progress && failing_ &&
            now - lastFailure_ < std::chrono::duration<double>(retrySeconds_)) {
            return nullptr;
        }
        bool progressOnly = false;
        if (std::string why; lock_ && !lock_->confirm(log_, why)) {
            // SQLite's own locking keeps the file whole under two writers, and progress is
            // merged as a maximum, so the wins of both copies reach it; the rest waits.
            lastFailure_ = now;
            progressOnly = true;
            reportHeld(why);
            if (!request.progress) {
                return nullptr;
            }
        }
        sqlite3* db = db_.get();
        sqlite3_busy_timeout(db, request.patient ? kPatientWaitMs : kFrameWaitMs);
        const int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (code != SQLITE_OK) {
            sqlite3_busy_timeout(db, kFrameWaitMs);
            lastFailure_ = now;
            if (progressOnly && (code == SQLITE_BUSY || code == SQLITE_LOCKED)) {
                // The other copy is writing at this moment: the progress waits for the next
                // try, and the banner goes on saying why only progress is saved.
                return nullptr;
            }
            fail("could not begin writing", code);
            return nullptr;
        }
        auto write = std::make_unique<SqliteWrite>(*this);
        write->progressOnly = progressOnly;
        return write;
    }

  private:
    // One transaction on the file, begun IMMEDIATE: no other writer comes between a row read
    // back and its write.
    class SqliteWrite final : public Write {
      public:
        explicit SqliteWrite(SqlitePrefsStore& store) : store_(store) {}
        ~SqliteWrite() override {
            statements_.clear();
            sqlite3* db = store_.db_.get();
            if (sqlite3_get_autocommit(db) == 0) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            sqlite3_busy_timeout(db, kFrameWaitMs);
        }
        SqliteWrite(const SqliteWrite&) = delete;
        SqliteWrite& operator=(const SqliteWrite&) = delete;

        std::optional<Stored> read(const std::string& key) override {
            sqlite3_stmt* select = statement("SELECT value FROM prefs WHERE key = ?");
            if (select == nullptr) {
                return std::nullopt;
            }
            sqlite3_bind_text(select, 1, key.c_str(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
            if (sqlite3_step(select) != SQLITE_ROW) {
                return std::nullopt;
            }
            return storedValue(select, 0);
        }

        bool put(const std::string& key, const Stored& value) override {
            sqlite3_stmt* upsert =
                statement("INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)");
            if (upsert == nullptr) {
                return false;
            }
            sqlite3_bind_text(upsert, 1, key.c_str(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
            if (const int* number = std::get_if<int>(&value)) {
                sqlite3_bind_text(upsert, 2, "int", -1, SQLITE_STATIC);
                sqlite3_bind_int64(upsert, 3, *number);
            } else if (const float* real = std::get_if<float>(&value)) {
                sqlite3_bind_text(upsert, 2, "float", -1, SQLITE_STATIC);
                sqlite3_bind_double(upsert, 3, *real);
            } else {
                const std::string& text = std::get<std::string>(value);
                sqlite3_bind_text(upsert, 2, "string", -1, SQLITE_STATIC);
                sqlite3_bind_text(upsert, 3, text.c_str(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            }
            return step(upsert, key);
        }

        bool remove(const std::string& key) override {
            sqlite3_stmt* remove = statement("DELETE FROM prefs WHERE key = ?");
            if (remove == nullptr) {
                return false;
            }
            sqlite3_bind_text(remove, 1, key.c_str(), static_cast<int>(key.size()),
                              SQLITE_TRANSIENT);
            return step(remove, key);
        }

        bool commit() override {
            statements_.clear();
            const int code = sqlite3_exec(store_.db_.get(), "COMMIT", nullptr, nullptr, nullptr);
            if (code != SQLITE_OK) {
                return store_.rollBackAndFail("could not commit", code);
            }
            store_.written(progressOnly);
            return true;
        }

      private:
        // Each statement is prepared once per write and reset for every use.
        sqlite3_stmt* statement(const char* sql) {
            auto found = statements_.find(sql);
            if (found == statements_.end()) {
                std::string reason;
                Statement made = prepare(store_.db_.get(), sql, reason);
                if (!made) {
                    store_.rollBackAndFail("could not prepare the writes",
                                           sqlite3_errcode(store_.db_.get()));
                    return nullptr;
                }
                found = statements_.emplace(sql, std::move(made)).first;
            }
            sqlite3_reset(found->second.get());
            sqlite3_clear_bindings(found->second.get());
            return found->second.get();
        }

        bool step(sqlite3_stmt* statement, const std::string& key) {
            const int code = sqlite3_step(statement);
            if (code != SQLITE_DONE) {
                return store_.rollBackAndFail("could not write \"" + clipped(key) + "\"", code);
            }
            return true;
        }

        SqlitePrefsStore& store_;
        std::map<const char*, Statement> statements_;
    };

    // A write was committed: all of it, or only progress while the folder is held.
    void written(bool progressOnly) {
        heldBack_ = progressOnly;
        if (progressOnly) {
            return;  // the notice stays: the other changes still wait
        }
        if (!merged_.empty()) {
            setProblem(std::exchange(merged_, ""), false);
        } else if (failing_) {
            log_.info("Saved data: saved again to " + path_);
            setProblem("");
        }
        failing_ = false;
        lastError_.clear();
    }

    // Another copy of the game (or something in the lock file's place) holds the folder.
    void reportHeld(const std::string& why) {
        const std::string line = "Saved data: " + path_ + ": " + why +
                                 "; progress is still merged into it as a maximum, other "
                                 "changes are kept and tried again";
        if (line != lastError_) {
            log_.error(line);
            lastError_ = line;
        }
        setProblem("Only levels, stars and scores are saved now (" + why + "); the rest waits.");
        failing_ = true;
    }

    void adopt(const Contents& contents) {
        for (const auto& [key, value] : contents.rows) {
            load(key, value);
        }
        for (const std::string& key : contents.kept) {
            keepAsStored(key);
        }
    }

    // The message is taken before the rollback, which would replace it with its own.
    bool rollBackAndFail(const std::string& what, int code) {
        const std::string reason = describe(db_.get(), code);
        // SQLite ends the transaction by itself after some errors. Autocommit is 0 only while one
        // is still open, so ROLLBACK is sent only then.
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
        lastFailure_ = std::chrono::steady_clock::now();
        return false;
    }

    Database db_;
    std::string path_;
    Log& log_;
    double retrySeconds_;
    std::shared_ptr<DataFolderLock> lock_;
    bool failing_ = false;
    std::string lastError_;
    std::chrono::steady_clock::time_point lastFailure_{};
    bool reopen_ = false;  // no database yet: the file is tried again before a write
    bool triedOpen_ = false;
    std::chrono::steady_clock::time_point lastOpen_{};
    std::string merged_;     // the notice once a late read's merge is saved
    bool heldBack_ = false;  // the last write was of progress only
};

// Plays on in memory without touching the file until it can be read soundly.
std::unique_ptr<PrefsStore> inMemory(Opened opened, const std::string& path, Log& log,
                                     double retrySeconds, std::shared_ptr<DataFolderLock> lock,
                                     const std::string& line, const std::string& shown) {
    log.error(line);
    // Dropping the connection makes the constructor set reopen_. The contents are kept, so rows
    // from a read-only file are still loaded.
    opened.db.reset();
    auto store = std::make_unique<SqlitePrefsStore>(std::move(opened), path, log, retrySeconds,
                                                    std::move(lock));
    store->setOpenProblem(shown);
    return store;
}

}  // namespace

// Answers a store in every case; trouble with the file shows up as the store's problem text and in
// the log.
std::unique_ptr<PrefsStore> openPrefsStore(const std::string& dataDir, Log& log,
                                           double retrySeconds,
                                           std::shared_ptr<DataFolderLock> lock) {
    std::error_code error;
    // A failure here is not examined, because opening the file inside the folder then fails and
    // gives the reason.
    std::filesystem::create_directories(dataDir, error);
    const std::string path = (std::filesystem::path(dataDir) / "prefs.sqlite3").string();
    Opened first = openFile(path, log, kPatientWaitMs);
    if (first.verdict == Verdict::Fine && !first.readOnly) {
        return std::make_unique<SqlitePrefsStore>(std::move(first), path, log, retrySeconds,
                                                  std::move(lock));
    }
    if (first.verdict == Verdict::Fine) {
        // Read, but not writable: the run starts from it and writes once it can.
        return inMemory(std::move(first), path, log, retrySeconds, std::move(lock),
                        "Saved data at " + path +
                            " is read-only; progress of this run is kept in memory and saved "
                            "when it can be",
                        "Progress cannot be saved: the saved data is read-only. It is kept and "
                        "saved when it can be.");
    }
    // An empty Opened is passed on, as the rows of a read that failed may be incomplete.
    if (first.verdict == Verdict::Unavailable) {
        return inMemory(
            Opened{}, path, log, retrySeconds, std::move(lock),
            "Saved data at " + path + " cannot be read now (" + first.reason +
                "); it is left as it is, and this run's progress is kept in memory until it can "
                "be read",
            "Saved progress cannot be read (" + first.reason +
                "). It is left untouched and this session is saved into it later.");
    }
    // Only NotOurs is left at this point, and openFile has already closed the connection.
    const std::string aside = setAside(path, error);
    if (aside.empty()) {
        auto store = inMemory(Opened{}, path, log, retrySeconds, std::move(lock),
                              "Saved data at " + path + " is damaged (" + first.reason +
                                  ") and cannot be moved aside (" + error.message() +
                                  "); progress is kept in memory for this run",
                              "Saved progress is damaged and cannot be replaced. This session "
                              "will not be saved.");
        // Without this, a later save would find the damaged file again and try to move it. With
        // it, persist has no connection and the changes stay in memory. The cast holds because
        // inMemory creates this very class.
        static_cast<SqlitePrefsStore&>(*store).giveUpTheFile();
        return store;
    }
    log.error("Saved data at " + path + " cannot be read (" + first.reason + "); moved aside to " +
              aside + " and starting fresh");
    Opened fresh = openFile(path, log, kPatientWaitMs);
    if (fresh.verdict == Verdict::Fine && !fresh.readOnly) {
        auto store = std::make_unique<SqlitePrefsStore>(std::move(fresh), path, log, retrySeconds,
                                                        std::move(lock));
        store->setOpenProblem(asideNotice(aside), false);
        return store;
    }
    return inMemory(Opened{}, path, log, retrySeconds, std::move(lock),
                    "Saved data cannot be opened at " + path + " (" + fresh.reason +
                        "); progress is kept in memory until it can be",
                    "Progress cannot be saved (" + fresh.reason +
                        "). It is kept and saved as soon as it can be.");
}

}  // namespace sw::platform
