#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime.h"
#include "engine/social_network.h"
#include "engine/ui.h"
#include "online/facebook_manager.h"
#include "online/game_center.h"
#include "online/leaderboard_manager.h"
#include "online/win_rank.h"
#include "puzzle/puzzle_hooks.h"
#include "scenes/style.h"

namespace {

// Keeps its root drawn above the scene built after it; where the scene fades in and out under a
// black mask, its controls move into the scene's canvas just under that mask, so they fade with
// the menu instead of standing on the black.
class DrawnOnTop : public sw::ComponentOf<DrawnOnTop> {
  public:
    void start() override {
        gameObject().setAsLastSibling();
        sw::GameObject* canvas = runtime().find("Canvas");
        sw::GameObject* mask = canvas != nullptr ? canvas->child("mask") : nullptr;
        if (mask == nullptr) {
            return;
        }
        std::vector<sw::GameObject*> controls;
        for (const auto& child : gameObject().children()) {
            controls.push_back(child.get());
        }
        for (sw::GameObject* control : controls) {
            control->setParent(canvas);
        }
        mask->setAsLastSibling();
    }
};

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The dump's "online" member: the leaderboard player, its wins not yet sent and the social
// login, for scripts.
std::string onlineState(sw::Runtime& runtime) {
    std::string text = "{";
    if (LeaderboardManager* board = LeaderboardManager::Instance()) {
        text += "\"playerID\":" + std::to_string(board->playerID) +
                ",\"playerName\":" + quoted(board->playerName) +
                ",\"isAddingPlayerToDB\":" + (board->isAddingPlayerToDB ? "true" : "false") +
                ",\"pendingScores\":" + std::to_string(board->PendingScoreCount()) + ",";
    }
    const sw::SocialNetwork* network = runtime.service<sw::SocialNetwork>();
    text += std::string("\"socialLoggedIn\":") +
            (network != nullptr && network->isLoggedIn() ? "true" : "false");
    if (FacebookManager* manager = FacebookManager::Instance()) {
        text += ",\"invitableFriends\":" + std::to_string(manager->facebookUserFriends.size());
    }
    return text + "}";
}

void makeShareButton(sw::Runtime& runtime) {
    sw::GameObject& bar = runtime.createObject("SocialBar");
    bar.addComponent<sw::Canvas>();
    bar.addComponent<DrawnOnTop>();
    bar.setLocalPosition({sw::Canvas::referenceWidth / 2, sw::Canvas::referenceHeight / 2, 0});
    bar.setSize({sw::Canvas::referenceWidth, sw::Canvas::referenceHeight});
    sw::Button& share = style::makeButton(runtime, "btnShare", bar, {250, 570}, {170, 70}, "Share",
                                          style::kButton, 28);
    share.gameObject().addComponent<ShareButton>();
    share.gameObject().addComponent<sw::Anchor>(sw::Anchor::Edge::Top);
}

}  // namespace

// The leaderboard client and the social network's manager, persistent from their first
// placement (a later copy removes itself); the game-services hooks; the win panel's share; the
// win's score sent to the leaderboard (and the rank it earns shown); and on the main menu a
// share button, which signs the player in first.
void placeOnlineObjects(sw::Runtime& runtime) {
    runtime.createObject("LeaderboardManager").addComponent<LeaderboardManager>();
    runtime.createObject("FacebookManager").addComponent<FacebookManager>();
    GameCenter::installGameCenterHooks(runtime);
    PuzzleHooks& hooks = runtime.singleton<PuzzleHooks>();
    if (!hooks.sharePressed) {
        hooks.sharePressed = [] {
            if (FacebookManager* manager = FacebookManager::Instance()) {
                manager->ShareGame();
            }
        };
    }
    if (!hooks.levelWon) {
        hooks.levelWon = [&runtime](std::int32_t level, std::int32_t score, std::int32_t stars) {
            WinRank::levelWon(runtime, level, score, stars);
        };
    }
    runtime.addDumpSection("online", [&runtime] { return onlineState(runtime); });
    if (runtime.sceneName() == "MainMenu") {
        makeShareButton(runtime);
    }
}
