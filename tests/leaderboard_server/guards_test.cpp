// The small pieces the handlers lean on: the players' secrets and their hashes, the bearer header,
// and the token buckets of the rate limits, on a clock the test moves.
#include <gtest/gtest.h>

#include <set>

#include "player_token.h"
#include "rate_limit.h"

namespace {

using namespace std::chrono_literals;

TEST(PlayerToken, SecretsAreLongRandomAndOnlyTheirHashIsCompared) {
    // A set drops duplicates, so a size of 100 at the end proves that no two of the 100 secrets
    // were equal.
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string token = leaderboard::newPlayerToken();
        ASSERT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 100u);
    // SHA-256 of the standard test messages.
    EXPECT_EQ(leaderboard::tokenHash("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(leaderboard::tokenHash(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    const std::string hash = leaderboard::tokenHash("secret");
    EXPECT_TRUE(leaderboard::sameHash(hash, leaderboard::tokenHash("secret")));
    EXPECT_FALSE(leaderboard::sameHash(hash, leaderboard::tokenHash("Secret")));
    // A prefix one character short must fail: the lengths have to match, not just the characters
    // both strings have.
    EXPECT_FALSE(leaderboard::sameHash(hash, hash.substr(0, 63)));
    EXPECT_FALSE(leaderboard::sameHash("", "")) << "a player without a secret matches nothing";
}

TEST(PlayerToken, OnlyABearerHeaderCarriesASecret) {
    // The scheme matches in either case but needs a space after it, trailing spaces are cut from
    // the secret, and an empty or 300-character secret is refused.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Bearer abc", "abc"},       {"bearer abc", "abc"},
        {"Bearer abc  ", "abc"},     {"Bearer ", std::nullopt},
        {"Bearer", std::nullopt},    {"Basic abc", std::nullopt},
        {"Bearerabc", std::nullopt}, {"Bearer " + std::string(300, 'a'), std::nullopt},
    };
    for (const auto& [header, token] : cases) {
        EXPECT_EQ(leaderboard::bearerToken(&header), token) << header;
    }
    EXPECT_EQ(leaderboard::bearerToken(nullptr), std::nullopt);
}

TEST(RateLimiter, ABurstThenOneTokenPerIntervalWithTheWaitToTheNext) {
    leaderboard::RateLimiter limiter({2, 3});  // two a second, three at once
    // Time is passed in to `take`, so the test moves the clock by adding to `start` and never
    // sleeps.
    const auto start = leaderboard::RateLimiter::Clock::time_point{} + 1000s;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.take("a", start), 0) << i;
    }
    // `take` returns 0 when a token was taken, otherwise the wait in whole seconds. At two tokens
    // a second the next one is 0.5 s away, which is reported as 1.
    EXPECT_EQ(limiter.take("a", start), 1) << "empty: half a second to the next, rounded up";
    EXPECT_EQ(limiter.take("b", start), 0) << "each key has its own bucket";
    // After 499 ms the bucket holds 0.998 of a token, still short of one. The refusal must cost
    // nothing, or the take one millisecond later would fail too.
    EXPECT_EQ(limiter.take("a", start + 499ms), 1);
    EXPECT_EQ(limiter.take("a", start + 500ms), 0) << "one token back after half a second";
    EXPECT_EQ(limiter.take("a", start + 500ms), 1);
    // The 59.5 s since the last token would earn 119 more, but the bucket holds at most 3, so the
    // fourth take is refused.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(limiter.take("a", start + 60s), 0) << "refilled to the burst, no more: " << i;
    }
    EXPECT_EQ(limiter.take("a", start + 60s), 1);

    // At 0.1 tokens a second a whole token takes 10 s. Five seconds later half of it is there, and
    // the wait drops to 5.
    leaderboard::RateLimiter slow({0.1, 1});
    EXPECT_EQ(slow.take("a", start), 0);
    EXPECT_EQ(slow.take("a", start), 10);
    EXPECT_EQ(slow.take("a", start + 5s), 5);

    // A rate of 0 turns the limit off; with a burst of 1 the second take would otherwise be
    // refused.
    leaderboard::RateLimiter off({0, 1});
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(off.take("a", start), 0);
    }
}

TEST(RateLimiter, ForgetsClientsWhoseBucketsHaveFilledAgain) {
    // Each client takes one of its two tokens and earns it back in one second. A full bucket is
    // the same as a new one, so forgetting it at `start + 1s` loses nothing. The 10 is no hard
    // cap, as 50 keys are held until the sweep.
    leaderboard::RateLimiter limiter({1, 2}, 10);
    const auto start = leaderboard::RateLimiter::Clock::time_point{} + 1000s;
    for (int i = 0; i < 50; ++i) {
        limiter.take("client-" + std::to_string(i), start);
    }
    EXPECT_EQ(limiter.trackedKeys(), 50u) << "no sweep within a second of the last";
    limiter.take("late", start + 1s);  // the others are full again by now
    EXPECT_EQ(limiter.trackedKeys(), 1u);
    EXPECT_EQ(limiter.take("late", start + 1s), 0) << "the newcomer still has its bucket";
}

}  // namespace
