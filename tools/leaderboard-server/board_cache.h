#pragma once

// Inside the store: the replies of level boards as they were last read, for a store that knows
// of every commit to its database. A board changes only when a write to its level commits, so
// the board of a busy level is read from the database once per change instead of once per
// request. Bounded by bytes; an entry is the exact reply the database read gave.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace leaderboard::sql {

class BoardCache {
  public:
    // A level of a game, as the writes touch it.
    using Level = std::pair<std::string, long long>;
    // Taken before a board is read from the database; a commit in between keeps its reply out.
    struct Ticket {
        std::uint64_t epoch = 0;
    };

    // `maxBytes`: the replies kept, at most (one reply larger than an eighth of it is not kept).
    explicit BoardCache(std::size_t maxBytes);
    BoardCache(const BoardCache&) = delete;
    BoardCache& operator=(const BoardCache&) = delete;

    // The reply kept for this board, when the database's commit count `commitsNow` is the one
    // the cache last heard: another count means a commit it has not heard of, and every reply
    // kept goes (boards read from then on are kept again).
    std::optional<std::string> find(const std::string& gameID, long long level, long long limit,
                                    std::uint32_t commitsNow);
    Ticket ticket();
    // Keeps a reply read after `ticket`, unless a write committed meanwhile.
    void put(const Ticket& ticket, const std::string& gameID, long long level, long long limit,
             const std::string& body);

    // The writer's side, around each of its transactions, holding the database's write lock:
    // `commitsNow` right after it began (a count other than the last one heard means another
    // writer committed: every reply goes)...
    void writeBegins(std::uint32_t commitsNow);
    // ...and once it has committed or rolled back, before any of its writes is answered, with
    // the count before and after, whether it committed a change (`wrote`) and the levels whose
    // scores it changed. When the count moved by exactly this transaction's own commit, the
    // boards of its levels go; any other step means another writer too, and every reply goes.
    void writeEnded(std::uint32_t before, std::uint32_t after, bool wrote,
                    const std::set<Level>& levels);
    // Drops every reply (the names on the boards changed).
    void clear();

    std::size_t bytes();
    std::size_t entries();

  private:
    struct Entry {
        Level level;
        long long limit = 0;
        std::string body;
    };
    using Place = std::list<Entry>::iterator;
    void clearLocked();
    void erase(Place entry);

    const std::size_t maxBytes_;
    std::mutex lock_;
    std::uint64_t epoch_ = 0;  // moved by every write that ends and every clear
    std::optional<std::uint32_t> commitsKnown_;
    std::list<Entry> recent_;                              // most recently used first
    std::map<Level, std::map<long long, Place>> byLevel_;  // by level, then limit
    std::size_t entries_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace leaderboard::sql
