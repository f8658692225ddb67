#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/types.h"
#include "online/leaderboard_manager.h"

namespace sw {
class Text;
}

// One of the player's ranks: a level index and the place on its board.
struct BestRank {
    std::int32_t level = 0;
    std::int32_t rank = 0;
};
// One row of a level's board as shown: its place (ties share one), name, score, and whether it
// is the player's own.
struct BoardRow {
    std::int32_t place = 0;
    std::string name;
    std::string score;
    bool own = false;
};

// The player's ranks on `gameID`, best first (then by level), at most `limit`; records without a
// level or rank are skipped.
std::vector<BestRank> bestRanks(const GetScoresWithRanking_Response& response,
                                const std::string& gameID, std::size_t limit);
// A board as rows, best first as the service sends it; `playerID` marks the player's own.
std::vector<BoardRow> boardRows(const GetLeaderboard_Response& response, std::int32_t playerID);
// A player's name fit for a row: at most `length` characters (then "…"), control characters as
// spaces, invalid UTF-8 dropped; "Player" when nothing is left.
std::string rowName(std::string_view name, std::size_t length);

// The level menu's Ranks view on "RanksPanel": the player's best ranks (a tap shows that level's
// board) and one level's top 10 with the player's own row marked; arrows step the level. Signed
// out or offline, each part says so in plain words. Every request runs on the leaderboard's
// routines with its time-out, so no frame waits; a reply for a view closed (or a level left)
// since it was asked is dropped.
//
// The builder makes the rows: "bestRow<i>" with the labels "level" and "rank", "topRow<i>" with
// "place", "name" and "score"; the labels "lb_bestStatus", "lb_topTitle", "lb_topStatus"; and
// the button "btnRanksSignIn".
class RanksPanel : public sw::ComponentOf<RanksPanel> {
  public:
    static constexpr std::size_t kBestRows = 5;
    static constexpr std::int32_t kTopRows = 10;

    // The look of a row, set in the scene.
    sw::Color rowColor{1, 1, 1, 0.06f};
    sw::Color ownRowColor{0.15f, 0.82f, 0.67f, 0.35f};
    sw::Color selectedRowColor{1, 1, 1, 0.16f};

    void open();
    void close();
    // Shows that level's board (the index is held to the levels there are).
    void showLevel(std::int32_t level);
    void previousLevel() { showLevel(level_ - 1); }
    void nextLevel() { showLevel(level_ + 1); }
    // A tap on a row of the best ranks.
    void bestRowPressed(sw::GameObject& row);
    // The view's own "Sign in" ("btnRanksSignIn"), shown while signed out: the social login,
    // then the ranks once the player is registering.
    void signIn();
    static constexpr double kSignInWait = 180;  // real seconds the view waits for the login
    std::int32_t level() const { return level_; }

    void onKey(std::string_view key) override;

  private:
    void askBest();
    void showBest(const std::optional<GetScoresWithRanking_Response>& response);
    void showBoard(const std::optional<GetLeaderboard_Response>& response);
    sw::Text* label(const char* name) const;
    void setBestStatus(const std::string& text);
    void setTopStatus(const std::string& text);
    void clearBestRows();
    void clearTopRows();
    void markSelectedBest();
    void showSignIn(bool shown);
    sw::Routine waitForSignIn(int asked);

    std::int32_t level_ = 0;
    // Bumped by every request and by closing; a reply that carries an older number is dropped.
    int bestAsked_ = 0;
    int topAsked_ = 0;
    std::vector<BestRank> best_;
    static std::tuple<std::int32_t, std::int32_t, std::int32_t> shownProgress();
    std::tuple<std::int32_t, std::int32_t, std::int32_t> progressAtOpen_;
};
