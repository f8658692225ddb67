/*
 * Fills a panel with two lists fetched from the leaderboard, the player's best ranks and the top
 * rows of one level, and lets the player sign in from it. Opening asks for both lists; each
 * request takes a new number from its own counter, and a reply is drawn only while that number is
 * still current. The free functions filter, order and format the replies without touching the
 * scene, and the panel then writes the result into rows found by name. Closing raises both
 * counters, so a late reply changes nothing.
 */
#include "online/ranks_panel.h"

#include <algorithm>

#include "core/game_data.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "online/facebook_manager.h"

namespace {

const char* const kSignedOut = "You are not signed in. Sign in to see your ranks.";
const char* const kOffline = "The leaderboard cannot be reached right now. Try again later.";
const char* const kLoading = "Loading…";

// A missing object, child or Text component gives null, which setText ignores, so a scene without
// some label loses only that text.
sw::Text* labelIn(sw::GameObject* object, const char* name) {
    sw::GameObject* child = object != nullptr ? object->child(name) : nullptr;
    return child != nullptr ? child->getComponent<sw::Text>() : nullptr;
}

void setText(sw::Text* label, const std::string& text) {
    if (label != nullptr) {
        label->text = text;
    }
}

// The length of the UTF-8 sequence that starts with `lead`; 0 for a byte no sequence starts with.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms of
    // ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    // Leads from 0xF5 up would stand for code points beyond U+10FFFF.
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

}  // namespace

std::vector<BestRank> bestRanks(const GetScoresWithRanking_Response& response,
                                const std::string& gameID, std::size_t limit) {
    std::vector<BestRank> ranks;
    for (const auto& score : response.scores) {
        const auto level = decodeRecordNumber(score.l);
        const auto rank = decodeRecordNumber(score.r);
        // Levels are zero-based and ranks start at 1. A level that occurs twice in the reply is
        // kept twice.
        if (score.g != gameID || !level || !rank || *level < 0 || *level >= GameData::totalLevel ||
            *rank < 1) {
            continue;
        }
        ranks.push_back({*level, *rank});
    }
    // std::sort is not stable, so the level settles equal ranks: level 7 at #2, level 3 at #2 and
    // level 5 at #1 come out as levels 5, 3, 7.
    std::sort(ranks.begin(), ranks.end(), [](const BestRank& a, const BestRank& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.level < b.level;
    });
    // Cut only after sorting, so the entries kept are the best ones and not the first received.
    if (ranks.size() > limit) {
        ranks.resize(limit);
    }
    return ranks;
}

std::vector<BoardRow> boardRows(const GetLeaderboard_Response& response, std::int32_t playerID) {
    std::vector<BoardRow> rows;
    // Without a positive ID the text stays empty and no row is marked, not even one whose own ID
    // is empty.
    const std::string own = playerID > 0 ? std::to_string(playerID) : std::string();
    for (std::size_t i = 0; i < response.leaderboard.size(); ++i) {
        const auto& entry = response.leaderboard[i];
        BoardRow row;
        // Equal scores share a place, as the ranked query counts them.
        row.place = i > 0 && entry.s == response.leaderboard[i - 1].s
                        ? rows.back().place
                        : static_cast<std::int32_t>(i) + 1;
        row.name = rowName(entry.n, 16);
        row.score = entry.s;
        row.own = !own.empty() && entry.p == own;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Steps through the name one UTF-8 sequence at a time, so `length` counts code points rather than
// bytes and the cut never splits one. With a length of 2, "abc" gives "ab…" and "ab" stays whole.
std::string rowName(std::string_view name, std::size_t length) {
    std::string out;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        std::size_t size = sequenceLength(lead);
        // The size is checked against the end first, so the loop below cannot read past a sequence
        // that is cut short.
        bool valid = size > 0 && i + size <= name.size();
        for (std::size_t k = 1; valid && k < size; ++k) {
            valid = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        }
        if (!valid) {
            // Only one byte is skipped, so a good character right after a broken lead survives: E2
            // 41 still gives "A".
            ++i;  // a stray byte: dropped
            continue;
        }
        // Tested after validity, so broken bytes at the end of a name that just fits do not bring
        // on the "…".
        if (characters == length) {
            out += "…";
            break;
        }
        if (size == 1 && (lead < 0x20 || lead == 0x7F)) {
            out += ' ';
        } else {
            out.append(name.substr(i, size));
        }
        ++characters;
        i += size;
    }
    // Trims both ends: " Ann " has its first letter at 1 and its last at 3, so 3 characters are
    // taken.
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) {
        return "Player";
    }
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// --- the view

// What the level menu under the view shows of the progress: the open level, the total score and
// the stars.
std::tuple<std::int32_t, std::int32_t, std::int32_t> RanksPanel::shownProgress() {
    const GameData& data = GameData::getInstance();
    std::int32_t stars = 0;
    for (const std::int32_t star : data.lvStar) {
        stars += star;
    }
    return {data.levelPassed, data.bestScore, stars};
}

void RanksPanel::open() {
    // Taken anew at each opening, for close() to compare with.
    progressAtOpen_ = shownProgress();
    gameObject().setActive(true);
    runtime().setKeyFocus(this);
    const std::int32_t passed = GameData::getInstance().levelPassed;
    askBest();
    // Starts on the last level passed: 5 passed gives index 4, titled "Level 5". With none passed
    // the clamp gives index 0.
    showLevel(std::clamp(passed - 1, 0, GameData::totalLevel - 1));
}

void RanksPanel::close() {
    // A new number here also ends a waitForSignIn still running for this view.
    ++bestAsked_;
    ++topAsked_;
    // The focus is given up only if this panel still holds it, so another holder keeps it.
    if (runtime().keyFocus() == this) {
        runtime().setKeyFocus(nullptr);
    }
    gameObject().setActive(false);
    // Progress from the service came in while the view was open (a sign-in here): the level menu
    // under it is built again, so its buttons show it.
    if (shownProgress() != progressAtOpen_ && runtime().sceneName() == "LevelMenu") {
        runtime().log().info("Ranks: progress changed while open; the level menu is built again");
        runtime().loadScene("LevelMenu");
    }
}

void RanksPanel::onKey(std::string_view key) {
    if (key == "escape") {
        close();
    }
}

void RanksPanel::askBest() {
    // Taken before the early returns, so an older reply is dropped even when no new request goes
    // out.
    const int asked = ++bestAsked_;
    best_.clear();
    clearBestRows();
    LeaderboardManager* board = LeaderboardManager::Instance();
    if (board == nullptr) {
        setBestStatus(kOffline);
        return;
    }
    // Signed in, but the registration did not take (the service was away): it is tried again.
    board->RegisterAgainIfFailed();
    // A player still being registered passes this test, so the ranks are requested without a
    // second sign-in.
    if (!board->IsValidPlayer() && !board->isAddingPlayerToDB) {
        setBestStatus(kSignedOut);
        showSignIn(true);
        return;
    }
    showSignIn(false);
    setBestStatus(kLoading);
    // The weak reference covers a panel destroyed before the reply, the number one that was closed
    // or has asked again.
    sw::Weak<RanksPanel> self(this);
    board->GetScoresWithRanking([self, asked](auto response) {
        RanksPanel* panel = self.get();
        if (panel != nullptr && panel->bestAsked_ == asked) {
            panel->showBest(response);
        }
    });
}

void RanksPanel::showBest(const std::optional<GetScoresWithRanking_Response>& response) {
    const LeaderboardManager* board = LeaderboardManager::Instance();
    if (board == nullptr || !response) {
        // A player still to register is signed in: the service is what is missing.
        const bool signedOut = board != nullptr && !board->IsValidPlayer() && !board->SignedIn();
        setBestStatus(signedOut ? kSignedOut : kOffline);
        showSignIn(signedOut);
        return;
    }
    // best_ keeps the order of the rows on screen; bestRowPressed relies on that to turn a row's
    // number into a level.
    best_ = bestRanks(*response, board->gameID, kBestRows);
    setBestStatus(best_.empty() ? "No ranks yet: win a level to get one." : "");
    for (std::size_t i = 0; i < kBestRows; ++i) {
        sw::GameObject* row = gameObject().findDescendant("bestRow" + std::to_string(i));
        if (row == nullptr) {
            continue;
        }
        // With 3 ranks, rows 0 to 2 show and rows 3 and 4 are hidden.
        row->setActive(i < best_.size());
        if (i < best_.size()) {
            setText(labelIn(row, "level"), "Level " + std::to_string(best_[i].level + 1));
            setText(labelIn(row, "rank"), "#" + std::to_string(best_[i].rank));
        }
    }
    // Needed again here, since showLevel may have coloured the rows while best_ was still empty.
    markSelectedBest();
}

void RanksPanel::signIn() {
    FacebookManager* social = FacebookManager::Instance();
    if (social == nullptr || runtime().service<sw::SocialNetwork>() == nullptr) {
        setBestStatus("Signing in is not available right now.");
        return;
    }
    social->Login(false);
    // The sign-in sheet is the social network's; once the player is signing in with the
    // leaderboard, the ranks are asked for (and wait for the registration).
    runtime().startRoutine(*this, waitForSignIn(bestAsked_));
}

// Looks once a frame until the player is known, the time runs out or the number changes. Two
// presses can leave two of these running on one number; the first to succeed calls askBest, which
// raises the number and stops the other. A time-out leaves the status text as it was.
sw::Routine RanksPanel::waitForSignIn(int asked) {
    const double until = runtime().time().realTime() + kSignInWait;
    while (runtime().time().realTime() < until && bestAsked_ == asked) {
        const LeaderboardManager* board = LeaderboardManager::Instance();
        if (board != nullptr && (board->IsValidPlayer() || board->isAddingPlayerToDB)) {
            askBest();
            co_return;
        }
        co_await sw::nextFrame();
    }
}

void RanksPanel::showSignIn(bool shown) {
    if (sw::GameObject* button = gameObject().findDescendant("btnRanksSignIn")) {
        button->setActive(shown);
    }
}

void RanksPanel::bestRowPressed(sw::GameObject& row) {
    const std::string& name = row.name();
    const auto index = decodeRecordNumber(name.substr(std::string("bestRow").size()));
    // "bestRow2" stands for best_[2]. best_ is empty while ranks load, so the size is checked too.
    if (index && *index >= 0 && static_cast<std::size_t>(*index) < best_.size()) {
        showLevel(best_[static_cast<std::size_t>(*index)].level);
    }
}

// Recolours all the rows, so the earlier selection loses its mark without having to be remembered.
void RanksPanel::markSelectedBest() {
    for (std::size_t i = 0; i < kBestRows; ++i) {
        sw::GameObject* row = gameObject().findDescendant("bestRow" + std::to_string(i));
        auto* image = row != nullptr ? row->getComponent<sw::Image>() : nullptr;
        if (image != nullptr) {
            image->color =
                i < best_.size() && best_[i].level == level_ ? selectedRowColor : rowColor;
        }
    }
}

void RanksPanel::showLevel(std::int32_t level) {
    // The clamp stops the arrows at both ends: a step back from level 0 stays there and asks for
    // its board again.
    level_ = std::clamp(level, 0, GameData::totalLevel - 1);
    const int asked = ++topAsked_;
    setText(label("lb_topTitle"), "Level " + std::to_string(level_ + 1) + " · top 10");
    // The mark follows level_, not the board, so it moves at once without waiting for the reply.
    markSelectedBest();
    clearTopRows();
    LeaderboardManager* board = LeaderboardManager::Instance();
    if (board == nullptr) {
        setTopStatus(kOffline);
        return;
    }
    setTopStatus(kLoading);
    sw::Weak<RanksPanel> self(this);
    board->GetLeaderboard(
        level_,
        [self, asked](auto response) {
            RanksPanel* panel = self.get();
            if (panel != nullptr && panel->topAsked_ == asked) {
                panel->showBoard(response);
            }
        },
        kTopRows);
}

// No reply means the request failed; a reply without entries is a board nobody has scored on.
void RanksPanel::showBoard(const std::optional<GetLeaderboard_Response>& response) {
    if (!response) {
        setTopStatus(kOffline);
        return;
    }
    const LeaderboardManager* board = LeaderboardManager::Instance();
    // With no manager the ID is -1, which boardRows takes as no player, so no row is marked.
    const std::vector<BoardRow> rows =
        boardRows(*response, board != nullptr ? board->playerID : -1);
    setTopStatus(rows.empty() ? "No scores on this level yet. Be the first!" : "");
    for (std::int32_t i = 0; i < kTopRows; ++i) {
        sw::GameObject* row = gameObject().findDescendant("topRow" + std::to_string(i));
        if (row == nullptr) {
            continue;
        }
        const auto index = static_cast<std::size_t>(i);
        row->setActive(index < rows.size());
        if (index >= rows.size()) {
            continue;
        }
        const BoardRow& shown = rows[index];
        setText(labelIn(row, "place"), "#" + std::to_string(shown.place));
        setText(labelIn(row, "name"), shown.own ? shown.name + " (you)" : shown.name);
        setText(labelIn(row, "score"), shown.score);
        if (auto* image = row->getComponent<sw::Image>()) {
            // Colour and weight are set for other players' rows too, because the same rows serve
            // each board and would keep an old mark.
            image->color = shown.own ? ownRowColor : rowColor;
        }
        if (sw::Text* name = labelIn(row, "name")) {
            name->weight = shown.own ? sw::Text::Weight::Bold : sw::Text::Weight::Regular;
        }
    }
}

sw::Text* RanksPanel::label(const char* name) const {
    sw::GameObject* object = gameObject().findDescendant(name);
    return object != nullptr ? object->getComponent<sw::Text>() : nullptr;
}

void RanksPanel::setBestStatus(const std::string& text) {
    setText(label("lb_bestStatus"), text);
}

void RanksPanel::setTopStatus(const std::string& text) {
    setText(label("lb_topStatus"), text);
}

void RanksPanel::clearBestRows() {
    for (std::size_t i = 0; i < kBestRows; ++i) {
        if (sw::GameObject* row = gameObject().findDescendant("bestRow" + std::to_string(i))) {
            row->setActive(false);
        }
    }
}

void RanksPanel::clearTopRows() {
    for (std::int32_t i = 0; i < kTopRows; ++i) {
        if (sw::GameObject* row = gameObject().findDescendant("topRow" + std::to_string(i))) {
            row->setActive(false);
        }
    }
}
