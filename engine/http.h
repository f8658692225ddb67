#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sw {

// One HTTP exchange. The client fills it in as the reply arrives; `done` is set last.
struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> form;  // POST fields, sent URL-encoded
    double timeoutSeconds = 0;                              // 0: the client's own limit
    bool done = false;
    bool networkError = false;  // no reply: refused, unreachable, timed out
    bool httpError = false;     // a reply with a status of 400 or more
    long status = 0;
    std::string error;  // what went wrong, for the log
    std::string body;
};

// Requests advance between frames (poll) and never block the frame. A routine awaits one with
// co_await sw::waitUntil([&request] { return request->done; }), `request` a local of the routine.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    virtual std::shared_ptr<HttpRequest> get(const std::string& url) = 0;
    virtual std::shared_ptr<HttpRequest> postForm(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields) = 0;
    // A form POST that ends as a network error when no whole reply has come within
    // `timeoutSeconds`. A client with no limit of its own sends a plain postForm; callers that
    // must not wait forever also keep their own deadline.
    virtual std::shared_ptr<HttpRequest> postFormWithTimeout(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields,
        double timeoutSeconds) {
        (void)timeoutSeconds;
        return postForm(url, std::move(fields));
    }
    virtual void poll() = 0;
    // Every request sent so far, for the dump and for tests.
    const std::vector<std::shared_ptr<HttpRequest>>& sent() const { return sent_; }

  protected:
    std::vector<std::shared_ptr<HttpRequest>> sent_;
};

// Answers every request at once with a network error: a game with no way out.
class OfflineHttpClient final : public HttpClient {
  public:
    std::shared_ptr<HttpRequest> get(const std::string& url) override;
    std::shared_ptr<HttpRequest> postForm(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields) override;
    void poll() override {}
};

// Form encoding (application/x-www-form-urlencoded) of one text.
std::string urlEncode(const std::string& text);

}  // namespace sw
