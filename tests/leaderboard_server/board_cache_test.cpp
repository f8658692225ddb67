// The cache of level boards on its own: which replies a write's end leaves, that a read across
// a commit is not kept, and that its memory stays within its bound.
#include "board_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using leaderboard::sql::BoardCache;

// A cache whose writer last left the commit count at 10, holding boards of levels 1 and 2.
struct Filled {
    // The bound of 1,048,576 bytes is far above these short replies, so a board missing in a test
    // was dropped by a commit count or a write's end, not for want of room.
    BoardCache cache{1 << 20};
    Filled() {
        // A begin and an end at the same count with nothing written only tell the cache that the
        // count is 10. This has to come before the puts, since a cache that has heard no count
        // keeps nothing.
        cache.writeBegins(10);
        cache.writeEnded(10, 10, false, {});
        for (long long level : {1, 2}) {
            const BoardCache::Ticket ticket = cache.ticket();
            cache.put(ticket, "sw", level, 10, "[board " + std::to_string(level) + "]");
        }
    }
    // The lookup can change the cache: a commit count it has not heard of empties it. The order of
    // calls with different counts therefore matters.
    bool kept(long long level, std::uint32_t commits) {
        return cache.find("sw", level, 10, commits).has_value();
    }
};

TEST(BoardCache, AWriteThatEndsLeavesOnlyTheBoardsItCannotHaveChanged) {
    struct Case {
        const char* what;
        std::uint32_t after;
        bool wrote;
        bool level1Kept;
        bool level2Kept;
    };
    // The writer's own commit moves the count by exactly one. From 10 to 11 with a change written,
    // only the named level 1 goes; from 10 to 12, one step belongs to somebody else, whose levels
    // are unknown, so level 2 goes as well.
    const Case cases[] = {
        {"its own commit drops the boards of its level", 11, true, false, true},
        {"another writer committed as well: every board goes", 12, true, false, false},
        {"rolled back: every board stays", 10, false, true, true},
        {"rolled back while another writer committed: every board goes", 11, false, false, false},
        {"committed no change while another writer committed", 11, false, false, false},
        {"the count did not move for a commit that wrote: every board goes", 10, true, false,
         false},
    };
    for (const Case& c : cases) {
        Filled filled;
        filled.cache.writeBegins(10);
        filled.cache.writeEnded(10, c.after, c.wrote, {{"sw", 1}});
        // Looking up with the count the write ended at means the lookup itself drops nothing, so a
        // missing board was dropped by writeEnded.
        EXPECT_EQ(filled.kept(1, c.after), c.level1Kept) << c.what;
        EXPECT_EQ(filled.kept(2, c.after), c.level2Kept) << c.what;
    }
}

TEST(BoardCache, ACommitItHasNotHeardOfDropsEveryBoardReadBefore) {
    Filled filled;
    EXPECT_EQ(*filled.cache.find("sw", 1, 10, 10), "[board 1]");
    EXPECT_EQ(filled.cache.find("sw", 1, 11, 10), std::nullopt) << "another form of the board";
    EXPECT_EQ(filled.cache.find("other", 1, 10, 10), std::nullopt);
    EXPECT_FALSE(filled.kept(1, 11)) << "another writer committed since";
    EXPECT_FALSE(filled.kept(2, 11));
    EXPECT_EQ(filled.cache.entries(), 0u);
    // The lookups above told the cache of count 11, so a ticket taken now belongs to 11 and its
    // reply is found there.
    filled.cache.put(filled.cache.ticket(), "sw", 1, 10, "[read after]");
    EXPECT_EQ(*filled.cache.find("sw", 1, 10, 11), "[read after]");

    // The writer's transaction that begins after another writer's commit drops everything too.
    Filled other;
    // The cache stands at 10 when this write begins at 12. The write itself changes nothing, so
    // the drop comes from the count it began with.
    other.cache.writeBegins(12);
    other.cache.writeEnded(12, 12, false, {});
    EXPECT_FALSE(other.kept(1, 12));
    EXPECT_FALSE(other.kept(2, 12));
}

TEST(BoardCache, AReadAcrossAWriteOrAClearIsNotKept) {
    Filled filled;
    BoardCache::Ticket ticket = filled.cache.ticket();
    filled.cache.writeBegins(10);
    filled.cache.writeEnded(10, 11, true, {{"sw", 7}});
    // The write named level 7, yet the reply for level 3 is refused: a ticket from before a commit
    // is stale for each level, even one the write did not name.
    filled.cache.put(ticket, "sw", 3, 10, "[read before the commit]");
    EXPECT_FALSE(filled.cache.find("sw", 3, 10, 11).has_value());
    EXPECT_TRUE(filled.kept(1, 11)) << "a write to another level leaves level 1";

    ticket = filled.cache.ticket();
    filled.cache.clear();
    // The count is still 11 here, so only the clear can have made this ticket stale.
    filled.cache.put(ticket, "sw", 3, 10, "[read before the names changed]");
    EXPECT_FALSE(filled.cache.find("sw", 3, 10, 11).has_value());
    EXPECT_FALSE(filled.kept(1, 11));

    BoardCache fresh(1 << 20);
    fresh.put(fresh.ticket(), "sw", 1, 10, "[]");
    EXPECT_EQ(fresh.entries(), 0u) << "a cache that has not heard the commit count keeps nothing";
}

TEST(BoardCache, ItsRepliesStayWithinItsBytesKeepingTheMostRecentlyRead) {
    constexpr std::size_t kBound = 16 * 1024;
    BoardCache cache(kBound);
    cache.writeBegins(1);
    cache.writeEnded(1, 1, false, {});
    const std::string reply(300, 'x');
    cache.put(cache.ticket(), "sw", 0, 10, reply);
    // The loop offers 260 times 4, or 1040, replies of 300 characters, about 312,000 in all
    // against a bound of 16,384 bytes, so most of them must be pushed out.
    for (long long level = 0; level < 260; ++level) {
        for (long long limit : {1, 10, 100, 1000}) {
            cache.put(cache.ticket(), "sw", level, limit, reply);
            // Level 0's board of 10 is read again and again, so it stays.
            EXPECT_TRUE(cache.find("sw", 0, 10, 1).has_value()) << level << " " << limit;
            ASSERT_LE(cache.bytes(), kBound);
        }
    }
    EXPECT_TRUE(cache.find("sw", 259, 1000, 1).has_value()) << "the last one read";
    EXPECT_FALSE(cache.find("sw", 0, 1, 1).has_value()) << "the first one, long unread";
    // This rules out a cache that meets its bound by keeping next to nothing.
    EXPECT_GT(cache.entries(), 10u);
    // At 4096 bytes the reply would fit the whole bound, but a single reply that takes a quarter
    // of it is already refused.
    cache.put(cache.ticket(), "sw", 5, 5, std::string(kBound / 4, 'y'));
    EXPECT_FALSE(cache.find("sw", 5, 5, 1).has_value()) << "a reply too large for it";
}

}  // namespace
