/*
 * Sends the score of a won level and then shows the player's rank on that board on a pill. The
 * static entry point finds the live component through a runtime singleton, which the component
 * fills on waking and clears when destroyed. The ranks are asked for only in the callback of the
 * queued win, and the reply becomes one line of text. Both callbacks hold the component weakly and
 * test it before use.
 */
#include "online/win_rank.h"

#include "engine/runtime.h"
#include "engine/ui.h"

namespace {

struct LiveWinRank {
    sw::Weak<WinRank> instance;
};

sw::Text* labelOf(sw::GameObject& pill) {
    sw::GameObject* text = pill.child("text");
    return text != nullptr ? text->getComponent<sw::Text>() : nullptr;
}

}  // namespace

std::optional<std::string> bestRankLine(const GetScoresWithRanking_Response& response,
                                        std::int32_t level, const std::string& gameID) {
    for (const auto& score : response.scores) {
        // A level that cannot be decoded is an empty optional, which equals no level, so the
        // record is passed over.
        if (score.g != gameID || decodeRecordNumber(score.l) != level) {
            continue;
        }
        const auto rank = decodeRecordNumber(score.r);
        // The first matching record decides: if its rank is unusable, later ones are not tried.
        if (!rank || *rank < 1) {
            return std::nullopt;
        }
        std::string line = "Best on this board: #" + std::to_string(*rank);
        const auto players = decodeRecordNumber(score.c);
        // Rank 3 of 40 players gives "#3 of 40"; a count of 2 contradicts the rank and leaves
        // "#3".
        if (players && *players >= *rank) {
            line += " of " + std::to_string(*players);
        }
        return line;
    }
    return std::nullopt;
}

void WinRank::levelWon(sw::Runtime& runtime, std::int32_t level, std::int32_t score,
                       std::int32_t stars) {
    LeaderboardManager* board = LeaderboardManager::Instance();
    if (board == nullptr || !board->SignedIn()) {
        return;
    }
    sw::Weak<WinRank> target;
    // Without a live component the target stays empty: the win is still sent, and only the rank
    // query is left out.
    if (runtime.hasSingleton<LiveWinRank>()) {
        target = runtime.singleton<LiveWinRank>().instance;
    }
    // Through the queue: a win that cannot reach the service now is sent when it answers again.
    board->SendWin(level, score, stars, [target, level] {
        LeaderboardManager* sent = LeaderboardManager::Instance();
        if (sent == nullptr || target.get() == nullptr || !sent->IsValidPlayer()) {
            return;  // the panel has gone, or the player with it: nobody to show a rank to
        }
        // Copied, so the reply is matched against the game that was current when the ranks were
        // asked for.
        const std::string gameID = sent->gameID;
        sent->GetScoresWithRanking([target, level, gameID](auto response) {
            WinRank* rank = target.get();
            if (rank == nullptr || !response) {
                return;
            }
            if (auto line = bestRankLine(*response, level, gameID)) {
                rank->show(*line);
            }
        });
    });
}

void WinRank::awake() {
    runtime().singleton<LiveWinRank>().instance = this;
    if (auto* pill = gameObject().getComponent<sw::Image>()) {
        pill->setEnabled(false);
    }
    if (sw::Text* label = labelOf(gameObject())) {
        label->text.clear();
    }
}

void WinRank::onDestroy() {
    auto& live = runtime().singleton<LiveWinRank>();
    // A newer component may have registered already; its entry must stay.
    if (live.instance.get() == this) {
        live.instance = nullptr;
    }
}

void WinRank::show(const std::string& line) {
    shown_ = line;
    if (auto* pill = gameObject().getComponent<sw::Image>()) {
        pill->setEnabled(true);
    }
    if (sw::Text* label = labelOf(gameObject())) {
        label->text = line;
    }
}
