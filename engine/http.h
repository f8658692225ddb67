#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {

// Header lines as (name, value), in the order they go or came.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One HTTP exchange. The client fills it in as the reply arrives; `done` is set last.
struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    std::vector<std::pair<std::string, std::string>> form;  // POST fields, sent URL-encoded
    HttpHeaders headers;        // request headers beyond the client's own; may hold secrets
    double timeoutSeconds = 0;  // 0: the client's own limit
    bool done = false;
    bool networkError = false;  // no reply: refused, unreachable, timed out
    bool httpError = false;     // a reply with a status of 400 or more, or a redirect not followed
    long status = 0;
    std::string error;  // what went wrong, for the log
    std::string body;
    HttpHeaders replyHeaders;  // of the reply that was kept, names in lower case

    // The value of a reply header (its name in any case); empty when there is none.
    std::string replyHeader(std::string_view name) const;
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
    // postFormWithTimeout with request headers ("Authorization", ...). A client that sends no
    // headers of its own (a test's) only records them on the request; the real clients send them.
    virtual std::shared_ptr<HttpRequest> postFormWithHeaders(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields,
        HttpHeaders headers, double timeoutSeconds) {
        auto request = postFormWithTimeout(url, std::move(fields), timeoutSeconds);
        request->headers = std::move(headers);
        return request;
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

// One header line of a reply ("Name: value", line end or not) as its name in lower case and its
// value without the spaces around it; none for a line that is no header (a status line, the
// blank line at the end).
std::optional<std::pair<std::string, std::string>> headerLine(std::string_view line);

// Form encoding (application/x-www-form-urlencoded) of one text.
std::string urlEncode(const std::string& text);

}  // namespace sw
