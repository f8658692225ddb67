#include <emscripten/em_js.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/web/web.h"

namespace sw::platform::web {

namespace {

// The same limits as the desktop client.
constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;
// Used when a request sets no positive timeout of its own.
constexpr unsigned kTotalTimeoutMs = 30'000;
// Counts the headers kept, not the lines read.
constexpr std::size_t kHeaderLimit = 100;

// The browser follows redirects itself and cannot be told not to (a 301, 302 or 303 even turns
// a POST into a GET without its form). What the page can do is refuse a reply whose final address
// is not the one asked: 1 when it is that address, 0 when it is another, -1 when the browser does
// not say.
// clang-format off
EM_JS(int, fetchStayedAtAddress, (int id, const char* url), {
    try {
        var xhr = (typeof Fetch != 'undefined' && Fetch.xhrs) ? Fetch.xhrs[id - 1] : null;
        if (!xhr || !xhr.responseURL) {
            return -1;
        }
        var asked = new URL(UTF8ToString(url));
        asked.hash = "";
        return new URL(xhr.responseURL).href == asked.href ? 1 : 0;
    } catch (e) {
        return -1;
    }
});
// clang-format on

bool webAddress(const std::string& url) {
    // Without a colon the whole text becomes the scheme, and the "://" test below then fails.
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return url.find("://") == scheme.size() && (scheme == "http" || scheme == "https");
}

// One request in flight, with what the browser reads while it runs.
struct Transfer {
    std::shared_ptr<HttpRequest> request;
    // The fetch is given a pointer into this text, so it must stay unchanged until the fetch has
    // ended.
    std::string postBody;
    // Shared with the client, whose destructor sets it to false.
    std::shared_ptr<bool> clientAlive;
};

// Ends a request that got no usable reply; done is set last, once the error is in place.
void fail(HttpRequest& request, std::string error) {
    request.networkError = true;
    request.error = std::move(error);
    request.done = true;
}

// The reply's headers that the browser lets the page read, names in lower case.
HttpHeaders replyHeadersOf(emscripten_fetch_t* fetch) {
    HttpHeaders headers;
    const std::size_t length = emscripten_fetch_get_response_headers_length(fetch);
    if (length == 0) {
        return headers;
    }
    // One byte more than the headers need, for the terminating null; the text is then cut back to
    // what was really written.
    std::string text(length + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, text.data(), text.size());
    text.resize(std::strlen(text.c_str()));
    std::size_t start = 0;
    while (start < text.size() && headers.size() < kHeaderLimit) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (auto header = headerLine(std::string_view(text.data() + start, end - start))) {
            headers.push_back(std::move(*header));
        }
        // After a last line without a line break this lies past the end and stops the loop.
        start = end + 1;
    }
    return headers;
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
        } else if (fetchStayedAtAddress(static_cast<int>(fetch->id), request.url.c_str()) == 0) {
            // Neither its text nor its headers are read: the request did not reach its address.
            fail(request, "the reply came from another address after a redirect; not used");
        } else {
            request.status = fetch->status;
            request.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
            request.replyHeaders = replyHeadersOf(fetch);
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

    std::shared_ptr<HttpRequest> send(HttpRequest description) override {
        auto request = std::make_shared<HttpRequest>(std::move(description));
        start(request);
        return request;
    }

    // The browser advances requests itself and calls back between frames.
    void poll() override {}

  private:
    // Either the request is done with an error when this returns, or a fetch is running that will
    // call finished. The Transfer belongs to this method until the fetch has started, so each
    // early return after its creation deletes it.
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
        // 2.5 seconds become 2500 ms; the upper bound of 86'400'000 ms is one day.
        if (request->timeoutSeconds > 0) {
            // At least a millisecond: 0 would mean no limit at all.
            attr.timeoutMSecs = static_cast<unsigned>(
                std::clamp(request->timeoutSeconds * 1000.0, 1.0, 86'400'000.0));
        }
        // Failures and successes share one callback, which tells them apart by the status.
        attr.onsuccess = finished;
        attr.onerror = finished;
        attr.userData = transfer;
        // Name, value, name, value, ..., null; the browser copies them when the fetch starts.
        std::vector<const char*> headerList;
        if (request->method == "POST") {
            headerList = {"Content-Type", "application/x-www-form-urlencoded"};
        }
        for (const auto& [name, value] : request->headers) {
            // A line break inside a name or value would let one header turn into several.
            if (name.empty() || name.find_first_of(":\r\n") != std::string::npos ||
                value.find_first_of("\r\n") != std::string::npos) {
                fail(*request, "a request header is not one line of text");
                delete transfer;
                return;
            }
            headerList.push_back(name.c_str());
            headerList.push_back(value.c_str());
        }
        headerList.push_back(nullptr);
        // The list always holds the closing null, so a size of one means there are no headers.
        attr.requestHeaders = headerList.size() > 1 ? headerList.data() : nullptr;
        if (request->method == "POST") {
            for (const auto& [name, value] : request->form) {
                // Fields a=1 and b=2 become "a=1&b=2".
                if (!transfer->postBody.empty()) {
                    transfer->postBody += '&';
                }
                transfer->postBody += urlEncode(name) + '=' + urlEncode(value);
            }
            attr.requestData = transfer->postBody.data();
            attr.requestDataSize = transfer->postBody.size();
        }
        // No fetch was started, so finished will not run and the transfer is freed here.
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
