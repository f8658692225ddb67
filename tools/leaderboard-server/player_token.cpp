/*
 * Makes player secrets, hashes them, compares the hashes and reads a secret out of a request
 * header. The hash covers the secret's text, not the bytes behind its digits, so the string
 * bearerToken returns can go straight to tokenHash. Making and hashing both report failure as an
 * empty string, which callers must check.
 */
#include "player_token.h"

#include <gnutls/crypto.h>
#include <gnutls/gnutls.h>

#include <strings.h>

#include <array>

namespace leaderboard {

namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        // High half first: the byte 0x3f becomes "3f".
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return text;
}

}  // namespace

std::string newPlayerToken() {
    std::array<unsigned char, 32> bytes{};
    // GNUTLS_RND_KEY: the generator's strongest level, for long-term keys.
    if (gnutls_rnd(GNUTLS_RND_KEY, bytes.data(), bytes.size()) != 0) {
        return "";
    }
    return hex(bytes.data(), bytes.size());
}

std::string tokenHash(std::string_view token) {
    std::array<unsigned char, 32> digest{};
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, token.data(), token.size(), digest.data()) != 0) {
        return "";
    }
    return hex(digest.data(), digest.size());
}

bool sameHash(std::string_view stored, std::string_view offered) {
    // Equal sizes also keep the loop below inside both strings.
    if (stored.empty() || stored.size() != offered.size()) {
        return false;  // every hash has the same length: this tells an attacker nothing
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Differing bits are gathered with no early exit, so one mismatch keeps the result
        // non-zero.
        difference |= static_cast<unsigned char>(stored[i] ^ offered[i]);
    }
    return difference == 0;
}

std::optional<std::string> bearerToken(const std::string* authorization) {
    constexpr std::string_view kScheme = "Bearer ";
    // A header holding just the scheme is refused by its size, and the scheme matches in any case.
    if (authorization == nullptr || authorization->size() <= kScheme.size() ||
        strncasecmp(authorization->c_str(), kScheme.data(), kScheme.size()) != 0) {
        return std::nullopt;
    }
    std::string token = authorization->substr(kScheme.size());
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t')) {
        token.pop_back();
    }
    // 256 characters are accepted, 257 are not.
    if (token.empty() || token.size() > 256) {
        return std::nullopt;
    }
    return token;
}

}  // namespace leaderboard
