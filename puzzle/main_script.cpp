/*
 * Runs the puzzle screen from loaded level text to the way out. start() waits for the level loader
 * if need be, then startUp() lets initData() ask for the level; the text comes back through
 * levelDataCallBack(), which lays out copies of the two scene templates as dots and bars. From
 * then on GameData is the shared state: dot taps count nLink down and call gameWin() at zero, and
 * isWin stops the one-second clock. A retry is clearGame() followed by initData(), in that order,
 * because both boards use the same object names.
 */
#include "puzzle/main_script.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "core/level_data.h"
#include "engine/numbers.h"
#include "engine/runtime.h"
#include "puzzle/puzzle_hooks.h"
#include "puzzle/pylo_node.h"
#include "puzzle/win_panel.h"

namespace {

constexpr float kRadiansToDegrees = 57.29578f;

std::optional<std::int32_t> parseInt32(std::string_view text) {
    return sw::parseWholeNumber<std::int32_t>(text);
}

// A stream writes 720 as "720", where std::to_string would give "720.000000".
std::string canvasSizeText(float w, float h) {
    std::ostringstream text;
    text << "(" << w << ", " << h << ")";
    return text.str();
}

// Holds awake and enable of the new objects until the whole board exists: one pass over the
// scene at the end instead of one per copied template.
class LifecycleHold {
  public:
    explicit LifecycleHold(sw::Runtime& runtime) : runtime_(runtime) { runtime_.holdLifecycle(); }
    ~LifecycleHold() { runtime_.releaseLifecycle(); }
    // A copy would release the same hold a second time.
    LifecycleHold(const LifecycleHold&) = delete;
    LifecycleHold& operator=(const LifecycleHold&) = delete;

  private:
    sw::Runtime& runtime_;
};

// Index 4 reads "Level 5 (index 4)". The sum is made in long long so that the largest index cannot
// overflow.
std::string levelName() {
    const std::int32_t clv = GameData::getInstance().cLevel;
    return "Level " + std::to_string(static_cast<long long>(clv) + 1) + " (index " +
           std::to_string(clv) + ")";
}

// Null both when the object is missing and when it has no Button, so callers need one test.
sw::Button* buttonNamed(sw::Runtime& runtime, std::string_view name) {
    sw::GameObject* object = runtime.find(name);
    return object != nullptr ? object->getComponent<sw::Button>() : nullptr;
}

}  // namespace

void MainScript::start() {
    sw::Runtime& rt = runtime();
    nodeOrigin = rt.find("nodeOri");
    linkLine = rt.find("linkLine");
    // The templates are hidden here, which is why each copy is switched on after it is made.
    if (sw::GameObject* node = nodeOrigin.get()) {
        node->setActive(false);
    }
    if (sw::GameObject* link = linkLine.get()) {
        link->setActive(false);
    }
    sw::GameObject* loaderObject = rt.find("LevelData");
    auto* loader =
        loaderObject != nullptr ? loaderObject->getComponent<LevelData::LevelData>() : nullptr;
    // With no loader there is nothing to wait for: startUp() runs at once and initData() logs the
    // lack.
    if (loader != nullptr && !loader->finishedReading()) {
        // The level file is still on its way (an HTTP read): build once it has arrived.
        rt.startRoutine(*this, waitForLevels());
        return;
    }
    startUp();
}

sw::Routine MainScript::waitForLevels() {
    sw::GameObject* loaderObject = runtime().find("LevelData");
    sw::Weak<LevelData::LevelData> loader =
        loaderObject != nullptr ? loaderObject->getComponent<LevelData::LevelData>() : nullptr;
    // The wait also ends when the loader is destroyed or disabled, since it might then never
    // finish; the screen still starts, with or without a board. The lambda may hold loader by
    // reference because the local lives in the coroutine's frame across the wait.
    co_await sw::waitUntil([&loader] {
        const LevelData::LevelData* alive = loader.get();
        return alive == nullptr || alive->finishedReading() || !alive->isActiveAndEnabled();
    });
    startUp();
}

void MainScript::startUp() {
    // A new visit of the screen: the hints reveal from the first step again. A retry keeps what
    // was revealed (initData alone).
    if (auto& reset = runtime().singleton<PuzzleHooks>().resetTipPanel) {
        reset();
    }
    // The clock's first tick comes a second later, so refreshView() has found timeTxt by then.
    initData();
    refreshView();
    runtime().startRoutine(*this, waitAsecond());
    fadeOut();
}

void MainScript::onKey(std::string_view key) {
    if (key == "escape") {
        navigate("btnMenu");
    }
}

// Shared by the first start and by a retry, so anything that must happen once per visit belongs in
// startUp(). It leaves timeCount alone: a retry gets no new time.
void MainScript::initData() {
    if (!nodes) {
        nodes.emplace();
    }
    GameData& data = GameData::getInstance();
    // The reset has to come before the level is requested, because building the board sets nLink.
    data.resetData();
    data.main = this;
    canvas = gameObject().getComponentInParent<sw::Canvas>();
    if (sw::GameObject* loader = runtime().find("LevelData")) {
        if (auto* levels = loader->getComponent<LevelData::LevelData>()) {
            levels->GetLevelData(data.cLevel);
        }
    } else {
        runtime().log().info(levelName() + ": there is no level loader \"LevelData\"");
    }
    // Judged after the request: an empty nodes list means that no board came of it, whatever the
    // cause.
    showBoardState();
}

void MainScript::showBoardState() {
    if (sw::GameObject* message = noBoardMessage.get()) {
        message->setActive(nodes->empty());
    }
}

void MainScript::refreshView() {
    sw::Runtime& rt = runtime();
    const std::int32_t cLevel = GameData::getInstance().cLevel;
    if (sw::GameObject* label = rt.find("lb_level")) {
        if (sw::Text* text = label->getComponent<sw::Text>()) {
            text->text = "LEVEL " + std::to_string(static_cast<long long>(cLevel) + 1);
        }
    }
    if (cLevel > 0) {
        if (sw::GameObject* instruction = rt.find("lb_ins")) {
            instruction->setActive(false);
        }
    }
    sw::GameObject* clock = rt.find("timeTxt");
    timeTxt = clock != nullptr ? clock->getComponent<sw::Text>() : nullptr;
}

void MainScript::levelDataCallBack(const std::string& lvDataOri) {
    sw::Runtime& rt = runtime();
    ParsedBoard parsed = parseLevelBoard(lvDataOri);
    if (!parsed.board) {
        lvLinkData.clear();
        lvAnswerData.clear();
        rt.log().error(levelName() + ": " + sw::clipForLog(parsed.problem) + "; no board built");
        return;
    }
    LevelBoard& board = *parsed.board;
    sw::GameObject* nodeTemplate = nodeOrigin.get();
    sw::GameObject* linkTemplate = linkLine.get();
    const sw::Canvas* screen = canvas.get();
    if (nodeTemplate == nullptr || linkTemplate == nullptr || screen == nullptr ||
        linkTemplate->child("mc") == nullptr) {
        rt.log().info(levelName() + ": the scene has no board templates; no board built");
        return;
    }
    if (!nodes) {
        nodes.emplace();
    }
    lvLinkData = std::move(board.linkData);
    lvAnswerData = std::move(board.answerData);
    // The number of bars still to walk. PyloNode::OnClick takes one off for each new bar and wins
    // at 0, so 6 answer entries ask for 4 bars.
    GameData::getInstance().nLink = static_cast<std::int32_t>(lvAnswerData.size()) - 2;

    const sw::Vec2 size = screen->gameObject().size();
    const float w = size.x;
    const float h = size.y;
    rt.log().info(canvasSizeText(w, h));
    // Margins of 80 across and 360 down, or about two thirds of a canvas too small for them: a
    // width of 720 leaves 640, a width of 60 leaves 39.6.
    const float availableWidth = w > 80 ? w - 80 : w * 0.66f;
    const float availableHeight = h > 360 ? h - 360 : h * 0.66f;
    const float sx = availableWidth / static_cast<float>(board.maxX - board.minX);
    const float sy = availableHeight / static_cast<float>(board.maxY - board.minY);
    // One scale for both axes keeps the board's proportions. Factors 1.5 and 2 give 1.5, 0.5 and
    // 0.8 give 0.8, 0.7 and 1.4 give 0.7; 1 and 1.4 leave it at 1.
    float s = 1;
    if (sx > 1 && sy > 1) {
        s = std::min(sx, sy);
    } else if (sx < 1 && sy < 1) {
        s = std::max(sx, sy);  // the milder of the two shrinks
    } else if (sx < 1) {
        s = sx;
    } else if (sy < 1) {
        s = sy;
    }
    // The middle of the level's extent becomes the local origin. With x from 100 to 500, cx is
    // 300, and at scale 1.5 a dot at 500 lands at 300.
    const float cx = static_cast<float>(board.minX + board.maxX) * 0.5f;
    const float cy = static_cast<float>(board.minY + board.maxY) * 0.5f;

    // Lasts to the end of the function, so boardBuilt below runs while awake and enable of the new
    // objects are still held.
    const LifecycleHold hold(rt);
    sw::GameObject* parent = nodeTemplate->parent();
    std::vector<sw::GameObject*> made;
    made.reserve(board.nodes.size());
    for (const Node& record : board.nodes) {
        sw::GameObject& node = rt.instantiate(*nodeTemplate, parent);
        node.setActive(true);
        node.setLocalPosition(
            {s * (static_cast<float>(record.x) - cx), s * (static_cast<float>(record.y) - cy), 0});
        // Taps read the index back from this name to find a bar. Links address dots by their place
        // in made, counted from 1, so index and place must agree.
        node.setName("node_" + std::to_string(record.index));
        nodes->emplace_back(&node);
        made.push_back(&node);
    }

    sw::GameObject* linkParent = linkTemplate->parent();
    std::vector<sw::GameObject*> madeLinks;
    std::string firstEnd;
    for (std::size_t p = 0; p < lvLinkData.size(); ++p) {
        if (p % 2 == 0) {
            // Entries come in pairs, and an empty first end repeats the one before: "1", "2", "",
            // "3" joins 1 to 2 and 1 to 3.
            if (!lvLinkData[p].empty()) {
                firstEnd = lvLinkData[p];
            }
            continue;
        }
        // Both ends must be whole numbers from 1 to the number of dots: the results are used
        // untested, and less 1 they index made.
        const std::int32_t first = *parseInt32(firstEnd);
        const std::int32_t second = *parseInt32(lvLinkData[p]);
        const sw::GameObject& a = *made[first - 1];
        const sw::GameObject& b = *made[second - 1];
        const sw::Vec3 aWorld = a.position();
        const sw::Vec3 bWorld = b.position();
        sw::GameObject& link = rt.instantiate(*linkTemplate, linkParent);
        link.setActive(true);
        link.setPosition(
            {(aWorld.x + bWorld.x) / 2, (aWorld.y + bWorld.y) / 2, (aWorld.z + bWorld.z) / 2});
        // Smaller number first, whichever way the link was written: 7 and 3 give "linkLine_3_7",
        // the name PyloNode::OnClick builds for a walk in either direction.
        link.setName("linkLine_" + std::to_string(std::min(first, second)) + "_" +
                     std::to_string(std::max(first, second)));
        sw::GameObject& bar = *link.child("mc");
        const sw::Vec3 aLocal = a.localPosition();
        const sw::Vec3 bLocal = b.localPosition();
        // Length comes from local positions, while midpoint and angle use world ones. Dots 30 and
        // 40 apart on the two axes give d = 50 and a bar 64 long.
        const float d = std::hypot(aLocal.x - bLocal.x, aLocal.y - bLocal.y, aLocal.z - bLocal.z);
        bar.setSize({d + 14, 12});
        // The direction from b to a, in degrees: 45 when a lies equally far right of and above b.
        // It is added to the template's own rotation.
        const float turn = std::atan2(aWorld.y - bWorld.y, aWorld.x - bWorld.x) * kRadiansToDegrees;
        bar.setLocalRotation(bar.localRotation() + turn);
        madeLinks.push_back(&link);
        // Bars join the dots in nodes so that clearGame() destroys both.
        nodes->emplace_back(&link);
    }
    // Bars are drawn under the dots, the newest first, as one pass over the siblings.
    std::reverse(madeLinks.begin(), madeLinks.end());
    if (linkParent != nullptr) {
        linkParent->moveChildrenToFront(madeLinks);
    }
    if (const auto& built = rt.singleton<PuzzleHooks>().boardBuilt) {
        built();
    }
}

sw::Routine MainScript::waitAsecond() {
    co_await sw::waitSeconds(1);
    // Tested after the wait, so a win during that second leaves timeCount as gameWin() scored it.
    // Each run is one tick that starts the next; at 0 or after a win the chain ends.
    if (timeCount > 0 && !GameData::getInstance().isWin) {
        timeCount -= 1;
        runtime().startRoutine(*this, waitAsecond());
        if (sw::Text* label = timeTxt.get()) {
            label->text = std::to_string(timeCount);
        }
        if (const auto& ticked = runtime().singleton<PuzzleHooks>().clockTicked) {
            ticked(timeCount);
        }
    }
}

// With 18 links k is 14: up to 16 seconds earn 3 stars, up to 21 earn 2, up to 36 earn 1, and 37
// or more none.
std::int32_t MainScript::starsFor(std::int32_t links, std::int32_t secondsUsed) {
    // Single precision on purpose: 18 links give 14, not 15.
    const auto k = static_cast<std::int32_t>(static_cast<float>(links) / 1.2f);
    if (secondsUsed <= k + 2) {
        return 3;
    }
    if (secondsUsed <= k + 7) {
        return 2;
    }
    if (secondsUsed <= k + 22) {
        return 1;
    }
    return 0;
}

void MainScript::gameWin() {
    sw::Runtime& rt = runtime();
    GameManager::getInstance().playSfx("win");
    GameData& data = GameData::getInstance();
    data.isWin = true;
    const auto links = static_cast<std::int32_t>(lvLinkData.size()) / 2;
    // 120 is the starting value of timeCount and must change with it; 90 seconds left means 30
    // used.
    const std::int32_t stars = starsFor(links, 120 - timeCount);
    // The last level wraps to 0, which cannot raise a levelPassed of 0 or more. Replaying an early
    // level does not lower it either.
    const std::int32_t next = data.cLevel < GameData::totalLevel - 1 ? data.cLevel + 1 : 0;
    sw::PrefsStore& prefs = rt.prefs();
    if (data.levelPassed < next) {
        prefs.setInt("levelPassed", next);
        data.levelPassed = next;
    }
    const std::string level = std::to_string(data.cLevel);
    // Compared before the store below overwrites the old best. An equal score is no new best, nor
    // is a first win with 0 seconds left, as a missing score counts as 0.
    newBest_ = prefs.getInt("levelScore_" + level, 0) < timeCount;
    if (newBest_) {
        prefs.setInt("levelScore_" + level, timeCount);
        prefs.setInt("levelStar_" + level, stars);
        if (data.cLevel >= 0 && static_cast<std::size_t>(data.cLevel) < data.lvStar.size()) {
            data.lvStar[static_cast<std::size_t>(data.cLevel)] = stars;
        }
        // Added up after the new score is stored, so the total includes it, and put in bestScore
        // before submitGameCenter(), which is passed no score.
        std::int64_t sum = 0;
        for (std::int32_t i = 0; i < GameData::totalLevel; ++i) {
            sum += prefs.getInt("levelScore_" + std::to_string(i), 0);
        }
        data.bestScore = static_cast<std::int32_t>(sum);
        GameManager::getInstance().submitGameCenter();
    }
    if (auto& track = rt.singleton<PuzzleHooks>().trackLevelProgression) {
        track(data.cLevel);
    }
    if (auto& won = rt.singleton<PuzzleHooks>().levelWon) {
        won(data.cLevel, timeCount, stars);
    }
    ShowWinPanel(stars);
}

void MainScript::ShowWinPanel(std::int32_t starGet) {
    sw::Runtime& rt = runtime();
    if (sw::GameObject* panel = rt.find("PanelWin")) {
        winpanel = panel->getComponent<WinPanel>();
    }
    if (WinPanel* panel = winpanel.get()) {
        // The result is filled in only for a panel about to open. The best is read back from the
        // prefs, so it already includes this win, and newBest_ must have been set by gameWin().
        if (panel->canShow && !panel->isShowed) {
            const std::string key = "levelScore_" + std::to_string(GameData::getInstance().cLevel);
            panel->showResult({timeCount, rt.prefs().getInt(key, 0), newBest_});
        }
        panel->showHidePanel(starGet);
    }
    if (sw::Button* tip = buttonNamed(rt, "btnTip")) {
        // Stays off until clearGame() turns it on again.
        tip->interactable = false;
    }
}

void MainScript::clearGame() {
    sw::Runtime& rt = runtime();
    if (nodes) {
        for (const sw::Weak<sw::GameObject>& object : *nodes) {
            if (sw::GameObject* alive = object.get()) {
                // Destroyed at once, since a retry builds objects of the same names next and taps
                // look bars up by name. The templates are not in nodes, so they survive.
                rt.destroyNow(*alive);
            }
        }
        nodes->clear();
    }
    // With no head, the next tap starts a path instead of looking for a bar.
    PyloNode::currentNode().reset();
    if (sw::Button* tip = buttonNamed(rt, "btnTip")) {
        tip->interactable = true;
    }
}

void MainScript::OnRetryClick() {
    GameManager::getInstance().playSfx("click");
    clearGame();
    initData();
}

// A control with another name gets only the click sound.
void MainScript::buttonHandler(sw::GameObject& control) {
    GameManager::getInstance().playSfx("click");
    if (control.name() == "btnMain") {
        fadeIn("MainMenu");
    } else if (control.name() == "btnMenu") {
        fadeIn("LevelMenu");
    }
}

// Acts as a press of the named button, so the escape key gets the same sound and fade; without
// such a button nothing happens.
void MainScript::navigate(const std::string& name) {
    if (sw::GameObject* control = runtime().find(name)) {
        buttonHandler(*control);
    }
}

// Has no fade or click of its own, and works without a "particle" object.
void MainScript::loadMainScene() {
    if (sw::GameObject* particle = runtime().find("particle")) {
        particle->setActive(false);
    }
    runtime().loadScene("MainMenu");
}

void MainScript::loadLevelScene() {
    if (sw::GameObject* particle = runtime().find("particle")) {
        particle->setActive(false);
    }
    runtime().loadScene("LevelMenu");
}
