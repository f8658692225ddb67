#include <curl/curl.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>

#include "platform/window.h"

namespace sw::platform {

namespace {

// Replies larger than this are refused: no answer the game expects comes near it.
constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;
constexpr long kConnectTimeoutMs = 10'000;
constexpr long kTotalTimeoutMs = 30'000;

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

// One request in flight, with everything libcurl points into while it runs.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    EasyPtr easy;
    ListPtr headers;
    std::string postBody;
    std::string body;
    bool tooLarge = false;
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

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient() : multi_(library_.ok() ? curl_multi_init() : nullptr) {}

    ~CurlHttpClient() override {
        for (auto& transfer : transfers_) {
            curl_multi_remove_handle(multi_.get(), transfer.easy.get());
        }
    }

    std::shared_ptr<HttpRequest> get(const std::string& url) override {
        auto request = std::make_shared<HttpRequest>();
        request->method = "GET";
        request->url = url;
        start(request);
        return request;
    }

    std::shared_ptr<HttpRequest> postForm(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields) override {
        return postFormWithTimeout(url, std::move(fields), 0);
    }

    std::shared_ptr<HttpRequest> postFormWithTimeout(
        const std::string& url, std::vector<std::pair<std::string, std::string>> fields,
        double timeoutSeconds) override {
        auto request = std::make_shared<HttpRequest>();
        request->method = "POST";
        request->url = url;
        request->form = std::move(fields);
        request->timeoutSeconds = timeoutSeconds;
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
        Transfer& transfer = transfers_.emplace_back();
        transfer.request = request;
        transfer.easy.reset(curl_easy_init());
        CURL* easy = transfer.easy.get();
        if (easy == nullptr) {
            fail(*request, "could not make a libcurl request");
            transfers_.pop_back();
            return;
        }
        curl_easy_setopt(easy, CURLOPT_URL, request->url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        long totalTimeoutMs = kTotalTimeoutMs;
        if (request->timeoutSeconds > 0) {
            // At least a millisecond: 0 would mean no limit at all to libcurl.
            const double seconds = std::min(request->timeoutSeconds, 86'400.0);
            totalTimeoutMs = std::max(1L, static_cast<long>(seconds * 1000));
        }
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         std::min(kConnectTimeoutMs, totalTimeoutMs));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kBodyLimit));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "Strokewise");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        if (request->method == "POST") {
            for (const auto& [name, value] : request->form) {
                if (!transfer.postBody.empty()) {
                    transfer.postBody += '&';
                }
                transfer.postBody += urlEncode(name) + '=' + urlEncode(value);
            }
            transfer.headers.reset(
                curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers.get());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer.postBody.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.postBody.c_str());
        }
        if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
            fail(*request, "could not queue the request");
            transfers_.pop_back();
        }
    }

    static void finish(Transfer& transfer, CURLcode result) {
        HttpRequest& request = *transfer.request;
        if (result != CURLE_OK) {
            std::string error = curl_easy_strerror(result);
            if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
                error = "the reply is larger than 8 MiB";
            } else if (transfer.errorText[0] != '\0') {
                error += std::string(" (") + transfer.errorText + ")";
            }
            fail(request, std::move(error));
            return;
        }
        long status = 0;
        curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        request.status = status;
        request.body = std::move(transfer.body);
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
