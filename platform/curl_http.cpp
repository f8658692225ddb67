// HTTP on libcurl, which is loaded when the first request is made rather than when the game
// starts: libcurl brings a few dozen libraries of its own (TLS, Kerberos, LDAP, ...) that the
// first screens never use. Without libcurl the game plays offline, and says so in its log.
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "engine/log.h"
#include "platform/window.h"

namespace sw::platform {

namespace {

// Replies larger than this are refused: no answer the game expects comes near it.
constexpr std::size_t kBodyLimit = 8 * 1024 * 1024;
// Cut down further in startTransfer when less than this is left of the request's time.
constexpr long kConnectTimeoutMs = 10'000;
// Used when a request names no time-out of its own; it covers the whole request, redirects
// included.
constexpr long kTotalTimeoutMs = 30'000;
// Followed redirects per request: the sixth one is refused.
constexpr int kRedirectLimit = 5;
// Reply header lines kept at most; a reply with more is refused.
constexpr std::size_t kHeaderLimit = 100;

// The functions of libcurl the client calls, found in the library once it is loaded.
struct CurlApi {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_global_cleanup) globalCleanup = nullptr;
    decltype(&::curl_multi_init) multiInit = nullptr;
    decltype(&::curl_multi_cleanup) multiCleanup = nullptr;
    decltype(&::curl_multi_add_handle) multiAdd = nullptr;
    decltype(&::curl_multi_remove_handle) multiRemove = nullptr;
    decltype(&::curl_multi_perform) multiPerform = nullptr;
    decltype(&::curl_multi_info_read) multiInfoRead = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_cleanup) urlCleanup = nullptr;
    decltype(&::curl_url_set) urlSet = nullptr;
    decltype(&::curl_url_get) urlGet = nullptr;
    decltype(&::curl_free) free = nullptr;
};

// Loads the library once for the process and finds its functions: null, with the reason in
// `error`, when it is missing or lacks one of them. A library once loaded is never unloaded
// (TLS libraries keep handlers of their own until the process ends).
const CurlApi* loadCurl(const std::string& library, std::string& error) {
    struct Loaded {
        CurlApi api;
        std::string error;
    };
    static std::mutex mutex;
    static std::map<std::string, Loaded> loaded;
    const std::lock_guard lock(mutex);
    auto [entry, fresh] = loaded.try_emplace(library);
    Loaded& result = entry->second;
    if (fresh) {
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            const char* why = dlerror();
            result.error = why != nullptr ? why : "cannot be loaded";
        } else {
            CurlApi& api = result.api;
            const auto find = [&](auto& function, const char* name) {
                if (!result.error.empty()) {
                    return;
                }
                function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                    dlsym(handle, name));
                if (function == nullptr) {
                    result.error = library + " has no function " + name;
                }
            };
            find(api.globalInit, "curl_global_init");
            find(api.globalCleanup, "curl_global_cleanup");
            find(api.multiInit, "curl_multi_init");
            find(api.multiCleanup, "curl_multi_cleanup");
            find(api.multiAdd, "curl_multi_add_handle");
            find(api.multiRemove, "curl_multi_remove_handle");
            find(api.multiPerform, "curl_multi_perform");
            find(api.multiInfoRead, "curl_multi_info_read");
            find(api.easyInit, "curl_easy_init");
            find(api.easyCleanup, "curl_easy_cleanup");
            find(api.easySetopt, "curl_easy_setopt");
            find(api.easyGetinfo, "curl_easy_getinfo");
            find(api.easyStrerror, "curl_easy_strerror");
            find(api.slistAppend, "curl_slist_append");
            find(api.slistFreeAll, "curl_slist_free_all");
            find(api.url, "curl_url");
            find(api.urlCleanup, "curl_url_cleanup");
            find(api.urlSet, "curl_url_set");
            find(api.urlGet, "curl_url_get");
            find(api.free, "curl_free");
        }
    }
    if (!result.error.empty()) {
        error = result.error;
        return nullptr;
    }
    return &result.api;
}

struct EasyDeleter {
    const CurlApi* api = nullptr;
    void operator()(CURL* easy) const { api->easyCleanup(easy); }
};
struct MultiDeleter {
    const CurlApi* api = nullptr;
    void operator()(CURLM* multi) const { api->multiCleanup(multi); }
};
struct ListDeleter {
    const CurlApi* api = nullptr;
    void operator()(curl_slist* list) const { api->slistFreeAll(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// libcurl counts its users from 7.84 on, so each client holds it once.
class CurlLibrary {
  public:
    explicit CurlLibrary(const CurlApi& api)
        : api_(api), ok_(api.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlLibrary() {
        if (ok_) {
            api_.globalCleanup();
        }
    }
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;
    bool ok() const { return ok_; }

  private:
    const CurlApi& api_;
    bool ok_;
};

// One request in flight, with everything libcurl points into while it runs. A redirect that is
// followed is a new transfer for the same request.
struct Transfer {
    // Shared with the caller, so the request outlives this transfer and can be read after poll()
    // has erased it.
    std::shared_ptr<HttpRequest> request;
    EasyPtr easy;
    ListPtr headers;
    std::string url;  // where this transfer goes: the request's, or a redirect's
    // libcurl reads the form from here without copying it, so the string must stay unchanged until
    // the transfer ends.
    std::string postBody;
    std::string body;
    HttpHeaders replyHeaders;
    // Set by the callbacks before they stop libcurl: its result code alone says just that a write
    // failed, and finish() turns the flag into the real reason.
    bool tooLarge = false;
    bool headersTooLarge = false;
    int redirects = 0;  // followed before this transfer
    // For the whole request, set once in start() and handed on to each redirect's transfer.
    std::chrono::steady_clock::time_point deadline;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Body callback, run from within curl_multi_perform. The size is checked before appending, so the
// body held never passes kBodyLimit: with 8,388,600 bytes in, 8 more are taken and 9 are refused.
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
    // Clearing here also makes the count against kHeaderLimit start again for each reply.
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->replyHeaders.clear();
        return bytes;
    }
    auto header = headerLine(line);
    if (!header) {
        return bytes;  // the blank line at the end, or a line that is no header
    }
    // Checked before adding: the 100th header is kept and the 101st stops the transfer.
    if (transfer->replyHeaders.size() >= kHeaderLimit) {
        transfer->headersTooLarge = true;
        return 0;
    }
    transfer->replyHeaders.push_back(std::move(*header));
    return bytes;
}

// Scheme, host and port of an absolute address (the port filled in from the scheme), lower case.
std::optional<std::string> originOf(const CurlApi& api, const std::string& url) {
    std::unique_ptr<CURLU, decltype(api.urlCleanup)> parsed(api.url(), api.urlCleanup);
    if (!parsed || api.urlSet(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::string origin;
    for (CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
        char* value = nullptr;
        if (api.urlGet(parsed.get(), part, &value, CURLU_DEFAULT_PORT) != CURLUE_OK) {
            return std::nullopt;
        }
        origin += value;
        origin += '|';
        api.free(value);
    }
    std::transform(origin.begin(), origin.end(), origin.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return origin;
}

// Other 3xx codes, such as 304, are left out, so finish() hands them over as ordinary replies
// without an error.
bool redirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Why a redirect is not followed; empty when it may be. Only to the same origin (so a form and
// its Authorization header never go to another host), and a POST only by 307 or 308, which keep
// it a POST with its form (the others would turn it into a GET without it).
std::string redirectRefusal(const CurlApi& api, const HttpRequest& request, const std::string& from,
                            long status, const char* location, int redirects) {
    if (location == nullptr || *location == '\0') {
        return "a redirect without a location";
    }
    if (redirects >= kRedirectLimit) {
        return "more than " + std::to_string(kRedirectLimit) + " redirects";
    }
    const auto origin = originOf(api, from);
    const auto target = originOf(api, location);
    if (!origin || !target || *origin != *target) {
        return "a redirect to another origin is not followed";
    }
    if (request.method == "POST" && status != 307 && status != 308) {
        return "a redirect that would turn the form post into a GET is not followed";
    }
    return "";
}

// Names and values are joined into one "name: value" line and passed on as a C string. A line
// break would begin another header, and a zero byte would cut the line short.
bool safeHeaderText(const std::string& text) {
    return text.find_first_of("\r\n") == std::string::npos && text.find('\0') == std::string::npos;
}

class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient(Log* log, std::string library) : log_(log), libraryName_(std::move(library)) {}

    ~CurlHttpClient() override {
        for (auto& transfer : transfers_) {
            api_->multiRemove(multi_.get(), transfer.easy.get());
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
        api_->multiPerform(multi_.get(), &running);
        int queued = 0;
        while (CURLMsg* message = api_->multiInfoRead(multi_.get(), &queued)) {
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
            api_->multiRemove(multi_.get(), transfer->easy.get());
            transfers_.erase(transfer);
        }
    }

  private:
    // Loads libcurl at the first request; answers whether requests can be made. A library that
    // cannot be loaded is tried once and named in the log: the game goes on offline.
    bool ready() {
        if (!loadTried_) {
            loadTried_ = true;
            std::string why;
            api_ = loadCurl(libraryName_, why);
            if (api_ == nullptr) {
                unavailable_ =
                    "the HTTP library " + libraryName_ + " cannot be loaded (" + why + ")";
                if (log_ != nullptr) {
                    log_->error("HTTP: " + unavailable_ + "; the game plays offline");
                }
                return false;
            }
            global_.emplace(*api_);
            if (global_->ok()) {
                multi_ = MultiPtr(api_->multiInit(), MultiDeleter{api_});
            }
            if (!multi_) {
                unavailable_ = "could not start libcurl";
                if (log_ != nullptr) {
                    log_->error("HTTP: libcurl could not be started; the game plays offline");
                }
            }
        }
        return multi_ != nullptr;
    }

    // For failures without a usable reply; an HTTP error status sets httpError instead. It leaves
    // transfers_ alone, so a caller that has already added a Transfer removes it itself.
    static void fail(HttpRequest& request, std::string error) {
        request.networkError = true;
        request.error = std::move(error);
        request.done = true;
    }

    void start(const std::shared_ptr<HttpRequest>& request) {
        sent_.push_back(request);
        if (!ready()) {
            fail(*request, unavailable_);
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
        transfer.easy = EasyPtr(api_->easyInit(), EasyDeleter{api_});
        CURL* easy = transfer.easy.get();
        if (easy == nullptr) {
            fail(*request, "could not make a libcurl request");
            transfers_.pop_back();
            return;
        }
        const auto setopt = api_->easySetopt;
        // Only web addresses: a libcurl too old to be told so would follow any scheme.
        if (setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK) {
            fail(*request,
                 "this libcurl cannot be limited to http and https (7.85 or later needed)");
            transfers_.pop_back();
            return;
        }
        setopt(easy, CURLOPT_URL, transfer.url.c_str());
        setopt(easy, CURLOPT_NOSIGNAL, 1L);
        setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, totalTimeoutMs));
        setopt(easy, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
        // Redirects are ours to judge (redirectRefusal): libcurl follows none.
        setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kBodyLimit));
        setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        setopt(easy, CURLOPT_USERAGENT, "Strokewise");
        setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
        setopt(easy, CURLOPT_WRITEFUNCTION, collect);
        setopt(easy, CURLOPT_WRITEDATA, &transfer);
        setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
        setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_slist* lines = nullptr;
        const auto addLine = [&lines, this](const std::string& line) {
            curl_slist* longer = api_->slistAppend(lines, line.c_str());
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
            setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(transfer.postBody.size()));
            setopt(easy, CURLOPT_POSTFIELDS, transfer.postBody.c_str());
        }
        for (const auto& [name, value] : request->headers) {
            listMade = listMade && addLine(name + ": " + value);
        }
        transfer.headers = ListPtr(lines, ListDeleter{api_});
        if (!listMade) {
            fail(*request, "could not make the request headers");
            transfers_.pop_back();
            return;
        }
        if (lines != nullptr) {
            setopt(easy, CURLOPT_HTTPHEADER, lines);
        }
        if (api_->multiAdd(multi_.get(), easy) != CURLM_OK) {
            fail(*request, "could not queue the request");
            transfers_.pop_back();
        }
    }

    void finish(Transfer& transfer, CURLcode result) {
        HttpRequest& request = *transfer.request;
        if (result != CURLE_OK) {
            std::string error = api_->easyStrerror(result);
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
        api_->easyGetinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status);
        if (redirectStatus(status)) {
            char* location = nullptr;
            api_->easyGetinfo(transfer.easy.get(), CURLINFO_REDIRECT_URL, &location);
            const std::string refusal =
                redirectRefusal(*api_, request, transfer.url, status, location, transfer.redirects);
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

    Log* log_;
    std::string libraryName_;
    bool loadTried_ = false;
    std::string unavailable_;  // why no request can be made, once that is known
    const CurlApi* api_ = nullptr;
    std::optional<CurlLibrary> global_;
    MultiPtr multi_;
    // A list, so a transfer stays where libcurl's pointers into it (write data, error text) point.
    std::list<Transfer> transfers_;
};

}  // namespace

std::unique_ptr<HttpClient> createHttpClient(Log* log, const std::string& library) {
    return std::make_unique<CurlHttpClient>(log, library);
}

}  // namespace sw::platform
