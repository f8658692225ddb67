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
// Form fields as (name, value), sent URL-encoded.
using HttpForm = std::vector<std::pair<std::string, std::string>>;

// What a request asks beyond its method, address and form.
struct HttpOptions {
    HttpHeaders headers;        // beyond the client's own ("Authorization", ...); may hold secrets
    double timeoutSeconds = 0;  // no whole reply within this time is a network error; 0: the
                                // client's own limit
};

// One HTTP exchange. The client fills it in as the reply arrives; `done` is set last.
struct HttpRequest {
    std::string method;  // "GET" or "POST"
    std::string url;
    HttpForm form;              // POST fields, sent URL-encoded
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
// A client implements one entry point, send; get and postForm describe the request for it.
class HttpClient {
  public:
    virtual ~HttpClient() = default;
    // Starts the request as described by its method, url, form, headers and timeoutSeconds; the
    // client fills in the reply. Every request is kept in sent().
    virtual std::shared_ptr<HttpRequest> send(HttpRequest request) = 0;
    virtual void poll() = 0;

    std::shared_ptr<HttpRequest> get(const std::string& url, HttpOptions options = {});
    std::shared_ptr<HttpRequest> postForm(const std::string& url, HttpForm fields,
                                          HttpOptions options = {});

    // Every request sent so far, for the dump and for tests.
    const std::vector<std::shared_ptr<HttpRequest>>& sent() const { return sent_; }

  protected:
    std::vector<std::shared_ptr<HttpRequest>> sent_;
};

// Answers every request at once with a network error: a game with no way out.
class OfflineHttpClient final : public HttpClient {
  public:
    std::shared_ptr<HttpRequest> send(HttpRequest request) override;
    void poll() override {}
};

// One header line of a reply ("Name: value", line end or not) as its name in lower case and its
// value without the spaces around it; none for a line that is no header (a status line, the
// blank line at the end).
std::optional<std::pair<std::string, std::string>> headerLine(std::string_view line);

// Form encoding (application/x-www-form-urlencoded) of one text.
std::string urlEncode(const std::string& text);

}  // namespace sw
