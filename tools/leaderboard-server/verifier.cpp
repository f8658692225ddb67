/*
 * Asks a web service over HTTP who owns an access token and compares the answer with a social id.
 * makeHttpVerifier hands out the class behind the Verifier interface. Each verify call opens its
 * own curl handle, posts the token as a form, gathers the reply through a size-limited callback,
 * and turns status and JSON into a verdict. Calls share only the url and the timeout, which do not
 * change after construction.
 */
#include "verifier.h"

#include <curl/curl.h>

#include <nlohmann/json.hpp>

namespace leaderboard {

namespace {

constexpr std::size_t kMaxReply = 64 * 1024;

std::size_t keep(char* data, std::size_t size, std::size_t count, void* into) {
    auto& reply = *static_cast<std::string*>(into);
    const std::size_t bytes = size * count;
    // A reply of exactly 65536 bytes still fits; one byte more returns 0, so curl_easy_perform
    // fails and verify answers unavailable.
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
        char* escaped =
            curl_easy_escape(curl.get(), accessToken.data(), static_cast<int>(accessToken.size()));
        if (escaped == nullptr) {
            return Verdict::unavailable;
        }
        // Escaping keeps a token's '&' or '+' from being read as form syntax: "a+b" is sent as
        // "a%2Bb".
        const std::string form = std::string("access_token=") + escaped;
        curl_free(escaped);
        std::string reply;
        CURL* c = curl.get();
        curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps curl from using signals for its timeouts, which is not safe with several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeout_);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeout_, 2000L));
        // curl keeps this pointer without copying the text, so `form` must outlive
        // curl_easy_perform.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, form.c_str());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, keep);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply);
        if (curl_easy_perform(c) != CURLE_OK) {
            return Verdict::unavailable;
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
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
        // The type must match too: {"id": 42} does not confirm "42".
        const auto id = body.find("id");
        return id != body.end() && id->is_string() && id->get<std::string>() == socialId
                   ? Verdict::confirmed
                   : Verdict::refused;
    }

  private:
    std::string url_;
    long timeout_;
};

}  // namespace

std::unique_ptr<Verifier> makeHttpVerifier(std::string url, long timeoutMilliseconds) {
    return std::make_unique<HttpVerifier>(std::move(url), timeoutMilliseconds);
}

}  // namespace leaderboard
