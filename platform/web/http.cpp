#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/web/web.h"

namespace sw::platform::web {

namespace {

// The same limits as the desktop client.
constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;
constexpr unsigned kTotalTimeoutMs = 30'000;

bool webAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.find("://") == scheme.size() && (scheme == "http" || scheme == "https");
}

// One request in flight, with what the browser reads while it runs.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    std::string postBody;
    std::shared_ptr<bool> clientAlive;
};

void fail(HttpRequest& request, std::string error) {
    request.networkError = true;
    request.error = std::move(error);
    request.done = true;
}

// Called by the browser between frames, once per request.
void finished(emscripten_fetch_t* fetch) {
    auto* transfer = static_cast<Transfer*>(fetch->userData);
    if (*transfer->clientAlive) {
        HttpRequest& request = *transfer->request;
        if (fetch->status == 0) {
            fail(request, "no reply (refused, unreachable, blocked by the browser or timed out)");
        } else if (fetch->numBytes > kBodyLimit) {
            fail(request, "the reply is larger than 8 MiB");
        } else {
            request.status = fetch->status;
            request.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            if (fetch->status >= 400) {
                request.httpError = true;
                request.error = "HTTP status " + std::to_string(fetch->status);
            }
            request.done = true;
        }
    }
    delete transfer;
    emscripten_fetch_close(fetch);
}

class FetchHttpClient final : public HttpClient {
  public:
    ~FetchHttpClient() override { *alive_ = false; }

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

    // The browser advances requests itself and calls back between frames.
    void poll() override {}

  private:
    void start(const std::shared_ptr<HttpRequest>& request) {
        sent_.push_back(request);
        if (!webAddress(request->url)) {
            fail(*request, "only http and https addresses are fetched: " + request->url);
            return;
        }
        auto* transfer = new Transfer{request, {}, alive_};
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strncpy(attr.requestMethod, request->method.c_str(), sizeof(attr.requestMethod) - 1);
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = kTotalTimeoutMs;
        if (request->timeoutSeconds > 0) {
            // At least a millisecond: 0 would mean no limit at all.
            attr.timeoutMSecs = static_cast<unsigned>(
                std::clamp(request->timeoutSeconds * 1000.0, 1.0, 86'400'000.0));
        }
        attr.onsuccess = finished;
        attr.onerror = finished;
        attr.userData = transfer;
        static const char* formHeaders[] = {"Content-Type", "application/x-www-form-urlencoded",
                                            nullptr};
        if (request->method == "POST") {
            for (const auto& [name, value] : request->form) {
                if (!transfer->postBody.empty()) {
                    transfer->postBody += '&';
                }
                transfer->postBody += urlEncode(name) + '=' + urlEncode(value);
            }
            attr.requestHeaders = formHeaders;
            attr.requestData = transfer->postBody.data();
            attr.requestDataSize = transfer->postBody.size();
        }
        if (emscripten_fetch(&attr, request->url.c_str()) == nullptr) {
            fail(*request, "could not start the request");
            delete transfer;
        }
    }

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::unique_ptr<HttpClient> createHttpClient() {
    return std::make_unique<FetchHttpClient>();
}

}  // namespace sw::platform::web
