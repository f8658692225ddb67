/*
 * Checks access tokens against an HTTP service on a small pool of threads. A submitted check
 * passes the address rate and then, under one lock, the stop, duplicate and queue limits before it
 * is queued. A worker takes it, asks the verifier without holding the lock, and reports through
 * the job's callback. Stopping empties the queue, cancels running transfers and joins the workers,
 * so the verifier must outlive the pool.
 */
#include "verifier.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>

namespace leaderboard {

namespace {

constexpr std::size_t kMaxReply = 64 * 1024;

// libcurl may call this several times for one reply, so the limit is on the running total: exactly
// 65536 bytes pass, one more fails the transfer and the verdict becomes `unavailable`.
std::size_t keep(char* data, std::size_t size, std::size_t count, void* into) {
    auto& reply = *static_cast<std::string*>(into);
    const std::size_t bytes = size * count;
    if (reply.size() + bytes > kMaxReply) {
        return 0;  // ends the transfer as an error
    }
    reply.append(data, bytes);
    return bytes;
}

class HttpVerifier final : public Verifier {
  public:
    HttpVerifier(std::string url, long timeoutMilliseconds)
        : url_(std::move(url)), timeout_(timeoutMilliseconds) {}

    Verdict verify(const std::string& accessToken, const std::string& socialId) override {
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                 curl_easy_cleanup);
        if (!curl) {
            return Verdict::unavailable;
        }
        // Escaping keeps the token a single form value: "a&b" is sent as "a%26b" rather than
        // starting a second field.
        char* escaped =
            curl_easy_escape(curl.get(), accessToken.data(), static_cast<int>(accessToken.size()));
        if (escaped == nullptr) {
            return Verdict::unavailable;
        }
        const std::string form = std::string("access_token=") + escaped;
        curl_free(escaped);
        std::string reply;
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Transfers run on several threads at once, where libcurl's signal-based timeouts must not
        // be used.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_);
        // Connecting gets at most two seconds of the whole limit: 3000 leaves 2000 for it, 1000
        // leaves 1000.
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeout_, 2000L));
        // libcurl keeps this pointer without copying the text, so `form` must live until the
        // transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
        // Looked at a few times a second while the transfer runs: a stop ends it.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &cancelled_);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, abortWhenCancelled);
        if (cancelled_) {
            return Verdict::unavailable;
        }
        if (curl_easy_perform(c) != CURLE_OK) {
            return Verdict::unavailable;
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // A 404 refuses the token, while a 302 or a 500 says nothing about it and falls through to
        // `unavailable`.
        if (status >= 400 && status < 500) {
            return Verdict::refused;
        }
        if (status != 200) {
            return Verdict::unavailable;
        }
        // With exceptions off, malformed JSON gives a discarded value, which is not an object and
        // so is refused.
        const nlohmann::json body = nlohmann::json::parse(reply, nullptr, false);
        if (!body.is_object()) {
            return Verdict::refused;
        }
        // The type is checked before the text is read: a numeric 123 is refused even for the
        // social id "123".
        const auto id = body.find("id");
        return id != body.end() && id->is_string() && id->get<std::string>() == socialId
                   ? Verdict::confirmed
                   : Verdict::refused;
    }

    void cancel() override { cancelled_ = true; }

  private:
    // A nonzero answer makes libcurl abort, so `curl_easy_perform` fails and `verify` answers
    // `unavailable`.
    static int abortWhenCancelled(void* cancelled, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<std::atomic<bool>*>(cancelled)->load() ? 1 : 0;
    }

    std::string url_;
    long timeout_;
    // Set from the stopping thread while check threads read it, hence atomic; it is never reset.
    std::atomic<bool> cancelled_{false};
};

}  // namespace

TokenChecks::TokenChecks(Verifier& verifier, TokenCheckLimits limits)
    : verifier_(verifier), limits_(limits), addresses_(limits.perAddress) {
    // A setting of 0 still starts one thread, otherwise queued checks would wait until the stop.
    for (unsigned i = 0; i < std::max(1u, limits_.threads); ++i) {
        threads_.emplace_back([this] { work(); });
    }
}

TokenChecks::~TokenChecks() {
    stop();
}

std::optional<TokenChecks::Refusal> TokenChecks::submit(const std::string& address,
                                                        const std::string& socialId,
                                                        const std::string& accessToken,
                                                        std::function<bool()> wanted, Done done) {
    // Taken before the other limits, so a request refused further down has still used up some of
    // its address's rate.
    if (const int wait = addresses_.take(address)) {
        return Refusal{429, "too many registrations with an access token from this address", wait};
    }
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return Refusal{503, "the service is stopping; try again shortly", 1};
        }
        if (inFlight_.count(socialId) != 0) {
            return Refusal{429, "this social id's access token is being checked already", 2};
        }
        if (queue_.size() >= limits_.maxQueued) {
            return Refusal{503, "too many access tokens are waiting to be checked", 2};
        }
        // Done under the same lock as the lookup above, so two simultaneous requests for one id
        // cannot both be queued.
        inFlight_.insert(socialId);
        queue_.push_back({socialId, accessToken, std::move(wanted), std::move(done)});
    }
    ready_.notify_one();
    return std::nullopt;
}

std::size_t TokenChecks::checksRun() const {
    std::lock_guard lock(mutex_);
    return checksRun_;
}

// The id is released before the callback runs, and the callback runs without the lock, so it may
// submit the same id again without deadlock.
void TokenChecks::finish(Job& job, Verifier::Verdict verdict) {
    {
        std::lock_guard lock(mutex_);
        inFlight_.erase(job.socialId);
    }
    job.done(verdict);
}

void TokenChecks::work() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Once stopping, a worker leaves even if jobs remain; `stop` answers those itself.
            if (stopping_ || queue_.empty()) {
                return;
            }
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        if (job.wanted && !job.wanted()) {
            finish(job, Verifier::Verdict::unavailable);
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            ++checksRun_;
        }
        finish(job, verifier_.verify(job.accessToken, job.socialId));
    }
}

// Must not be called from a callback on a check thread, which would then join itself.
void TokenChecks::stop() {
    std::deque<Job> left;
    {
        std::lock_guard lock(mutex_);
        if (stopping_ && threads_.empty()) {
            return;
        }
        stopping_ = true;
        // Moved out under the lock, because `finish` locks the mutex again for each job; these
        // callbacks run on the stopping thread.
        left = std::exchange(queue_, {});
    }
    ready_.notify_all();
    // Comes before the joins, so they need not wait out a slow reply.
    verifier_.cancel();
    for (Job& job : left) {
        finish(job, Verifier::Verdict::unavailable);
    }
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
    threads_.clear();
}

std::unique_ptr<Verifier> makeHttpVerifier(std::string url, long timeoutMilliseconds) {
    return std::make_unique<HttpVerifier>(std::move(url), timeoutMilliseconds);
}

}  // namespace leaderboard
