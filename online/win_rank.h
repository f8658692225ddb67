#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/object.h"
#include "online/leaderboard_manager.h"

namespace sw {
class Runtime;
}

// "Best on this board: #N of M" for `level` of `gameID` from a ranked reply ("#N" alone when the
// reply does not say how many players are ranked there); none when the reply has no rank for it.
std::optional<std::string> bestRankLine(const GetScoresWithRanking_Response& response,
                                        std::int32_t level, const std::string& gameID);

// The player's rank on the board just won, on a pill under the win panel's card ("lb_rank"):
// once the win's score has reached the leaderboard, the ranked query gives the line; offline or
// signed out nothing shows. The requests run on the leaderboard's routines, with its time-out;
// a reply that comes after the screen has gone is dropped.
class WinRank : public sw::ComponentOf<WinRank> {
  public:
    // Sends the win's score and, once it is in, asks for the player's ranks. Nothing without a
    // signed-in player (or one signing in).
    static void levelWon(sw::Runtime& runtime, std::int32_t level, std::int32_t score,
                         std::int32_t stars);

    void awake() override;
    void onDestroy() override;
    // Shows the pill with this line.
    void show(const std::string& line);
    // The line shown; empty while hidden.
    const std::string& shown() const { return shown_; }

  private:
    std::string shown_;
};
