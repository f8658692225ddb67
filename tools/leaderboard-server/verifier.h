#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "rate_limit.h"

namespace leaderboard {

// Whether a social network's access token belongs to a social id: how a reinstalled game, which
// has lost its secret, proves it is the player it registers as.
class Verifier {
  public:
    enum class Verdict { confirmed, refused, unavailable };
    virtual ~Verifier() = default;
    virtual Verdict verify(const std::string& accessToken, const std::string& socialId) = 0;
    // Ends the checks running now as `unavailable`, and every later one: the service is stopping.
    virtual void cancel() {}
};

// Posts the form "access_token=TOKEN" to `url` and confirms the id when the reply is 200 with a
// JSON object whose string member "id" is the social id. No reply within `timeoutMilliseconds`,
// or any other status than 200 or 4xx, is `unavailable`; a redirect is not followed.
std::unique_ptr<Verifier> makeHttpVerifier(std::string url, long timeoutMilliseconds = 3000);

struct TokenCheckLimits {
    unsigned threads = 4;
    // Checks waiting for a thread; beyond this a check is refused at once.
    std::size_t maxQueued = 64;
    // Registrations with an access token from one client address: far fewer than its requests.
    RateLimit perAddress{0.2, 3};
};

// The token checks on threads of their own, so a slow social network holds no handler thread:
// a bounded queue, one check at a time for a social id, a low rate per address, and no check for
// a client that has gone by the time its turn comes.
class TokenChecks {
  public:
    struct Refusal {
        int status;  // 429 or 503
        std::string why;
        int retryAfterSeconds;
    };
    using Done = std::function<void(Verifier::Verdict)>;

    TokenChecks(Verifier& verifier, TokenCheckLimits limits);
    ~TokenChecks();
    TokenChecks(const TokenChecks&) = delete;
    TokenChecks& operator=(const TokenChecks&) = delete;

    // Queues a check of `accessToken` for `socialId`, asked from `address`; `done` then hears its
    // verdict on a check thread (`unavailable` when `wanted` says no one waits for it any more,
    // or the service stops first). Refused at once: none of that happens.
    std::optional<Refusal> submit(const std::string& address, const std::string& socialId,
                                  const std::string& accessToken, std::function<bool()> wanted,
                                  Done done);
    // Checks run so far (not those skipped), for the tests and the benches.
    std::size_t checksRun() const;
    // Every queued check hears `unavailable` now; running ones are cancelled; then the threads
    // end. Safe to call more than once.
    void stop();

  private:
    struct Job {
        std::string socialId;
        std::string accessToken;
        std::function<bool()> wanted;
        Done done;
    };
    void work();
    void finish(Job& job, Verifier::Verdict verdict);

    Verifier& verifier_;
    TokenCheckLimits limits_;
    RateLimiter addresses_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> queue_;
    std::unordered_set<std::string> inFlight_;  // social ids queued or being checked
    std::size_t checksRun_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace leaderboard
