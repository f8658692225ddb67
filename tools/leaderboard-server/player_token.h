#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace leaderboard {

// A player's secret: 32 random bytes from the system's generator as 64 lowercase hex digits.
// Empty when the generator fails (the caller answers 500 rather than hand out a weak secret).
std::string newPlayerToken();

// The SHA-256 of a secret as 64 lowercase hex digits: all the store ever keeps of it.
std::string tokenHash(std::string_view token);

// Whether two hashes are equal, in a time that does not depend on where they differ. An empty
// stored hash (a player from before secrets) matches nothing.
bool sameHash(std::string_view stored, std::string_view offered);

// The secret of an "Authorization: Bearer SECRET" header; none for any other form.
std::optional<std::string> bearerToken(const std::string* authorization);

}  // namespace leaderboard
