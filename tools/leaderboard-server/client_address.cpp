/*
 * Works on addresses as text, with inet_pton deciding what is numeric: clientAddress falls back to
 * the socket's peer, and addressKey folds IPv6 neighbours into one key.
 */
#include "client_address.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>

namespace leaderboard {

std::string clientAddress(const HttpRequest& request, const std::vector<std::string>& proxies) {
    if (std::find(proxies.begin(), proxies.end(), request.peerAddress) == proxies.end()) {
        return request.peerAddress;
    }
    // Several header lines read as one list: the proxy's own hop is in the last of them.
    const std::string* forwarded = nullptr;
    // There is no early exit, so a later matching header replaces an earlier one.
    for (const auto& [name, value] : request.headers) {
        if (strcasecmp(name.c_str(), "X-Forwarded-For") == 0) {
            forwarded = &value;
        }
    }
    if (forwarded == nullptr) {
        return request.peerAddress;
    }
    const std::size_t comma = forwarded->rfind(',');
    std::string last = comma == std::string::npos ? *forwarded : forwarded->substr(comma + 1);
    last.erase(0, last.find_first_not_of(" \t"));
    // A blank value is already empty here: npos + 1 wraps to 0, and numericAddress then rejects
    // the empty text.
    last.erase(last.find_last_not_of(" \t") + 1);
    return numericAddress(last) ? last : request.peerAddress;
}

std::string addressKey(const std::string& address) {
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) {
        return address;
    }
    // Clearing the last 8 of 16 bytes leaves the /64 prefix; printing it anew gives different
    // spellings one key.
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

bool numericAddress(const std::string& text) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 ||
           inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

}  // namespace leaderboard
