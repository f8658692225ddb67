#include "store.h"

#include <sqlite3.h>

#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace leaderboard {

namespace {

// A database fault inside a transaction; the transaction rolls back.
struct DatabaseFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string text(sqlite3_stmt* statement, int column) {
    const unsigned char* value = sqlite3_column_text(statement, column);
    return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
}

std::string json(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// One prepared statement, kept for the life of the store and reset after each use.
struct Store::Statement {
    std::string sql;
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

// Binds and steps a cached statement; resets it when it goes out of scope.
class Query {
  public:
    Query(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
    ~Query() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& bind(int index, const std::string& value) {
        check(sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Query& bind(int index, long long value) {
        check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    // Answers whether a row came.
    bool step() {
        const int result = sqlite3_step(statement_);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            throw DatabaseFault(sqlite3_errmsg(db_));
        }
        return false;
    }
    sqlite3_stmt* operator*() const { return statement_; }

  private:
    void check(int result) {
        if (result != SQLITE_OK) {
            throw DatabaseFault(sqlite3_errmsg(db_));
        }
    }
    sqlite3* db_;
    sqlite3_stmt* statement_;
};

Store::Store(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        error = "cannot open " + path + ": " + (db != nullptr ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "PRAGMA foreign_keys=ON;"
        "CREATE TABLE IF NOT EXISTS players ("
        "  id INTEGER PRIMARY KEY,"
        "  facebook_id TEXT NOT NULL UNIQUE,"
        "  name TEXT NOT NULL,"
        "  created TEXT NOT NULL DEFAULT (datetime('now')));"
        "CREATE TABLE IF NOT EXISTS scores ("
        "  player_id INTEGER NOT NULL REFERENCES players(id),"
        "  game_id TEXT NOT NULL,"
        "  level INTEGER NOT NULL,"
        "  score INTEGER NOT NULL,"
        "  stars INTEGER NOT NULL,"
        "  date TEXT NOT NULL,"
        "  PRIMARY KEY (player_id, game_id, level));"
        "CREATE INDEX IF NOT EXISTS scores_by_level ON scores (game_id, level, score DESC);";
    char* message = nullptr;
    if (sqlite3_exec(db, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        error = "cannot prepare " + path + ": " + (message != nullptr ? message : "unknown fault");
        sqlite3_free(message);
        sqlite3_close(db);
        return;
    }
    db_ = db;
}

Store::~Store() {
    statements_.clear();
    sqlite3_close(db_);
}

Store::Statement& Store::statement(const char* sql) {
    for (auto& cached : statements_) {
        if (cached->sql == sql) {
            return *cached;
        }
    }
    auto made = std::make_unique<Statement>();
    made->sql = sql;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &made->handle, nullptr) !=
        SQLITE_OK) {
        throw DatabaseFault(sqlite3_errmsg(db_));
    }
    statements_.push_back(std::move(made));
    return *statements_.back();
}

template <class Work>
Outcome Store::transaction(Work work) {
    std::lock_guard<std::mutex> guard(lock_);
    try {
        Query(db_, statement("BEGIN IMMEDIATE").handle).step();
        Outcome outcome = work();
        Query(db_, statement("COMMIT").handle).step();
        return outcome;
    } catch (const DatabaseFault& fault) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return {500, std::string("database fault: ") + fault.what()};
    }
}

bool Store::playerExists(int playerID) {
    Query query(db_, statement("SELECT 1 FROM players WHERE id = ?1").handle);
    return query.bind(1, playerID).step();
}

Outcome Store::addPlayer(const std::string& facebookId, const std::string& name) {
    return transaction([&]() -> Outcome {
        Query upsert(db_, statement("INSERT INTO players (facebook_id, name) VALUES (?1, ?2) "
                                    "ON CONFLICT (facebook_id) DO UPDATE SET name = excluded.name "
                                    "RETURNING id")
                              .handle);
        upsert.bind(1, facebookId).bind(2, name);
        if (!upsert.step()) {
            throw DatabaseFault("no id came back");
        }
        const long long id = sqlite3_column_int64(*upsert, 0);
        while (upsert.step()) {
        }
        return {200, std::to_string(id)};
    });
}

Outcome Store::addScore(int playerID, const std::string& gameID, int level, int score, int stars,
                        bool force) {
    return transaction([&]() -> Outcome {
        if (!playerExists(playerID)) {
            return {400, "no such player: " + std::to_string(playerID)};
        }
        const char* sql =
            force ? "INSERT INTO scores VALUES (?1, ?2, ?3, ?4, ?5, datetime('now')) "
                    "ON CONFLICT (player_id, game_id, level) DO UPDATE SET "
                    "score = excluded.score, stars = excluded.stars, date = excluded.date"
                  : "INSERT INTO scores VALUES (?1, ?2, ?3, ?4, ?5, datetime('now')) "
                    "ON CONFLICT (player_id, game_id, level) DO UPDATE SET "
                    "score = excluded.score, stars = excluded.stars, date = excluded.date "
                    "WHERE excluded.score > scores.score";
        Query write(db_, statement(sql).handle);
        write.bind(1, playerID).bind(2, gameID).bind(3, level).bind(4, score).bind(5, stars);
        write.step();
        return {200, sqlite3_changes(db_) > 0 ? "OK" : "OK kept the better score"};
    });
}

Outcome Store::getScores(int playerID, const std::string& gameID) {
    return transaction([&]() -> Outcome {
        Query query(db_, statement("SELECT level, score, stars, date FROM scores "
                                   "WHERE player_id = ?1 AND game_id = ?2 ORDER BY level")
                             .handle);
        query.bind(1, playerID).bind(2, gameID);
        nlohmann::json rows = nlohmann::json::array();
        while (query.step()) {
            rows.push_back({{"l", text(*query, 0)},
                            {"s", text(*query, 1)},
                            {"x", text(*query, 2)},
                            {"d", text(*query, 3)}});
        }
        return {200, json(rows)};
    });
}

Outcome Store::getScoresWithRanking(int playerID, const std::string& gameID) {
    return transaction([&]() -> Outcome {
        Query query(db_, statement("SELECT s.player_id, s.game_id, s.level, s.score, s.stars, "
                                   "s.date, 1 + (SELECT COUNT(*) FROM scores o WHERE "
                                   "o.game_id = s.game_id AND o.level = s.level AND "
                                   "o.score > s.score) FROM scores s "
                                   "WHERE s.player_id = ?1 AND s.game_id = ?2 ORDER BY s.level")
                             .handle);
        query.bind(1, playerID).bind(2, gameID);
        nlohmann::json rows = nlohmann::json::array();
        while (query.step()) {
            rows.push_back({{"p", text(*query, 0)},
                            {"g", text(*query, 1)},
                            {"l", text(*query, 2)},
                            {"s", text(*query, 3)},
                            {"x", text(*query, 4)},
                            {"d", text(*query, 5)},
                            {"r", text(*query, 6)}});
        }
        return {200, json(rows)};
    });
}

Outcome Store::getLeaderboard(const std::string& gameID, int level, int limit) {
    return transaction([&]() -> Outcome {
        Query query(db_, statement("SELECT p.id, p.facebook_id, p.name, s.score FROM scores s "
                                   "JOIN players p ON p.id = s.player_id "
                                   "WHERE s.game_id = ?1 AND s.level = ?2 "
                                   "ORDER BY s.score DESC, p.id LIMIT ?3")
                             .handle);
        query.bind(1, gameID).bind(2, level).bind(3, limit);
        nlohmann::json rows = nlohmann::json::array();
        while (query.step()) {
            rows.push_back({{"p", text(*query, 0)},
                            {"f", text(*query, 1)},
                            {"n", text(*query, 2)},
                            {"s", text(*query, 3)}});
        }
        return {200, json(rows)};
    });
}

Outcome Store::getMaxLevels(const std::string& gameID,
                            const std::vector<std::string>& facebookIDs) {
    return transaction([&]() -> Outcome {
        nlohmann::json rows = nlohmann::json::array();
        for (const std::string& facebookId : facebookIDs) {
            Query query(db_, statement("SELECT MAX(s.level) FROM scores s "
                                       "JOIN players p ON p.id = s.player_id "
                                       "WHERE s.game_id = ?1 AND p.facebook_id = ?2")
                                 .handle);
            query.bind(1, gameID).bind(2, facebookId);
            if (query.step() && sqlite3_column_type(*query, 0) != SQLITE_NULL) {
                rows.push_back({{"f", facebookId}, {"l", text(*query, 0)}});
            }
        }
        return {200, json(rows)};
    });
}

}  // namespace leaderboard
