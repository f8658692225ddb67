// Which client a request is counted against: the socket's peer, or what a trusted proxy says.
#include <gtest/gtest.h>

#include "client_address.h"

namespace {

// Headers keep their order and spelling, so a case can repeat a header or write its name in lower
// case.
leaderboard::HttpRequest from(const std::string& peer,
                              std::vector<std::pair<std::string, std::string>> headers) {
    leaderboard::HttpRequest request;
    request.peerAddress = peer;
    request.headers = std::move(headers);
    return request;
}

TEST(ClientAddress, OnlyATrustedProxyNamesTheClientAndOnlyByTheAddressItAppended) {
    const std::vector<std::string> proxies = {"10.0.0.5", "::1"};
    struct Case {
        const char* what;
        leaderboard::HttpRequest request;
        const char* client;
    };
    const std::vector<Case> cases = {
        {"a client speaking for itself", from("203.0.113.7", {{"X-Forwarded-For", "1.2.3.4"}}),
         "203.0.113.7"},
        {"the proxy's hop", from("10.0.0.5", {{"X-Forwarded-For", "198.51.100.2"}}),
         "198.51.100.2"},
        {"a list the client began",
         from("10.0.0.5", {{"x-forwarded-for", "6.6.6.6, 198.51.100.2"}}), "198.51.100.2"},
        {"the last of several lines",
         from("10.0.0.5", {{"X-Forwarded-For", "6.6.6.6"}, {"X-Forwarded-For", " 198.51.100.3 "}}),
         "198.51.100.3"},
        {"an IPv6 client behind an IPv6 proxy", from("::1", {{"X-Forwarded-For", "2001:db8::9"}}),
         "2001:db8::9"},
        {"no header", from("10.0.0.5", {}), "10.0.0.5"},
        {"a name, not an address", from("10.0.0.5", {{"X-Forwarded-For", "evil.example"}}),
         "10.0.0.5"},
        {"an empty last entry", from("10.0.0.5", {{"X-Forwarded-For", "1.2.3.4,"}}), "10.0.0.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leaderboard::clientAddress(c.request, proxies), c.client) << c.what;
    }
}

TEST(ClientAddress, AnIPv6ClientsBucketIsItsSlash64) {
    // An IPv4 address is its own key, with no grouping.
    EXPECT_EQ(leaderboard::addressKey("192.0.2.1"), "192.0.2.1");
    // A /64 is the first four of the eight groups, so 2001:db8:1:2 remains and the last four are
    // dropped.
    EXPECT_EQ(leaderboard::addressKey("2001:db8:1:2:aaaa:bbbb:cccc:dddd"), "2001:db8:1:2::/64");
    // Short forms must be expanded before they are cut: both addresses end in different host parts
    // but share the first four groups.
    EXPECT_EQ(leaderboard::addressKey("2001:db8:1:2::1"),
              leaderboard::addressKey("2001:db8:1:2::2"));
    EXPECT_NE(leaderboard::addressKey("2001:db8:1:2::1"),
              leaderboard::addressKey("2001:db8:1:3::1"));
    // Text that is no address comes back unchanged as its own key.
    EXPECT_EQ(leaderboard::addressKey("?"), "?");
}

}  // namespace
