#pragma once

#include <string>
#include <vector>

#include "http_server.h"

namespace leaderboard {

// The client a request comes from: the socket's peer, or, when the peer is one of `proxies`, the
// address that proxy appended to X-Forwarded-For (the last one of the last such header; anything
// before it the client may have written itself). A forwarded value that is not a numeric address
// leaves the peer.
std::string clientAddress(const HttpRequest& request, const std::vector<std::string>& proxies);

// The key of an address's rate bucket: an IPv4 address as it is, an IPv6 address's /64 (what one
// home network gets), anything else as it is.
std::string addressKey(const std::string& address);

// True for a numeric IPv4 or IPv6 address.
bool numericAddress(const std::string& text);

}  // namespace leaderboard
