#include "platform/sqlite_prefs.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>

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

Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return Statement(statement);
}

class SqlitePrefsStore final : public PrefsStore {
  public:
    SqlitePrefsStore(Database db, Log& log) : db_(std::move(db)), log_(log) {}

    // Reads every stored row; false if the file is not a readable prefs database.
    bool loadAll() {
        Statement select = prepare(db_.get(), "SELECT key, type, value FROM prefs");
        if (!select) {
            return false;
        }
        int step;
        while ((step = sqlite3_step(select.get())) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 1));
            if (key == nullptr || type == nullptr) {
                continue;
            }
            const std::string kind = type;
            if (kind == "int") {
                load(key, static_cast<int>(sqlite3_column_int64(select.get(), 2)));
            } else if (kind == "float") {
                load(key, static_cast<float>(sqlite3_column_double(select.get(), 2)));
            } else {
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 2));
                load(key, std::string(text != nullptr ? text : ""));
            }
        }
        return step == SQLITE_DONE;
    }

  protected:
    bool persist(const std::map<std::string, std::optional<Stored>>& changes) override {
        sqlite3* db = db_.get();
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return fail("could not begin writing");
        }
        Statement upsert =
            prepare(db, "INSERT OR REPLACE INTO prefs (key, type, value) VALUES (?, ?, ?)");
        Statement remove = prepare(db, "DELETE FROM prefs WHERE key = ?");
        if (!upsert || !remove) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail("could not prepare the writes");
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
            if (sqlite3_step(statement) != SQLITE_DONE) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                return fail("could not write \"" + key + "\"");
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return fail("could not commit");
        }
        failing_ = false;
        return true;
    }

  private:
    bool fail(const std::string& what) {
        if (!failing_) {  // once, not every frame
            log_.error("Saved data: " + what + ": " + sqlite3_errmsg(db_.get()));
        }
        failing_ = true;
        return false;
    }

    Database db_;
    Log& log_;
    bool failing_ = false;
};

Database openDatabase(const std::string& path) {
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (opened != SQLITE_OK) {
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), 2000);
    if (sqlite3_exec(db.get(), kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return nullptr;
    }
    return db;
}

std::unique_ptr<SqlitePrefsStore> tryOpen(const std::string& path, Log& log) {
    Database db = openDatabase(path);
    if (!db) {
        return nullptr;
    }
    auto store = std::make_unique<SqlitePrefsStore>(std::move(db), log);
    if (!store->loadAll()) {
        return nullptr;
    }
    return store;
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

}  // namespace

std::unique_ptr<PrefsStore> openPrefsStore(const std::string& dataDir, Log& log) {
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    const std::string path = (std::filesystem::path(dataDir) / "prefs.sqlite3").string();
    if (auto store = tryOpen(path, log)) {
        return store;
    }
    if (std::filesystem::exists(path)) {
        const std::string aside = corruptName(path);
        std::filesystem::rename(path, aside, error);
        if (error) {
            log.error("Saved data at " + path + " cannot be read and cannot be moved aside (" +
                      error.message() + "); progress is kept in memory for this run");
            return std::make_unique<MemoryPrefsStore>();
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            std::filesystem::rename(path + suffix, aside + suffix, error);
        }
        log.error("Saved data at " + path + " cannot be read; moved aside to " + aside +
                  " and starting fresh");
        if (auto store = tryOpen(path, log)) {
            return store;
        }
    }
    log.error("Saved data cannot be opened at " + path +
              "; progress is kept in memory for this run");
    return std::make_unique<MemoryPrefsStore>();
}

}  // namespace sw::platform
