// The store's operations, written once over the common SQL; sqlite_store.cpp and
// postgres_store.cpp run them on their databases.
#include "store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string_view>

#include "player_token.h"
#include "store_sql.h"

namespace leaderboard {

// The scheme prefix alone picks the database, and it is matched case-sensitively; any other
// location is taken as the path of a SQLite file.
std::unique_ptr<Store> Store::open(const std::string& location, std::string& error,
                                   const StoreSettings& settings) {
    if (location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0) {
        return sql::openPostgres(location, error, settings);
    }
    return sql::openSqlite(location, error, settings);
}

void Store::addCheckedScoreLater(int playerID, const std::string& gameID, int level, int score,
                                 int stars, bool force, ScoreProof proof,
                                 std::function<void(Outcome)> done) {
    const PlayerOutcome player = playerByID(playerID);
    if (player.status == 404) {
        done(Outcome{401, "no such player"});
    } else if (player.status != 200) {
        done(Outcome{player.status, player.body});
    } else if (!sameHash(player.tokenHash, proof.tokenHash)) {
        done(Outcome{401, "the secret is not this player's"});
    } else if (const int wait = proof.admit ? proof.admit() : 0; wait > 0) {
        done(Outcome{429, "too many writes from this player", wait});
    } else {
        addScoreLater(playerID, gameID, level, score, stars, force, std::move(done));
    }
}

namespace sql {

namespace {

// The statements of the operations. Ranks read the per-score player counts, at most one row per
// possible score of a level, and the number of players of the level from a row of its own, so
// their cost does not grow with the number of players.
const Statement kPing{"SELECT 1"};
// The health check's write: one row that exists for it.
const Statement kProbe{"UPDATE store_health SET probed = $1 WHERE id = 1"};
const Statement kCreatePlayer{
    "INSERT INTO players (facebook_id, name, created, token_hash) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (facebook_id) DO NOTHING RETURNING id"};
const Statement kPlayerBySocialId{"SELECT id, token_hash FROM players WHERE facebook_id = $1"};
const Statement kPlayerByID{"SELECT id, token_hash FROM players WHERE id = $1"};
const Statement kRename{"UPDATE players SET name = $2 WHERE id = $1 RETURNING id"};
const Statement kRenameWithToken{
    "UPDATE players SET name = $2, token_hash = $3 WHERE id = $1 RETURNING id"};
// A score write reads its player and the player's best of the level in one statement. On
// PostgreSQL it first locks the player's row in a statement of its own: the read after it has a
// snapshot of its own, taken once the lock is held, so it sees the best that another
// transaction writing for the same player has just committed.
const Statement kLockPlayer{"SELECT id FROM players WHERE id = $1 FOR UPDATE"};
const Statement kPlayerAndBest{
    "SELECT p.id, s.score, p.token_hash FROM players p LEFT JOIN scores s ON s.player_id = p.id "
    "AND s.game_id = $2 AND s.level = $3 WHERE p.id = $1"};
const Statement kWriteBest{
    "INSERT INTO scores (player_id, game_id, level, score, stars, date) "
    "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (player_id, game_id, level) DO UPDATE SET "
    "score = excluded.score, stars = excluded.stars, date = excluded.date"};
const Statement kChangeCount{
    "INSERT INTO score_counts (game_id, level, score, players) VALUES ($1, $2, $3, $4) "
    "ON CONFLICT (game_id, level, score) DO UPDATE SET "
    "players = score_counts.players + excluded.players"};
const Statement kChangeLevelCount{
    "INSERT INTO level_counts (game_id, level, players) VALUES ($1, $2, $3) "
    "ON CONFLICT (game_id, level) DO UPDATE SET players = level_counts.players + excluded.players"};
const Statement kScores{
    "SELECT level, score, stars, date FROM scores "
    "WHERE player_id = $1 AND game_id = $2 ORDER BY level"};
// The players with a better score are summed from the counts above the score, or, for a score
// in the lower half of the game's 0-120, are the level's players less the counts up to the
// score: either way at most about half of a level's counts are read.
const Statement kScoresWithRanking{
    "SELECT s.player_id, s.game_id, s.level, s.score, s.stars, s.date, "
    "1 + CASE WHEN s.score >= 60 THEN "
    "COALESCE((SELECT SUM(c.players) FROM score_counts c WHERE c.game_id = s.game_id "
    "AND c.level = s.level AND c.score > s.score), 0) "
    "ELSE COALESCE((SELECT t.players FROM level_counts t WHERE t.game_id = s.game_id "
    "AND t.level = s.level), 0) - "
    "COALESCE((SELECT SUM(c.players) FROM score_counts c WHERE c.game_id = s.game_id "
    "AND c.level = s.level AND c.score <= s.score), 0) END, "
    "COALESCE((SELECT t.players FROM level_counts t WHERE t.game_id = s.game_id "
    "AND t.level = s.level), 0) "
    "FROM scores s WHERE s.player_id = $1 AND s.game_id = $2 ORDER BY s.level",
    // PostgreSQL keeps each level's ranks in one row; a score without a slot there is ranked
    // from the counts.
    "SELECT s.player_id, s.game_id, s.level, s.score, s.stars, s.date, "
    "1 + COALESCE(r.better[s.score + 1], (SELECT SUM(c.players) FROM score_counts c "
    "WHERE c.game_id = s.game_id AND c.level = s.level AND c.score > s.score), 0), "
    "COALESCE(r.players, 0) "
    "FROM scores s LEFT JOIN level_ranks r ON r.game_id = s.game_id AND r.level = s.level "
    "WHERE s.player_id = $1 AND s.game_id = $2 ORDER BY s.level"};
// The player id breaks ties, so equal scores come in the same order on every call and LIMIT cuts
// at a definite place.
const Statement kLeaderboard{
    "SELECT p.id, p.facebook_id, p.name, s.score FROM scores s "
    "JOIN players p ON p.id = s.player_id WHERE s.game_id = $1 AND s.level = $2 "
    "ORDER BY s.score DESC, s.player_id LIMIT $3"};
// MAX without GROUP BY returns one row even when nothing matches, with NULL in it, so the caller
// has to test the value and not just the row count.
const Statement kMaxLevel{
    "SELECT MAX(s.level) FROM scores s JOIN players p ON p.id = s.player_id "
    "WHERE s.game_id = $1 AND p.facebook_id = $2"};

// NULL reads as an empty string; a column the row does not have throws.
std::string text(const Row& row, std::size_t column) {
    return row.at(column).value_or("");
}

}  // namespace

std::optional<Outcome> SecretCheck::refusal(const std::optional<std::string>& stored) {
    if (!stored) {
        return Outcome{401, "no such player"};
    }
    if (!sameHash(*stored, proof.tokenHash)) {
        return Outcome{401, "the secret is not this player's"};
    }
    if (!wait) {
        wait = proof.admit ? proof.admit() : 0;
    }
    if (*wait > 0) {
        return Outcome{429, "too many writes from this player", *wait};
    }
    return std::nullopt;
}

namespace {

// Whether `text` is valid UTF-8 (no overlong form, surrogate or code point past U+10FFFF).
bool validUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        unsigned lowest = 0;
        unsigned point = c;
        if (c >= 0x80) {
            if (c >= 0xC2 && c <= 0xDF) {
                length = 2, lowest = 0x80, point = c & 0x1F;
            } else if (c >= 0xE0 && c <= 0xEF) {
                length = 3, lowest = 0x800, point = c & 0x0F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                length = 4, lowest = 0x10000, point = c & 0x07;
            } else {
                return false;
            }
            if (i + length > text.size()) {
                return false;
            }
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) {
                    return false;
                }
                point = (point << 6) | (next & 0x3F);
            }
            if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Appends `text` as a JSON string, written as the JSON library writes it.
void appendJsonString(std::string& out, std::string_view text) {
    if (!validUtf8(text)) {
        // Bytes that are not UTF-8 are replaced as the library does it.
        out += nlohmann::json(std::string(text))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0x0F];
                    out += kHex[c & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// Rows as the service's JSON reply: one object a row, member `names[i]` the text of column i,
// the members in the order of their names.
std::string reply(const std::vector<Row>& rows, const std::vector<const char*>& names) {
    std::vector<std::size_t> order(names.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&names](std::size_t a, std::size_t b) {
        return std::strcmp(names[a], names[b]) < 0;
    });
    std::string out = "[";
    for (const Row& row : rows) {
        out += out.size() == 1 ? "{" : ",{";
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (k != 0) {
                out += ',';
            }
            appendJsonString(out, names[order[k]]);
            out += ':';
            const std::size_t column = order[k];
            appendJsonString(out, column < row.size() && row[column] ? *row[column] : "");
        }
        out += '}';
    }
    out += ']';
    return out;
}

// The caller chooses the status of a found row because the same row is a success for a lookup
// (200) and a clash for a registration (409).
PlayerOutcome playerFrom(const std::vector<Row>& rows, int foundStatus) {
    PlayerOutcome player;
    if (rows.empty()) {
        player.status = 404;
        player.body = "no such player";
        return player;
    }
    player.status = foundStatus;
    player.id = std::stoi(text(rows[0], 0));
    player.tokenHash = text(rows[0], 1);
    player.body = std::to_string(player.id);
    return player;
}

PlayerOutcome failed(const Outcome& outcome) {
    PlayerOutcome player;
    player.status = outcome.status;
    player.body = outcome.body;
    return player;
}

}  // namespace

void Connection::writeCountChanges() {
    for (const auto& [key, by] : countChanges_) {
        if (by != 0) {
            const auto& [gameID, level, score] = key;
            query(kChangeCount, {gameID, level, score, by});
        }
    }
    for (const auto& [key, by] : levelChanges_) {
        if (by != 0) {
            const auto& [gameID, level] = key;
            query(kChangeLevelCount, {gameID, level, by});
        }
    }
    dropCountChanges();
}

// Fixed-width fields from year to second make these texts sort in time order. gmtime_r fills a
// local buffer, so threads calling at once do not share one.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// A write that has not gone through for this long is tried by the health check itself.
constexpr auto kWriteProbeAge = std::chrono::seconds(5);

GroupCommit::GroupCommit(int committers, int maxBatch, std::size_t maxQueued, Commit commit)
    : committers_(std::max(1, committers)),
      maxBatch_(static_cast<std::size_t>(std::max(1, maxBatch))),
      maxQueued_(std::max<std::size_t>(1, maxQueued)),
      commit_(std::move(commit)) {}

GroupCommit::~GroupCommit() {
    stop();
}

namespace {

Outcome stoppingOutcome() {
    return {503, "the service is stopping; try again shortly", 1};
}

}  // namespace

Outcome GroupCommit::run(Write write) {
    // The caller's thread waits here instead of a callback: a write of its own is never
    // refused for a full queue (at most one per calling thread waits this way).
    struct Answer {
        std::mutex lock;
        std::condition_variable ready;
        std::optional<Outcome> outcome;
    };
    auto answer = std::make_shared<Answer>();
    Done done = [answer](Outcome outcome) {
        std::lock_guard<std::mutex> guard(answer->lock);
        answer->outcome = std::move(outcome);
        answer->ready.notify_one();
    };
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) {
            return stoppingOutcome();
        }
        queue_.push_back({std::move(write), std::move(done)});
        startCommitters();
    }
    ready_.notify_one();
    std::unique_lock<std::mutex> guard(answer->lock);
    answer->ready.wait(guard, [&] { return answer->outcome.has_value(); });
    return std::move(*answer->outcome);
}

void GroupCommit::submit(Write write, Done done) {
    Outcome refusal{503, "too many writes are waiting; try again shortly", 1};
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (stopping_) {
            refusal = stoppingOutcome();
        } else if (queue_.size() < maxQueued_) {
            queue_.push_back({std::move(write), std::move(done)});
            startCommitters();
            ready_.notify_one();
            return;
        }
    }
    done(std::move(refusal));
}

void GroupCommit::stop() {
    std::deque<Pending> refused;
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
        refused.swap(queue_);
        threads.swap(threads_);
    }
    ready_.notify_all();
    for (Pending& pending : refused) {
        pending.done(stoppingOutcome());
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

std::size_t GroupCommit::queued() {
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.size();
}

void GroupCommit::startCommitters() {
    if (threads_.empty()) {
        for (int i = 0; i < committers_; ++i) {
            threads_.emplace_back([this] { commitLoop(); });
        }
    }
}

void GroupCommit::commitLoop() {
    std::vector<Pending> batch;
    std::vector<const Write*> writes;
    while (true) {
        {
            std::unique_lock<std::mutex> guard(lock_);
            ready_.wait(guard, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) {
                return;  // stopping, and stop() answers what was queued
            }
            while (!queue_.empty() && batch.size() < maxBatch_) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            if (!queue_.empty()) {
                ready_.notify_one();  // another committer may take the rest now
            }
        }
        writes.clear();
        for (const Pending& pending : batch) {
            writes.push_back(&pending.write);
        }
        std::vector<Outcome> outcomes;
        try {
            outcomes = commit_(writes);
        } catch (const std::exception& fault) {
            outcomes.assign(batch.size(),
                            Outcome{500, std::string("store fault: ") + fault.what()});
        }
        outcomes.resize(batch.size(), Outcome{500, "store fault: a write had no answer"});
        for (std::size_t i = 0; i < batch.size(); ++i) {
            try {
                batch[i].done(std::move(outcomes[i]));
            } catch (const std::exception&) {
                // A caller's answer that fails is its own; the next writes are still answered.
            }
        }
        batch.clear();
    }
}

SqlStore::SqlStore(const StoreSettings& settings, int committers)
    : settings_(settings),
      group_(settings.committers > 0 ? settings.committers : committers, settings.maxBatch,
             static_cast<std::size_t>(std::max(1, settings.maxQueuedWrites)),
             [this](const std::vector<const Write*>& writes) { return commitBatch(writes); }) {}

void SqlStore::log(const std::string& line) const {
    if (settings_.log) {
        settings_.log(line);
    } else {
        std::fprintf(stderr, "strokewise-leaderboard: %s\n", line.c_str());
    }
}

Outcome SqlStore::perform(Access access, const Work& work) {
    if (access != Access::write) {
        return transaction(access, work);
    }
    if (std::optional<Outcome> refused = refusedAtOnce()) {
        return *refused;
    }
    Outcome outcome = group_.run(Write{work, std::nullopt});
    if (outcome.retryAfterSeconds == 0) {
        noteWrite(outcome);
    }
    return outcome;
}

// A write waits for its batch's commit, so one asked for where nothing may wait gives up.
std::optional<Outcome> SqlStore::refusedAtOnce() {
    if (ReadsAtOnce* atOnce = ReadsAtOnce::current()) {
        atOnce->giveUp();
        return Outcome{kNotAtOnce, "a write waits for its commit"};
    }
    return std::nullopt;
}

void SqlStore::drainWrites() {
    group_.stop();
}

std::vector<Outcome> SqlStore::commitBatch(const std::vector<const Write*>& writes) {
    // A database that is gone takes no write; one found gone after the commit has the batch in a
    // file no one will open again, so none of it is acknowledged.
    auto lost = [this, &writes]() -> std::optional<std::vector<Outcome>> {
        const std::string why = lostDatabase();
        if (why.empty()) {
            return std::nullopt;
        }
        {
            std::lock_guard<std::mutex> guard(healthLock_);
            if (loggedLoss_ != why) {
                loggedLoss_ = why;
                log(why);
            }
        }
        return std::vector<Outcome>(writes.size(), Outcome{503, why});
    };
    if (auto refused = lost()) {
        return *refused;
    }
    std::vector<const Work*> works;
    std::vector<const ScoreWrite*> scores;
    for (const Write* write : writes) {
        works.push_back(&write->work);
        if (write->score) {
            scores.push_back(&*write->score);
        }
    }
    std::optional<BatchOutcome> together;
    if (scores.size() == writes.size()) {
        together = transactionOfScores(scores);
    }
    std::vector<Outcome> outcomes;
    if (!together && works.size() == 1) {
        outcomes.push_back(transaction(Access::write, *works[0]));
    } else {
        BatchOutcome batch = together ? std::move(*together) : transactionOfMany(works);
        switch (batch.kind) {
            case BatchOutcome::Kind::committed:
                outcomes = std::move(batch.outcomes);
                break;
            case BatchOutcome::Kind::failed:
                outcomes.assign(works.size(), batch.fault);
                break;
            case BatchOutcome::Kind::workFailed:
                // Nothing was committed: each write again on its own, so that one write's fault
                // is its own answer and not its neighbours'. A fault of the data or the SQL
                // (not a conflict between batches) is worth the operator's eye.
                if (batch.fault.status == 500) {
                    log("a batch of " + std::to_string(works.size()) +
                        " writes failed and each is tried on its own: " + batch.fault.body);
                }
                for (const Work* work : works) {
                    outcomes.push_back(transaction(Access::write, *work));
                }
                break;
        }
    }
    if (auto refused = lost()) {
        return *refused;
    }
    return outcomes;
}

void SqlStore::noteWrite(const Outcome& outcome) {
    std::lock_guard<std::mutex> guard(healthLock_);
    if (outcome.status == 500 || outcome.status == 503) {
        if (!writeFault_) {
            log("writes fail: " + outcome.body);
        }
        writeFault_ = outcome;
        return;
    }
    if (writeFault_) {
        log("writes go through again");
        writeFault_.reset();
    }
    lastGoodWrite_ = std::chrono::steady_clock::now();
}

Outcome SqlStore::health() {
    const std::string why = lostDatabase();
    if (!why.empty()) {
        return {503, why};
    }
    const Outcome read = transaction(Access::oneRead, [](Connection& connection) {
        connection.query(kPing, {});
        return Outcome{};
    });
    if (read.status == kNotAtOnce) {
        return read;  // asked again where the check may wait
    }
    if (read.status != 200) {
        return {503, "the database does not answer: " + read.body};
    }
    {
        std::lock_guard<std::mutex> guard(healthLock_);
        if (!writeFault_ && std::chrono::steady_clock::now() - lastGoodWrite_ < kWriteProbeAge) {
            return {};
        }
    }
    // No recent write to go by, or the last one failed: try one now.
    const Outcome probe = perform(Access::write, [](Connection& connection) {
        connection.query(kProbe, {utcNow()});
        return Outcome{};
    });
    if (probe.status == kNotAtOnce) {
        return probe;
    }
    if (probe.status != 200) {
        return {503, "the database takes no writes: " + probe.body};
    }
    return {};
}

bool SqlStore::ping() {
    return health().status == 200;
}

PlayerOutcome SqlStore::createPlayer(const std::string& socialId, const std::string& name,
                                     const std::string& tokenHash) {
    PlayerOutcome player;
    const Outcome outcome = perform(Access::write, [&](Connection& connection) {
        // A known id is answered from its row; only a new one tries the insert (PostgreSQL
        // spends an id on every insert that conflicts).
        std::vector<Row> made;
        if (connection.query(kPlayerBySocialId, {socialId}).empty()) {
            made = connection.query(kCreatePlayer, {socialId, name, utcNow(), tokenHash});
        }
        if (!made.empty()) {
            player = PlayerOutcome{200, text(made[0], 0), std::stoi(text(made[0], 0)), tokenHash};
        } else {
            // Taken, maybe a moment ago by another process: the row is committed and visible.
            player = playerFrom(connection.query(kPlayerBySocialId, {socialId}), 409);
            if (player.status == 404) {
                throw Fault(500, "the social id is taken but its player cannot be read");
            }
        }
        return Outcome{player.status, player.body};
    });
    return outcome.status == player.status ? player : failed(outcome);
}

PlayerOutcome SqlStore::findPlayer(const std::string& socialId) {
    PlayerOutcome player;
    const Outcome outcome = perform(Access::oneRead, [&](Connection& connection) {
        player = playerFrom(connection.query(kPlayerBySocialId, {socialId}), 200);
        return Outcome{player.status, player.body};
    });
    return outcome.status == player.status ? player : failed(outcome);
}

PlayerOutcome SqlStore::playerByID(int playerID) {
    PlayerOutcome player;
    const Outcome outcome = perform(Access::oneRead, [&](Connection& connection) {
        player = playerFrom(connection.query(kPlayerByID, {static_cast<long long>(playerID)}), 200);
        return Outcome{player.status, player.body};
    });
    return outcome.status == player.status ? player : failed(outcome);
}

Outcome SqlStore::updatePlayer(int playerID, const std::string& name,
                               const std::string& tokenHash) {
    return perform(Access::write, [&](Connection& connection) {
        const long long id = playerID;
        const std::vector<Row> rows =
            tokenHash.empty() ? connection.query(kRename, {id, name})
                              : connection.query(kRenameWithToken, {id, name, tokenHash});
        if (rows.empty()) {
            return Outcome{404, "no such player: " + std::to_string(playerID)};
        }
        return Outcome{200, std::to_string(playerID)};
    });
}

namespace {

// A score write as a transaction's work: it owns its values, so it may run on another thread
// after the caller has gone on.
Work scoreWork(ScoreWrite write) {
    return [write = std::move(write)](Connection& connection) {
        if (connection.postgres()) {
            connection.query(kLockPlayer, {write.playerID});
        }
        const std::vector<Row> found =
            connection.query(kPlayerAndBest, {write.playerID, write.gameID, write.level});
        if (write.secret) {
            // Read in this transaction, after the player's row was locked on PostgreSQL.
            std::optional<std::string> stored;
            if (!found.empty()) {
                stored = text(found[0], 2);
            }
            if (std::optional<Outcome> refused = write.secret->refusal(stored)) {
                return *refused;
            }
        }
        if (found.empty()) {
            return Outcome{400, "no such player: " + std::to_string(write.playerID)};
        }
        std::optional<long long> old;
        if (found[0].at(1)) {
            old = std::stoll(*found[0][1]);
        }
        if (old && !write.force && write.score <= *old) {
            return Outcome{200, "OK kept the better score"};
        }
        connection.query(kWriteBest, {write.playerID, write.gameID, write.level, write.score,
                                      write.stars, utcNow()});
        if (old) {
            connection.changeCount(write.gameID, write.level, *old, -1);
        } else {
            connection.changeLevelCount(write.gameID, write.level, +1);
        }
        connection.changeCount(write.gameID, write.level, write.score, +1);
        return Outcome{200, "OK"};
    };
}

}  // namespace

Outcome SqlStore::addScore(int playerID, const std::string& gameID, int level, int score, int stars,
                           bool force) {
    if (std::optional<Outcome> refused = refusedAtOnce()) {
        return *refused;
    }
    ScoreWrite write{playerID, gameID, level, score, stars, force};
    Work work = scoreWork(write);
    Outcome outcome = group_.run(Write{std::move(work), std::move(write)});
    if (outcome.retryAfterSeconds == 0) {
        noteWrite(outcome);
    }
    return outcome;
}

void SqlStore::addScoreLater(int playerID, const std::string& gameID, int level, int score,
                             int stars, bool force, std::function<void(Outcome)> done) {
    submitScore(ScoreWrite{playerID, gameID, level, score, stars, force}, std::move(done));
}

void SqlStore::addCheckedScoreLater(int playerID, const std::string& gameID, int level, int score,
                                    int stars, bool force, ScoreProof proof,
                                    std::function<void(Outcome)> done) {
    ScoreWrite write{playerID, gameID, level, score, stars, force};
    write.secret = std::make_shared<SecretCheck>(SecretCheck{std::move(proof), std::nullopt});
    submitScore(std::move(write), std::move(done));
}

void SqlStore::submitScore(ScoreWrite write, std::function<void(Outcome)> done) {
    if (std::optional<Outcome> refused = refusedAtOnce()) {
        done(std::move(*refused));
        return;
    }
    Work work = scoreWork(write);
    group_.submit(Write{std::move(work), std::move(write)},
                  [this, done = std::move(done)](Outcome outcome) {
                      if (outcome.retryAfterSeconds == 0) {
                          noteWrite(outcome);
                      }
                      done(std::move(outcome));
                  });
}

Outcome SqlStore::getScores(int playerID, const std::string& gameID) {
    return perform(Access::oneRead, [&](Connection& connection) {
        return Outcome{200,
                       reply(connection.query(kScores, {static_cast<long long>(playerID), gameID}),
                             {"l", "s", "x", "d"})};
    });
}

Outcome SqlStore::getScoresWithRanking(int playerID, const std::string& gameID) {
    return perform(Access::oneRead, [&](Connection& connection) {
        return Outcome{200, reply(connection.query(kScoresWithRanking,
                                                   {static_cast<long long>(playerID), gameID}),
                                  {"p", "g", "l", "s", "x", "d", "r", "c"})};
    });
}

Outcome SqlStore::getLeaderboard(const std::string& gameID, int level, int limit) {
    if (limit < 0) {
        return {400, "the limit is negative"};
    }
    return perform(Access::oneRead, [&](Connection& connection) {
        return Outcome{200, reply(connection.query(kLeaderboard, {gameID, level, limit}),
                                  {"p", "f", "n", "s"})};
    });
}

Outcome SqlStore::getMaxLevels(const std::string& gameID,
                               const std::vector<std::string>& socialIDs) {
    return perform(Access::read, [&](Connection& connection) {
        std::vector<Row> rows;
        for (const std::string& socialId : socialIDs) {
            const std::vector<Row> found = connection.query(kMaxLevel, {gameID, socialId});
            if (!found.empty() && found[0].at(0)) {
                rows.push_back({socialId, found[0][0]});
            }
        }
        return Outcome{200, reply(rows, {"f", "l"})};
    });
}

}  // namespace sql

}  // namespace leaderboard
