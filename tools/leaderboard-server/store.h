#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;

namespace leaderboard {

// What a request comes to: a status and the reply text.
struct Outcome {
    int status = 200;
    std::string body;
};

// The service's data in one SQLite file (WAL): players, and one best score per player, game and
// level. Every operation is one transaction over prepared statements; calls from the server's
// threads take turns.
class Store {
  public:
    // Opens or creates the file; on failure `error` says why and ok() is false.
    Store(const std::string& path, std::string& error);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    bool ok() const { return db_ != nullptr; }

    // Registers a social-network id (again: the same id, the name updated). Answers the id.
    Outcome addPlayer(const std::string& facebookId, const std::string& name);
    // Keeps the score when it beats the player's best of that level; `force` stores it anyway.
    Outcome addScore(int playerID, const std::string& gameID, int level, int score, int stars,
                     bool force);
    Outcome getScores(int playerID, const std::string& gameID);
    Outcome getScoresWithRanking(int playerID, const std::string& gameID);
    Outcome getLeaderboard(const std::string& gameID, int level, int limit);
    Outcome getMaxLevels(const std::string& gameID, const std::vector<std::string>& facebookIDs);

  private:
    struct Statement;
    Statement& statement(const char* sql);
    bool playerExists(int playerID);
    // Runs `work` inside BEGIN IMMEDIATE ... COMMIT; a database fault rolls back and is a 500.
    template <class Work>
    Outcome transaction(Work work);

    ::sqlite3* db_ = nullptr;
    std::vector<std::unique_ptr<Statement>> statements_;
    std::mutex lock_;
};

}  // namespace leaderboard
