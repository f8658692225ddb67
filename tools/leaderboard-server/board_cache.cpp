/*
 * Keeps board replies in one list ordered by use, with a map from level and limit to list
 * positions, all under one mutex. A reader calls find and, on a miss, takes a ticket, reads the
 * database and calls put; the ticket must come after find, which may itself move the epoch. The
 * writer brackets its transaction with writeBegins and writeEnded. Commit counts decide whether
 * stored replies still hold, while the epoch turns away replies read across a change.
 */
#include "board_cache.h"

namespace leaderboard::sql {

namespace {

// What an entry costs beside its reply: its level, the list node and the maps' nodes.
constexpr std::size_t kEntryOverhead = 160;

// put adds this sum and both removal paths subtract it, recomputed from the entry, so bytes_ stays
// exact.
std::size_t costOf(const std::string& gameID, const std::string& body) {
    return gameID.size() + body.size() + kEntryOverhead;
}

}  // namespace

BoardCache::BoardCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}

std::optional<std::string> BoardCache::find(const std::string& gameID, long long level,
                                            long long limit, std::uint32_t commitsNow) {
    std::lock_guard<std::mutex> guard(lock_);
    // Until a first count is heard the optional is empty and differs from any number, so the first
    // find is a miss.
    if (commitsKnown_ != commitsNow) {
        // Another writer committed (or this store's writer has, and is about to say which
        // levels): nothing read before can be trusted, and what is read from now on can.
        clearLocked();
        commitsKnown_ = commitsNow;
        return std::nullopt;
    }
    const auto boards = byLevel_.find(Level{gameID, level});
    if (boards == byLevel_.end()) {
        return std::nullopt;
    }
    const auto found = boards->second.find(limit);
    if (found == boards->second.end()) {
        return std::nullopt;
    }
    // splice relinks the node without copying it, so the iterator held in byLevel_ stays valid.
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->body;
}

BoardCache::Ticket BoardCache::ticket() {
    std::lock_guard<std::mutex> guard(lock_);
    return {epoch_};
}

void BoardCache::put(const Ticket& ticket, const std::string& gameID, long long level,
                     long long limit, const std::string& body) {
    const std::size_t cost = costOf(gameID, body);
    // The overhead counts too: with maxBytes_ 8000, a cost of 1001 is refused. The limit also
    // ensures that the eviction loop can make room.
    if (cost > maxBytes_ / 8) {
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (ticket.epoch != epoch_ || !commitsKnown_) {
        return;
    }
    Level key{gameID, level};
    if (const auto boards = byLevel_.find(key);
        boards != byLevel_.end() && boards->second.count(limit) != 0) {
        return;  // read twice at once: the two replies are the same
    }
    while (!recent_.empty() && bytes_ + cost > maxBytes_) {
        erase(std::prev(recent_.end()));
    }
    recent_.push_front(Entry{std::move(key), limit, body});
    // key has been moved from by now, so the level is read back from the stored entry.
    byLevel_[recent_.front().level][limit] = recent_.begin();
    bytes_ += cost;
    ++entries_;
}

void BoardCache::writeBegins(std::uint32_t commitsNow) {
    std::lock_guard<std::mutex> guard(lock_);
    if (commitsKnown_ != commitsNow) {
        clearLocked();
        commitsKnown_ = commitsNow;
    }
}

void BoardCache::writeEnded(std::uint32_t before, std::uint32_t after, bool wrote,
                            const std::set<Level>& levels) {
    std::lock_guard<std::mutex> guard(lock_);
    ++epoch_;
    // From 7, a committed change must give 8 and a rollback 7; unsigned arithmetic lets the count
    // wrap from its maximum to 0.
    if (after != before + (wrote ? 1 : 0)) {
        clearLocked();
    } else if (wrote) {
        for (const Level& level : levels) {
            const auto boards = byLevel_.find(level);
            if (boards == byLevel_.end()) {
                continue;
            }
            std::map<long long, Place> places = std::move(boards->second);
            byLevel_.erase(boards);
            for (const auto& [limit, place] : places) {
                bytes_ -= costOf(place->level.first, place->body);
                --entries_;
                recent_.erase(place);
            }
        }
    }
    commitsKnown_ = after;
}

void BoardCache::clear() {
    std::lock_guard<std::mutex> guard(lock_);
    clearLocked();
}

std::size_t BoardCache::bytes() {
    std::lock_guard<std::mutex> guard(lock_);
    return bytes_;
}

std::size_t BoardCache::entries() {
    std::lock_guard<std::mutex> guard(lock_);
    return entries_;
}

void BoardCache::clearLocked() {
    ++epoch_;
    recent_.clear();
    byLevel_.clear();
    bytes_ = 0;
    entries_ = 0;
}

void BoardCache::erase(Place entry) {
    bytes_ -= costOf(entry->level.first, entry->body);
    --entries_;
    // The map entry goes first, because its keys are read from the list node that the last line
    // frees.
    const auto boards = byLevel_.find(entry->level);
    boards->second.erase(entry->limit);
    if (boards->second.empty()) {
        byLevel_.erase(boards);
    }
    recent_.erase(entry);
}

}  // namespace leaderboard::sql
