/*
 * Builds HTTP requests and handles the text around them. get and postForm both fill in a request
 * and pass it to send, which decides how it travels; the offline client's send fails it on the
 * spot. headerLine splits raw reply lines into pairs, and replyHeader looks names up in a
 * request's stored reply headers.
 */
#include "engine/http.h"

#include <cctype>
#include <cstdio>

namespace sw {

// The first match wins, and an absent header looks the same as one with an empty value.
std::string HttpRequest::replyHeader(std::string_view name) const {
    const auto same = [name](const std::string& other) {
        if (other.size() != name.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            // std::tolower is undefined for negative values, which a non-ASCII byte has where char
            // is signed.
            if (std::tolower(static_cast<unsigned char>(other[i])) !=
                std::tolower(static_cast<unsigned char>(name[i]))) {
                return false;
            }
        }
        return true;
    };
    for (const auto& [header, value] : replyHeaders) {
        if (same(header)) {
            return value;
        }
    }
    return "";
}

std::shared_ptr<HttpRequest> HttpClient::get(const std::string& url, HttpOptions options) {
    HttpRequest request;
    request.method = "GET";
    request.url = url;
    request.headers = std::move(options.headers);
    request.timeoutSeconds = options.timeoutSeconds;
    return send(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::postForm(const std::string& url, HttpForm fields,
                                                  HttpOptions options) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.form = std::move(fields);
    request.headers = std::move(options.headers);
    request.timeoutSeconds = options.timeoutSeconds;
    return send(std::move(request));
}

// The request is already done when the caller gets it, and `sent_` shares the same object.
std::shared_ptr<HttpRequest> OfflineHttpClient::send(HttpRequest request) {
    auto sent = std::make_shared<HttpRequest>(std::move(request));
    sent->networkError = true;
    sent->error = "no network";
    sent->done = true;
    sent_.push_back(sent);
    return sent;
}

std::optional<std::pair<std::string, std::string>> headerLine(std::string_view line) {
    const auto colon = line.find(':');
    // Drops status lines, the blank line after the headers and lines without a name.
    if (colon == std::string_view::npos || colon == 0 || line.rfind("HTTP/", 0) == 0) {
        return std::nullopt;
    }
    const auto trimmed = [](std::string_view text) {
        const auto first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) {
            return std::string();
        }
        return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
    };
    std::string name = trimmed(line.substr(0, colon));
    for (char& c : name) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Only the first colon splits, so "Host: a:80" gives "host" and "a:80".
    return std::pair{std::move(name), trimmed(line.substr(colon + 1))};
}

// Works byte by byte in the form style: "a b&c" becomes "a+b%26c", and a two-byte UTF-8 letter
// becomes two escapes.
std::string urlEncode(const std::string& text) {
    std::string encoded;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            // Holds the percent sign, two hex digits and the terminating null exactly.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            encoded += hex;
        }
    }
    return encoded;
}

}  // namespace sw
