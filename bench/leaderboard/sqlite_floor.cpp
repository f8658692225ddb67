// The disk's floor for the service's SQLite writes: single-row transactions a second on one
// connection, in WAL mode with synchronous=FULL (as the service opens its file), each committed
// and synced before the next. bench/leaderboard/run.sh prints it beside the service's writes.
//   leaderboard_sqlite_floor FILE [SECONDS]
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: leaderboard_sqlite_floor FILE [SECONDS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 4.0;
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE IF NOT EXISTS floor (id INTEGER PRIMARY KEY, value INTEGER);",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], sqlite3_errmsg(db));
        return 1;
    }
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO floor (value) VALUES (?1)", -1, &insert, nullptr);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    long committed = 0;
    while (Clock::now() < end) {
        // One statement outside BEGIN is one transaction, synced at its end.
        sqlite3_bind_int64(insert, 1, committed);
        if (sqlite3_step(insert) != SQLITE_DONE) {
            std::fprintf(stderr, "insert failed: %s\n", sqlite3_errmsg(db));
            return 1;
        }
        sqlite3_reset(insert);
        ++committed;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("floor_tps=%.0f\n", static_cast<double>(committed) / elapsed);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return 0;
}
