// The leaderboard service's reply decoders: any bytes as a registration reply and as the two
// list replies, and the log text of what they decode.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "online/leaderboard_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    (void)decodePlayerID(std::string_view(reply));
    (void)decodeLeaderboard(reply);
    if (auto ranked = decodeScoresWithRanking(reply)) {
        (void)describeScores(*ranked);
    }
    return 0;
}
