#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace sw::platform {

namespace {

// Replies larger than this are refused: no answer the game expects comes near it.
constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;
constexpr long kConnectTimeoutMs = 10'000;
constexpr long kTotalTimeoutMs = 30'000;
constexpr int kRedirectLimit = 5;
// Reply header lines kept at most; a reply with more is refused.
constexpr std::size_t kHeaderLimit = 100;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl counts its users from 7.84 on, so each client holds it once.
class CurlLibrary {
  public:
    CurlLibrary() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlLibrary() {
        if (ok_) {
            curl_global_cleanup();
        }
    }
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

// One request in flight, with everything libcurl points into while it runs. A redirect that is
// followed is a new transfer for the same request.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    EasyPtr easy;
    ListPtr headers;
    std::string url;  // where this transfer goes: the request's, or a redirect's
    std::string postBody;
    std::string body;
    HttpHeaders replyHeaders;
    bool tooLarge = false;
    bool headersTooLarge = false;
    int redirects = 0;  // followed before this transfer
    std::chrono::steady_clock::time_point deadline;
    char errorText[CURL_ERROR_SIZE] = {};
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > kBodyLimit) {
        transfer->tooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// One header line of the reply; a status line starts the headers of a new reply (after a
// "100 Continue", say), so only the last reply's are kept.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->replyHeaders.clear();
        return bytes;
    }
    auto header = headerLine(line);
    if (!header) {
        return bytes;  // the blank line at the end, or a line that is no header
    }
    if (transfer->replyHeaders.size() >= kHeaderLimit) {
        transfer->headersTooLarge = true;
        return 0;
    }
    transfer->replyHeaders.push_back(std::move(*header));
    return bytes;
}

// Scheme, host and port of an absolute address (the port filled in from the scheme), lower case.
std::optional<std::string> originOf(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string origin;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* value = nullptr;
        if (curl_url_get(parsed.get(), part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
            return std::nullopt;
        }
        origin += value;
        origin += '|';
        curl_free(value);
    }
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return origin;
}

bool redirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Why a redirect is not followed; empty when it may be. Only to the same origin (so a form and
// its Authorization header never go to another host), and a POST only by 307 or 308, which keep
// it a POST with its form (the others would turn it into a GET without it).
std::string redirectRefusal(const HttpRequest& request, const std::string& from, long status,
                            const char* location, int redirects) {
    if (location == nullptr || *location == '\0') {
        return "a redirect without a location";
    }
    if (redirects >= kRedirectLimit) {
        return "more than " + std::to_string(kRedirectLimit) + " redirects";
    }
    const auto origin = originOf(from);
    const auto target = originOf(location);
    if (!origin || !target || *origin != *target) {
        return "a redirect to another origin is not followed";
    }
    if (request.method == "POST" && status != 307 && status != 308) {
        return "a redirect that would turn the form post into a GET is not followed";
    }
    return "";
}

bool safeHeaderText(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient() : multi_(library_.ok() ? curl_multi_init() : nullptr) {}

    ~CurlHttpClient() override {
        for (auto& transfer : transfers_) {
            curl_multi_remove_handle(multi_.get(), transfer.easy.get());
        }
    }

    std::shared_ptr<HttpRequest> send(HttpRequest description) override {
        auto request = std::make_shared<HttpRequest>(std::move(description));
        start(request);
        return request;
    }

    void poll() override {
        if (!multi_ || transfers_.empty()) {
            return;
        }
        int running = 0;
        curl_multi_perform(multi_.get(), &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            auto transfer = std::find_if(transfers_.begin(), transfers_.end(), [&](auto& t) {
                return t.easy.get() == message->easy_handle;
            });
            if (transfer == transfers_.end()) {
                continue;
            }
            finish(*transfer, message->data.result);
            curl_multi_remove_handle(multi_.get(), transfer->easy.get());
            transfers_.erase(transfer);
        }
    }

  private:
    static void fail(HttpRequest& request, std::string error) {
        request.networkError = true;
        request.error = std::move(error);
        request.done = true;
    }

    void start(const std::shared_ptr<HttpRequest>& request) {
        sent_.push_back(request);
        if (!multi_) {
            fail(*request, "could not start libcurl");
            return;
        }
        for (const auto& [name, value] : request->headers) {
            if (name.empty() || name.find(':') != std::string::npos || !safeHeaderText(name) ||
                !safeHeaderText(value)) {
                fail(*request, "a request header is not one line of text");
                return;
            }
        }
        long totalTimeoutMs = kTotalTimeoutMs;
        if (request->timeoutSeconds > 0) {
            // At least a millisecond: 0 would mean no limit at all to libcurl.
            const double seconds = std::min(request->timeoutSeconds, 86'400.0);
            totalTimeoutMs = std::max(1L, static_cast<long>(seconds * 1000));
        }
        startTransfer(request, request->url, 0,
                      std::chrono::steady_clock::now() + std::chrono::milliseconds(totalTimeoutMs));
    }

    // One transfer of the request to `url`, within what is left of the request's time.
    void startTransfer(const std::shared_ptr<HttpRequest>& request, const std::string& url,
                       int redirects, std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            fail(*request, "Timeout was reached (while following a redirect)");
            return;
        }
        const long totalTimeoutMs = static_cast<long>(left.count());
        Transfer& transfer = transfers_.emplace_back();
        transfer.request = request;
        transfer.url = url;
        transfer.redirects = redirects;
        transfer.deadline = deadline;
        transfer.easy.reset(curl_easy_init());
        CURL* easy = transfer.easy.get();
        if (easy == nullptr) {
            fail(*request, "could not make a libcurl request");
            transfers_.pop_back();
            return;
        }
        curl_easy_setopt(easy, CURLOPT_URL, transfer.url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         std::min(kConnectTimeoutMs, totalTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are ours to judge (redirectRefusal): libcurl follows none.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kBodyLimit));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Strokewise");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_slist* lines = nullptr;
        const auto addLine = [&lines](const std::string& line) {
            curl_slist* longer = curl_slist_append(lines, line.c_str());
            if (longer != nullptr) {
                lines = longer;
            }
            return longer != nullptr;
        };
        bool listMade = true;
        if (request->method == "POST") {
            for (const auto& [name, value] : request->form) {
                if (!transfer.postBody.empty()) {
                    transfer.postBody += '&';
                }
                transfer.postBody += urlEncode(name) + '=' + urlEncode(value);
            }
            listMade = addLine("Content-Type: application/x-www-form-urlencoded");
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer.postBody.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.postBody.c_str());
        }
        for (const auto& [name, value] : request->headers) {
            listMade = listMade && addLine(name + ": " + value);
        }
        transfer.headers.reset(lines);
        if (!listMade) {
            fail(*request, "could not make the request headers");
            transfers_.pop_back();
            return;
        }
        if (lines != nullptr) {
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
        }
        if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
            fail(*request, "could not queue the request");
            transfers_.pop_back();
        }
    }

    void finish(Transfer& transfer, CURLcode result) {
        HttpRequest& request = *transfer.request;
        if (result != CURLE_OK) {
            std::string error = curl_easy_strerror(result);
            if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
                error = "the reply is larger than 8 MiB";
            } else if (transfer.headersTooLarge) {
                error = "the reply has more than " + std::to_string(kHeaderLimit) + " headers";
            } else if (transfer.errorText[0] != '\0') {
                error += std::string(" (") + transfer.errorText + ")";
            }
            fail(request, std::move(error));
            return;
        }
        long status = 0;
        curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (redirectStatus(status)) {
            char* location = nullptr;
            curl_easy_getinfo(transfer.easy.get(), CURLINFO_REDIRECT_URL, &location);
            const std::string refusal =
                redirectRefusal(request, transfer.url, status, location, transfer.redirects);
            if (refusal.empty()) {
                startTransfer(transfer.request, location, transfer.redirects + 1,
                              transfer.deadline);
                return;
            }
            request.status = status;
            request.httpError = true;
            request.error = "HTTP status " + std::to_string(status) + ": " + refusal;
            request.done = true;
            return;
        }
        request.status = status;
        request.body = std::move(transfer.body);
        request.replyHeaders = std::move(transfer.replyHeaders);
        if (status >= 400) {
            request.httpError = true;
            request.error = "HTTP status " + std::to_string(status);
        }
        request.done = true;
    }

    CurlLibrary library_;
    MultiPtr multi_;
    // A list, so a transfer stays where libcurl's pointers into it (write data, error text) point.
    std::list<Transfer> transfers_;
};

}  // namespace

std::unique_ptr<HttpClient> createHttpClient() {
    return std::make_unique<CurlHttpClient>();
}

}  // namespace sw::platform
