#pragma once

#include <memory>
#include <string>

namespace leaderboard {

// Whether a social network's access token belongs to a social id: how a reinstalled game, which
// has lost its secret, proves it is the player it registers as.
class Verifier {
  public:
    enum class Verdict { confirmed, refused, unavailable };
    virtual ~Verifier() = default;
    virtual Verdict verify(const std::string& accessToken, const std::string& socialId) = 0;
};

// Posts the form "access_token=TOKEN" to `url` and confirms the id when the reply is 200 with a
// JSON object whose string member "id" is the social id. No reply within `timeoutMilliseconds`,
// or any other status than 200 or 4xx, is `unavailable`; a redirect is not followed.
std::unique_ptr<Verifier> makeHttpVerifier(std::string url, long timeoutMilliseconds = 3000);

}  // namespace leaderboard
