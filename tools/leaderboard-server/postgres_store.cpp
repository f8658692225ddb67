// The store on PostgreSQL through libpq, for several server processes sharing one database. A
// small pool keeps one connection per thread that calls at once. A database that cannot be
// reached answers 503 quickly (connect and statement time-outs, keepalives), and the next call
// after it comes back connects again by itself.
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "store_sql.h"

namespace leaderboard::sql {

namespace {

using Clock = std::chrono::steady_clock;

// After a failed connection, calls answer 503 at once for this long rather than each waiting
// for a connection of its own to fail.
constexpr auto kRetryPause = std::chrono::milliseconds(250);
// How long a call waits for a free connection when every one of the pool is busy.
constexpr auto kPoolWait = std::chrono::seconds(5);
// A conflict between writers (a deadlock or serialisation failure) is tried again this often.
constexpr int kAttempts = 3;

std::string trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? "unknown fault" : text;
}

struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// One statement of several sent together.
struct Step {
    const Statement* statement;
    std::vector<Param> params;
};

class PostgresConnection : public Connection {
  public:
    explicit PostgresConnection(PGconn* connection) : connection_(connection) {}
    ~PostgresConnection() override { PQfinish(connection_); }

    std::vector<Row> query(const Statement& statement, const std::vector<Param>& params) override {
        const std::string& name = prepare(statement);
        const Values values(params);
        Result result(PQexecPrepared(connection_, name.c_str(), values.count(),
                                     values.pointers.data(), nullptr, nullptr, 0));
        check(result.get());
        return rowsOf(result.get());
    }

    // Runs `steps` in order in one round trip (libpq's pipeline mode) and answers each one's
    // rows. A step that fails throws its Fault once every reply is in, and the steps after it
    // do not run; failedStep() then says which one it was.
    std::vector<std::vector<Row>> pipeline(const std::vector<Step>& steps) {
        failedStep_ = 0;
        std::vector<const std::string*> names;
        for (const Step& step : steps) {
            names.push_back(&prepare(*step.statement));
        }
        if (PQenterPipelineMode(connection_) != 1) {
            check(nullptr);
        }
        bool sent = true;
        for (std::size_t i = 0; i < steps.size() && sent; ++i) {
            const Values values(steps[i].params);
            sent = PQsendQueryPrepared(connection_, names[i]->c_str(), values.count(),
                                       values.pointers.data(), nullptr, nullptr, 0) == 1;
        }
        sent = sent && PQpipelineSync(connection_) == 1;
        // Each step's reply ends with a null; the sync's reply comes last.
        std::vector<Result> results;
        while (sent && results.size() < steps.size()) {
            Result result(PQgetResult(connection_));
            if (!result) {
                break;
            }
            results.push_back(std::move(result));
            while (PGresult* more = PQgetResult(connection_)) {
                PQclear(more);
            }
        }
        if (sent && results.size() == steps.size()) {
            Result(PQgetResult(connection_));
        }
        if (PQexitPipelineMode(connection_) != 1) {
            lost_ = true;  // replies left unread: the connection cannot be used again
        }
        std::vector<std::vector<Row>> replies;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            failedStep_ = i;
            if (i >= results.size() && lost_) {
                throw Fault(503, "database fault: " + trimmed(PQerrorMessage(connection_)));
            }
            check(i < results.size() ? results[i].get() : nullptr);
            replies.push_back(rowsOf(results[i].get()));
        }
        return replies;
    }
    std::size_t failedStep() const { return failedStep_; }

  private:
    // A statement's parameters in libpq's text form.
    struct Values {
        explicit Values(const std::vector<Param>& params) {
            texts.reserve(params.size());
            for (const Param& param : params) {
                texts.push_back(std::holds_alternative<long long>(param)
                                    ? std::to_string(std::get<long long>(param))
                                    : std::get<std::string>(param));
            }
            for (const std::string& text : texts) {
                pointers.push_back(text.c_str());
            }
        }
        int count() const { return static_cast<int>(pointers.size()); }
        std::vector<std::string> texts;
        std::vector<const char*> pointers;
    };

    static std::vector<Row> rowsOf(const PGresult* result) {
        std::vector<Row> rows;
        const int count = PQntuples(result);
        const int columns = PQnfields(result);
        for (int i = 0; i < count; ++i) {
            Row row;
            for (int column = 0; column < columns; ++column) {
                if (PQgetisnull(result, i, column)) {
                    row.emplace_back();
                } else {
                    row.emplace_back(
                        std::string(PQgetvalue(result, i, column), PQgetlength(result, i, column)));
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

  public:
    void script(const std::string& text) override {
        Result result(PQexec(connection_, text.c_str()));
        check(result.get());
    }

    bool postgres() const override { return true; }

    // The connection still works and no transaction is left open on it.
    bool reusable() const {
        return PQstatus(connection_) == CONNECTION_OK &&
               PQtransactionStatus(connection_) == PQTRANS_IDLE;
    }
    bool lost() const { return lost_ || PQstatus(connection_) != CONNECTION_OK; }
    bool conflict() const { return conflict_; }
    void clearFlags() { lost_ = conflict_ = false; }
    void rollback() {
        if (PQstatus(connection_) == CONNECTION_OK &&
            PQtransactionStatus(connection_) != PQTRANS_IDLE) {
            Result(PQexec(connection_, "ROLLBACK"));
        }
    }

  private:
    const std::string& prepare(const Statement& statement) {
        auto found = prepared_.find(&statement);
        if (found != prepared_.end()) {
            return found->second;
        }
        std::string name = "s" + std::to_string(prepared_.size() + 1);
        const char* text = statement.postgres != nullptr ? statement.postgres : statement.text;
        Result result(PQprepare(connection_, name.c_str(), text, 0, nullptr));
        check(result.get());
        return prepared_.emplace(&statement, std::move(name)).first->second;
    }

    void check(PGresult* result) {
        const ExecStatusType status = PQresultStatus(result);
        if (result != nullptr && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)) {
            return;
        }
        const char* field =
            result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
        const std::string state = field != nullptr ? field : "";
        const std::string why = "database fault: " + trimmed(PQerrorMessage(connection_));
        // Class 08: the connection failed; 57P0x: the server is shutting down or starting.
        const bool gone = PQstatus(connection_) != CONNECTION_OK || state.rfind("08", 0) == 0 ||
                          state.rfind("57P0", 0) == 0;
        if (gone) {
            lost_ = true;
            throw Fault(503, why);
        }
        if (state == "40001" || state == "40P01") {
            conflict_ = true;
            throw Fault(503, why);
        }
        // 57014: the statement ran past its time-out; class 53: no connection slot, disk or
        // memory left; 25006: the database is read-only (a standby); 58030: a fault of the disk.
        const bool unavailable =
            state == "57014" || state.rfind("53", 0) == 0 || state == "25006" || state == "58030";
        throw Fault(unavailable ? 503 : 500, why);
    }

    PGconn* connection_;
    std::map<const Statement*, std::string> prepared_;
    std::size_t failedStep_ = 0;
    bool lost_ = false;
    bool conflict_ = false;
};

// "PostgreSQL database D on HOST:PORT as USER", from the URI without its password.
std::string describeUri(const std::string& uri) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &error);
    if (options == nullptr) {
        PQfreemem(error);
        return "PostgreSQL database (an address libpq cannot read)";
    }
    std::map<std::string, std::string> parts;
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (option->val != nullptr) {
            parts[option->keyword] = option->val;
        }
    }
    PQconninfoFree(options);
    std::string text = "PostgreSQL database " + (parts.count("dbname") ? parts["dbname"] : "");
    text += " on " + (parts.count("host") ? parts["host"] : std::string("the default host"));
    if (parts.count("port")) {
        text += ":" + parts["port"];
    }
    if (parts.count("user")) {
        text += " as " + parts["user"];
    }
    return text;
}

// A batch of score writes in three round trips, each sent whole in libpq's pipeline mode. First
// BEGIN and the lock of the batch's players' rows, in id order, which answers their secret
// hashes (for the writes that bring a secret) and which players exist; the statement after it
// reads in a snapshot of its own, so it sees every best committed before the lock. Then one
// statement reads each write's old best and stores the better ones: the arrays are $1..$6, in
// the order of the writes, and the reply is one row a write (its place, whether it was stored,
// its old best), each best looked up by key so that the cost follows the writes and not the
// size of the tables. Last, the count changes of the bests stored, the rank rows they move and
// COMMIT: the rows every batch shares are changed only there, so they are held for as short a
// time as the commit allows.
const Statement kBegin{"BEGIN"};
// The statements of a batch look rows up by key whatever the values: planned once for all
// values, not again at every batch (planning cost more than running them).
const Statement kGenericPlans{"SET LOCAL plan_cache_mode = force_generic_plan"};
const Statement kCommit{"COMMIT"};
const Statement kLockPlayers{
    "SELECT id, token_hash FROM players WHERE id = ANY($1::integer[]) "
    "ORDER BY id FOR UPDATE"};
const Statement kWriteScores{
    "WITH input AS (SELECT * FROM unnest($1::integer[], $2::text[], $3::integer[], "
    "$4::integer[], $5::integer[], $6::boolean[]) "
    "WITH ORDINALITY AS i(player_id, game_id, level, score, stars, force, n)), "
    "found AS (SELECT i.*, (SELECT s.score FROM scores s WHERE s.player_id = i.player_id "
    "AND s.game_id = i.game_id AND s.level = i.level) AS old FROM input i), "
    "chosen AS (SELECT *, old IS NULL OR force OR score > old AS better FROM found), "
    "written AS (INSERT INTO scores (player_id, game_id, level, score, stars, date) "
    "SELECT player_id, game_id, level, score, stars, $7 FROM chosen WHERE better "
    "ORDER BY player_id, level "
    "ON CONFLICT (player_id, game_id, level) DO UPDATE SET score = excluded.score, "
    "stars = excluded.stars, date = excluded.date) "
    "SELECT n, better, old FROM chosen ORDER BY n"};
// A batch's changes of the score counts ($1..$4: game, level, score, change) and of the level
// counts ($1..$3: game, level, change), in key order, as the one-row statements of a single
// write change them.
const Statement kChangeCounts{
    "INSERT INTO score_counts (game_id, level, score, players) "
    "SELECT * FROM unnest($1::text[], $2::integer[], $3::integer[], $4::integer[]) "
    "AS u(game_id, level, score, players) ORDER BY game_id, level, score "
    "ON CONFLICT (game_id, level, score) DO UPDATE SET "
    "players = score_counts.players + excluded.players"};
const Statement kChangeLevelCounts{
    "INSERT INTO level_counts (game_id, level, players) "
    "SELECT * FROM unnest($1::text[], $2::integer[], $3::integer[]) "
    "AS u(game_id, level, players) ORDER BY game_id, level "
    "ON CONFLICT (game_id, level) DO UPDATE SET players = level_counts.players + excluded.players"};

// A transaction's changes of the levels' rank rows, after its counts, in three statements:
// the rows of levels that have none yet are made (no players, no one above any score), the rows
// are locked in key order, so that two transactions take the rank rows they share in one order
// and a rank row is never held while a count row is awaited, and then each gets its change.
// $1, $2: the games and levels; for the change also $3, the change of the players, and $4..$6,
// the slots that move: from $4 to $5 (1-based, none when $5 < $4) by the array's text in $6. Only
// those slots are added up, since most writes move one or a few of a row's 121.
const Statement kMakeRanks{
    "INSERT INTO level_ranks (game_id, level, players, better) "
    "SELECT game_id, level, 0, array_fill(0, ARRAY[121]) "
    "FROM unnest($1::text[], $2::integer[]) AS u(game_id, level) ORDER BY game_id, level "
    "ON CONFLICT (game_id, level) DO NOTHING"};
const Statement kLockRanks{
    "SELECT 1 FROM level_ranks WHERE (game_id, level) IN "
    "(SELECT * FROM unnest($1::text[], $2::integer[])) ORDER BY game_id, level FOR UPDATE"};
const Statement kChangeRanks{
    "UPDATE level_ranks r SET players = r.players + u.players, "
    "better = r.better[1:u.first - 1] || ARRAY(SELECT t.a + t.b FROM "
    "unnest(r.better[u.first:u.last], u.change::integer[]) AS t(a, b)) || r.better[u.last + 1:] "
    "FROM unnest($1::text[], $2::integer[], $3::integer[], $4::integer[], $5::integer[], "
    "$6::text[]) AS u(game_id, level, players, first, last, change) "
    "WHERE r.game_id = u.game_id AND r.level = u.level"};

// An array parameter in PostgreSQL's text form: {1,2,3}, or {"a","b"} with quotes and
// backslashes escaped, so any text is one element.
std::string arrayOf(const std::vector<long long>& numbers) {
    std::string text = "{";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += (i == 0 ? "" : ",") + std::to_string(numbers[i]);
    }
    return text + "}";
}
std::string arrayOf(const std::vector<std::string>& texts) {
    std::string text = "{";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        text += i == 0 ? "\"" : ",\"";
        for (char c : texts[i]) {
            if (c == '"' || c == '\\') {
                text += '\\';
            }
            text += c;
        }
        text += '"';
    }
    return text + "}";
}

using CountChanges = std::map<std::tuple<std::string, long long, long long>, long long>;
using LevelKey = std::pair<std::string, long long>;

// The slots a level's rank row has: the players above each score 0 to 120.
constexpr std::size_t kRankSlots = 121;

// The statements that move `changes` of the score counts into the levels' rank rows, as the
// transaction's last: `better[k]` gains the change of every score of k or more (a score above
// 120 moves every slot, one below 1 none), and `players` their sum; one row change a level.
// None when no count changes.
std::vector<Step> rankSteps(const CountChanges& changes) {
    std::map<LevelKey, std::pair<long long, std::vector<long long>>> byLevel;
    for (const auto& [key, change] : changes) {
        if (change == 0) {
            continue;
        }
        auto& [players, slots] = byLevel[{std::get<0>(key), std::get<1>(key)}];
        slots.resize(kRankSlots);
        players += change;
        const long long top = std::min<long long>(std::get<2>(key), kRankSlots);
        for (long long k = 1; k <= top; ++k) {
            slots[k - 1] += change;
        }
    }
    if (byLevel.empty()) {
        return {};
    }
    std::vector<std::string> games, moves;
    std::vector<long long> levels, players, firsts, lasts;
    for (const auto& [level, change] : byLevel) {
        const std::vector<long long>& slots = change.second;
        const auto first = std::find_if(slots.begin(), slots.end(), [](long long d) { return d; });
        const auto last = std::find_if(slots.rbegin(), slots.rend(), [](long long d) { return d; });
        games.push_back(level.first);
        levels.push_back(level.second);
        players.push_back(change.first);
        // 1-based slots first..last, or 1..0 when none moves (a score of 0 or below).
        const bool moved = first != slots.end();
        firsts.push_back(moved ? first - slots.begin() + 1 : 1);
        lasts.push_back(moved ? slots.rend() - last : 0);
        moves.push_back(
            arrayOf(moved ? std::vector<long long>(first, last.base()) : std::vector<long long>{}));
    }
    return {{&kMakeRanks, {arrayOf(games), arrayOf(levels)}},
            {&kLockRanks, {arrayOf(games), arrayOf(levels)}},
            {&kChangeRanks,
             {arrayOf(games), arrayOf(levels), arrayOf(players), arrayOf(firsts), arrayOf(lasts),
              arrayOf(moves)}}};
}

// The statements that write a batch's count changes, then the rank rows they move, in that
// order (as every writer takes those rows); none for changes that sum to nothing.
std::vector<Step> countSteps(const CountChanges& counts,
                             const std::map<LevelKey, long long>& levels) {
    std::vector<Step> steps;
    std::vector<std::string> games;
    std::vector<long long> numbers, scores, changes;
    for (const auto& [key, change] : counts) {
        if (change != 0) {
            games.push_back(std::get<0>(key));
            numbers.push_back(std::get<1>(key));
            scores.push_back(std::get<2>(key));
            changes.push_back(change);
        }
    }
    if (!games.empty()) {
        steps.push_back({&kChangeCounts,
                         {arrayOf(games), arrayOf(numbers), arrayOf(scores), arrayOf(changes)}});
    }
    games.clear(), numbers.clear(), changes.clear();
    for (const auto& [key, change] : levels) {
        if (change != 0) {
            games.push_back(key.first);
            numbers.push_back(key.second);
            changes.push_back(change);
        }
    }
    if (!games.empty()) {
        steps.push_back(
            {&kChangeLevelCounts, {arrayOf(games), arrayOf(numbers), arrayOf(changes)}});
    }
    for (Step& step : rankSteps(counts)) {
        steps.push_back(std::move(step));
    }
    return steps;
}

// Batches committed at once on PostgreSQL when the settings leave it open: a few, so that the
// writes of a busy service gather into batches instead of each taking a transaction.
constexpr int kDefaultCommitters = 2;

int committersOf(const StoreSettings& settings) {
    return settings.committers > 0 ? settings.committers : kDefaultCommitters;
}

// PostgreSQL commits transactions side by side and syncs their log together: a few committers
// run write batches at once, each on a connection of its own beside those of the reads, and the
// score writes of a batch go in one statement.
class PostgresStore : public SqlStore {
  public:
    PostgresStore(std::string uri, const StoreSettings& settings)
        : SqlStore(settings, committersOf(settings)),
          uri_(std::move(uri)),
          description_(describeUri(uri_)),
          settings_(settings),
          poolSize_(std::max(1, settings.poolSize) + committersOf(settings)) {}
    ~PostgresStore() override { stopWrites(); }

    std::string describe() const override { return description_; }

    std::optional<BatchOutcome> transactionOfScores(
        const std::vector<const ScoreWrite*>& scores) override {
        std::vector<long long> players;
        for (const ScoreWrite* score : scores) {
            players.push_back(score->playerID);
        }
        std::sort(players.begin(), players.end());
        players.erase(std::unique(players.begin(), players.end()), players.end());
        return runBatch([&](PostgresConnection& connection) {
            const auto begun = connection.pipeline(
                {{&kBegin, {}}, {&kGenericPlans, {}}, {&kLockPlayers, {arrayOf(players)}}});
            // The players that exist, with their secret hashes as last committed.
            std::map<long long, std::string> hashes;
            for (const Row& row : begun[2]) {
                hashes[std::stoll(row.at(0).value_or("0"))] = row.at(1).value_or("");
            }
            Finish finish;
            finish.outcomes.resize(scores.size());
            // A statement writes each best once: a write to a best written earlier in the batch
            // goes into a later statement of the transaction, which sees what the earlier one
            // wrote.
            std::map<std::tuple<long long, std::string, long long>, std::size_t> seen;
            std::vector<std::vector<std::size_t>> rounds;
            for (std::size_t i = 0; i < scores.size(); ++i) {
                const ScoreWrite& score = *scores[i];
                const auto found = hashes.find(score.playerID);
                if (score.secret) {
                    std::optional<Outcome> refused = score.secret->refusal(
                        found != hashes.end() ? std::optional(found->second) : std::nullopt);
                    if (refused) {
                        finish.outcomes[i] = std::move(*refused);
                        continue;
                    }
                }
                if (found == hashes.end()) {
                    finish.outcomes[i] = {400, "no such player: " + std::to_string(score.playerID)};
                    continue;
                }
                const std::size_t round = seen[{score.playerID, score.gameID, score.level}]++;
                if (round == rounds.size()) {
                    rounds.emplace_back();
                }
                rounds[round].push_back(i);
            }
            CountChanges counts;
            std::map<LevelKey, long long> levels;
            for (const std::vector<std::size_t>& round : rounds) {
                writeScores(connection, scores, round, finish.outcomes, counts, levels);
            }
            finish.last = countSteps(counts, levels);
            return finish;
        });
    }

    BatchOutcome transactionOfMany(const std::vector<const Work*>& works) override {
        return runBatch([&](PostgresConnection& connection) {
            connection.pipeline({{&kBegin, {}}, {&kGenericPlans, {}}});
            Finish finish;
            connection.dropCountChanges();
            for (const Work* work : works) {
                finish.outcomes.push_back((*work)(connection));
            }
            writeCountsAndRanks(connection);
            return finish;
        });
    }

    Outcome transaction(Access access, const Work& work) override {
        if (ReadsAtOnce* atOnce = ReadsAtOnce::current()) {
            // Every statement is a round trip to the database: never on an event loop.
            atOnce->giveUp();
            return {kNotAtOnce, "a PostgreSQL call waits for the database"};
        }
        for (int attempt = 1;; ++attempt) {
            std::unique_ptr<PostgresConnection> connection;
            try {
                connection = acquire();
            } catch (const Fault& fault) {
                return {fault.status, fault.what()};
            }
            connection->clearFlags();
            bool committing = false;
            try {
                if (access == Access::oneRead) {
                    Outcome outcome = work(*connection);
                    release(std::move(connection));
                    return outcome;
                }
                connection->script(access == Access::write ? "BEGIN" : "BEGIN READ ONLY");
                connection->dropCountChanges();
                Outcome outcome = work(*connection);
                writeCountsAndRanks(*connection);
                committing = true;
                connection->script("COMMIT");
                release(std::move(connection));
                return outcome;
            } catch (const Fault& fault) {
                connection->rollback();
                const bool lost = connection->lost();
                // A connection lost before the commit was sent took its transaction with it: the
                // work may run again on a fresh one. Lost during the commit, the outcome is not
                // known, so the caller hears 503 and may ask again.
                const bool again = attempt < kAttempts && !committing &&
                                   (connection->conflict() || (lost && attempt == 1));
                release(std::move(connection));
                if (!again) {
                    return {fault.status, fault.what()};
                }
            } catch (const std::exception& fault) {
                // Anything else thrown by the work (a reply it cannot read): rolled back, the
                // connection goes back to the pool, and the request is a 500.
                connection->rollback();
                release(std::move(connection));
                return {500, std::string("store fault: ") + fault.what()};
            }
        }
    }

  private:
    // The count changes that a transaction's work has gathered, then the rank rows they move.
    static void writeCountsAndRanks(PostgresConnection& connection) {
        const CountChanges changes = connection.countChanges();
        connection.writeCountChanges();
        for (const Step& step : rankSteps(changes)) {
            connection.query(*step.statement, step.params);
        }
    }

    // The writes `which` of `scores`, no two to one best and each of a player that exists, in
    // one statement; their outcomes go to the same places of `outcomes`, and the count changes
    // of the bests stored are added to `counts` and `levels`.
    static void writeScores(PostgresConnection& connection,
                            const std::vector<const ScoreWrite*>& scores,
                            const std::vector<std::size_t>& which, std::vector<Outcome>& outcomes,
                            CountChanges& counts, std::map<LevelKey, long long>& levels) {
        std::vector<long long> players, numbers, points, stars;
        std::vector<std::string> games, forces;
        for (std::size_t i : which) {
            const ScoreWrite& score = *scores[i];
            players.push_back(score.playerID);
            games.push_back(score.gameID);
            numbers.push_back(score.level);
            points.push_back(score.score);
            stars.push_back(score.stars);
            forces.push_back(score.force ? "t" : "f");
        }
        const std::vector<Row> rows = connection.query(
            kWriteScores, {arrayOf(players), arrayOf(games), arrayOf(numbers), arrayOf(points),
                           arrayOf(stars), arrayOf(forces), utcNow()});
        if (rows.size() != which.size()) {
            throw Fault(500, "a statement of score writes gave " + std::to_string(rows.size()) +
                                 " answers for " + std::to_string(which.size()) + " writes");
        }
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const std::size_t i = which[row];
            if (rows[row].at(1).value_or("f") != "t") {
                outcomes[i] = {200, "OK kept the better score"};
                continue;
            }
            outcomes[i] = {200, "OK"};
            const ScoreWrite& score = *scores[i];
            counts[{score.gameID, score.level, score.score}] += 1;
            if (const std::optional<std::string>& old = rows[row].at(2)) {
                counts[{score.gameID, score.level, std::stoll(*old)}] -= 1;
            } else {
                levels[{score.gameID, score.level}] += 1;
            }
        }
    }

    // What the work of a batch leaves for its last round trip: each write's outcome, and the
    // statements sent with COMMIT.
    struct Finish {
        std::vector<Outcome> outcomes;
        std::vector<Step> last;
    };

    // Runs `writes` (which begins the transaction and answers one outcome a write) as one
    // transaction on a connection of the pool; its last statements go with COMMIT in one round
    // trip.
    BatchOutcome runBatch(const std::function<Finish(PostgresConnection&)>& writes) {
        BatchOutcome batch;
        std::unique_ptr<PostgresConnection> connection;
        try {
            connection = acquire();
        } catch (const Fault& fault) {
            batch.kind = BatchOutcome::Kind::failed;
            batch.fault = {fault.status, fault.what()};
            return batch;
        }
        connection->clearFlags();
        bool committing = false;
        std::size_t commitStep = 0;
        try {
            Finish finish = writes(*connection);
            finish.last.push_back({&kCommit, {}});
            commitStep = finish.last.size() - 1;
            committing = true;
            connection->pipeline(finish.last);
            batch.outcomes = std::move(finish.outcomes);
        } catch (const std::exception& fault) {
            // Before the commit nothing is kept, and the writes may run again one by one (a
            // conflict between batches is tried again there). A statement sent with the commit
            // that failed while the database answered left nothing committed either; a commit
            // that failed, or whose connection was lost, is every write's answer.
            const bool unknown =
                committing && (connection->lost() || connection->failedStep() >= commitStep);
            connection->rollback();
            batch.kind = unknown ? BatchOutcome::Kind::failed : BatchOutcome::Kind::workFailed;
            const auto* known = dynamic_cast<const Fault*>(&fault);
            batch.fault = {known != nullptr ? known->status : 500, fault.what()};
            batch.outcomes.clear();
        }
        release(std::move(connection));
        return batch;
    }

    std::unique_ptr<PostgresConnection> acquire() {
        std::unique_lock<std::mutex> guard(lock_);
        if (!freed_.wait_for(guard, kPoolWait,
                             [this] { return !idle_.empty() || open_ < poolSize_; })) {
            throw Fault(503, "every database connection is busy");
        }
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return connection;
        }
        if (Clock::now() < pausedUntil_) {
            throw Fault(503, pauseReason_);
        }
        ++open_;
        guard.unlock();
        std::string why;
        auto connection = connect(why);
        if (!connection) {
            guard.lock();
            --open_;
            pausedUntil_ = Clock::now() + kRetryPause;
            pauseReason_ = why;
            freed_.notify_one();
            throw Fault(503, why);
        }
        return connection;
    }

    // Takes a connection back; one that is lost or broken is closed, and so is every idle one,
    // which a restarted database has dropped as well.
    void release(std::unique_ptr<PostgresConnection> connection) {
        std::vector<std::unique_ptr<PostgresConnection>> closing;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (connection->reusable() && !connection->lost()) {
                idle_.push_back(std::move(connection));
            } else {
                closing.push_back(std::move(connection));
                if (closing.back()->lost()) {
                    for (auto& idle : idle_) {
                        closing.push_back(std::move(idle));
                    }
                    idle_.clear();
                }
                open_ -= static_cast<int>(closing.size());
            }
        }
        freed_.notify_all();
    }

    std::unique_ptr<PostgresConnection> connect(std::string& why) {
        const std::string timeout = std::to_string(settings_.connectTimeoutSeconds);
        // The URI comes last: a setting it names itself overrides the defaults before it.
        const char* keywords[] = {"connect_timeout",
                                  "keepalives_idle",
                                  "keepalives_interval",
                                  "keepalives_count",
                                  "tcp_user_timeout",
                                  "application_name",
                                  "dbname",
                                  nullptr};
        const char* values[] = {timeout.c_str(),          "5",          "2",    "2", "10000",
                                "strokewise-leaderboard", uri_.c_str(), nullptr};
        PGconn* raw = PQconnectdbParams(keywords, values, 1);
        if (raw == nullptr) {
            why = "cannot connect to the " + description_ + ": no memory";
            return nullptr;
        }
        if (PQstatus(raw) != CONNECTION_OK) {
            why = "cannot connect to the " + description_ + ": " + trimmed(PQerrorMessage(raw));
            PQfinish(raw);
            return nullptr;
        }
        // The server's notices ("already exists, skipping") are not for the service's log.
        PQsetNoticeProcessor(
            raw, [](void*, const char*) {}, nullptr);
        auto connection = std::make_unique<PostgresConnection>(raw);
        try {
            connection->script("SET statement_timeout = " +
                               std::to_string(settings_.statementTimeoutMilliseconds));
        } catch (const Fault& fault) {
            why = fault.what();
            return nullptr;
        }
        return connection;
    }

    std::string uri_;
    std::string description_;
    StoreSettings settings_;
    const int poolSize_;  // the reads' connections and one for each committer
    std::mutex lock_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<PostgresConnection>> idle_;
    int open_ = 0;  // connections made and not closed, idle or in use
    Clock::time_point pausedUntil_;
    std::string pauseReason_;
};

}  // namespace

std::unique_ptr<Store> openPostgres(const std::string& uri, std::string& error,
                                    const StoreSettings& settings) {
    auto store = std::make_unique<PostgresStore>(uri, settings);
    const Outcome migrated = store->transaction(Access::write, [](Connection& connection) {
        migrate(connection);
        return Outcome{};
    });
    if (migrated.status != 200) {
        error = "cannot open the " + store->describe() + ": " + migrated.body;
        return nullptr;
    }
    return store;
}

}  // namespace leaderboard::sql
