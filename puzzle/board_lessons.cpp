/*
 * Chooses a hint for the puzzle board, plays it and records in the prefs that it was learnt.
 * update() drives it: it waits until the board's first answer dot exists, chooses once for each
 * board, then each frame either ends the lesson because a stroke has begun or moves the pieces.
 * begin() and end() belong together, as the second restores the instruction that the first hid.
 * The animations are worked out afresh from elapsed_ and the dots' present positions, so no frame
 * builds on the one before.
 */
#include "puzzle/board_lessons.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/game_data.h"
#include "core/level_data.h"
#include "engine/runtime.h"
#include "puzzle/main_script.h"
#include "puzzle/pylo_node.h"

namespace {

constexpr const char* kStrokeCaption = "Tap a dot and slide along the bars";
constexpr const char* kStartCaption = "Start at a glowing dot";

// Where the finger stands in its loop: it shows, presses the first dot, slides along the bars,
// lifts and waits before it starts again.
constexpr double kAppear = 0.35;
constexpr double kPress = 0.45;
constexpr double kLift = 0.4;
constexpr double kPause = 0.9;

// The pieces between '_' of one part of a level text.
std::vector<std::string_view> entriesOf(std::string_view part) {
    // The pieces are views into the caller's text, which must outlive them. A closing '_' adds no
    // empty piece: "1_2_" gives "1" and "2".
    std::vector<std::string_view> entries;
    while (!part.empty()) {
        const std::size_t cut = part.find('_');
        entries.push_back(part.substr(0, cut));
        part = cut == std::string_view::npos ? std::string_view() : part.substr(cut + 1);
    }
    return entries;
}

// The name of the dot ("node_<index>") an image at the head of the path belongs to.
std::string dotIndexOf(const sw::Image& head) {
    const sw::GameObject* node = head.gameObject().parent();
    const std::string& name = node != nullptr ? node->name() : std::string();
    // 5 is the length of "node_". Any other parent, or none, gives an empty string.
    return name.rfind("node_", 0) == 0 ? name.substr(5) : std::string();
}

// Fades a piece: its outlines, and its fills unless it is a ring (drawn by its outline alone).
void setAlpha(sw::GameObject& root, float alpha, bool fills = true) {
    std::vector<sw::Image*> images;
    root.getComponentsInChildren<sw::Image>(images, true);
    for (sw::Image* image : images) {
        if (fills) {
            image->color.a = alpha;
        }
        image->outlineColor.a = alpha;
    }
}

double smooth(double t) {
    // The clamp keeps times past either end at 0 or 1. Between them the curve starts and stops
    // gently: 0.25 gives 0.15625 and 0.5 gives 0.5.
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

}  // namespace

std::vector<std::string> BoardLessons::oddDots(std::string_view levelText) {
    const std::size_t first = levelText.find('%');
    if (first == std::string_view::npos) {
        return {};
    }
    std::string_view links = levelText.substr(first + 1);
    // Without a second '%' the links run to the end of the text, which is the form chooseLesson()
    // passes in.
    links = links.substr(0, links.find('%'));
    std::map<std::string, int, std::less<>> degree;
    const std::vector<std::string_view> ends = entriesOf(links);
    // Entries are taken two by two as the ends of a bar, and a last one without a partner is left
    // out. "%1_2_2_3_" counts dot 1 once, dot 2 twice and dot 3 once, so the result is 1 and 3.
    for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
        ++degree[std::string(ends[i])];
        ++degree[std::string(ends[i + 1])];
    }
    std::vector<std::string> odd;
    for (const auto& [dot, count] : degree) {
        if (count % 2 == 1) {
            odd.push_back(dot);
        }
    }
    // The order is that of the map's text keys, so "10" comes before "2".
    return odd;
}

std::int32_t BoardLessons::firstLevelWithChosenStart(sw::Runtime& runtime) {
    sw::GameObject* loader = runtime.find("LevelData");
    const LevelData::LevelData* data =
        loader != nullptr ? loader->getComponent<LevelData::LevelData>() : nullptr;
    if (data == nullptr || !data->levels) {
        return -1;
    }
    const std::int32_t count = LevelData::levelCount(*data->levels);
    for (std::int32_t level = 0; level < count; ++level) {
        const LevelData::LevelText text = LevelData::buildLevelText(*data->levels, level);
        // A connected figure can be drawn in one stroke from a chosen dot when exactly two dots
        // are odd. With no odd dots any start will do, so such a level is passed over.
        if (text.text && oddDots(*text.text).size() == 2) {
            return level;
        }
    }
    return -1;
}

void BoardLessons::update() {
    if (!boardReady()) {
        return;
    }
    // A new board (the first, or again after Retry) is a new attempt: choose again.
    if (!board_) {
        // board_ is a weak reference to a dot of the old board, so it reads as empty once that dot
        // is gone. A lesson still running then ends unlearnt, which puts the instruction back
        // before a new choice is made.
        decided_ = false;
        if (lesson_ != Lesson::None) {
            end(false);
        }
    }
    if (!decided_) {
        // Set even when the choice is no lesson, so that the choice, which may scan the level
        // texts, is not repeated every frame.
        decided_ = true;
        MainScript* main = runtime().find("gamePanel")->getComponent<MainScript>();
        board_ = dotObject(main->lvAnswerData.front());
        begin(chooseLesson());
    }
    if (lesson_ == Lesson::None) {
        return;
    }
    if (const sw::Image* head = PyloNode::currentNode().get()) {
        // The first move ends the lesson; the start is learnt only from a glowing dot.
        const std::string from = dotIndexOf(*head);
        // For the stroke any first move counts. For the start, a move from another dot leaves the
        // key unset, so the lesson can be chosen again on the next board.
        const bool learnt =
            lesson_ == Lesson::Stroke || std::find(path_.begin(), path_.end(), from) != path_.end();
        end(learnt);
        return;
    }
    elapsed_ += runtime().time().unscaledDeltaTime();
    if (lesson_ == Lesson::Stroke) {
        animateFinger(elapsed_);
    } else {
        animateGlows(elapsed_);
    }
}

void BoardLessons::onDestroy() {
    // Only the state is cleared here; the pieces and the instruction are not touched during
    // teardown.
    lesson_ = Lesson::None;
}

bool BoardLessons::boardReady() const {
    sw::GameObject* panel = runtime().find("gamePanel");
    const MainScript* main = panel != nullptr ? panel->getComponent<MainScript>() : nullptr;
    // This test must come before front(), which needs a list that is not empty. The answer list
    // alone is not enough: the dot it names must be in the scene too.
    if (main == nullptr || main->lvAnswerData.empty()) {
        return false;
    }
    return dotObject(main->lvAnswerData.front()) != nullptr;
}

sw::GameObject* BoardLessons::dotObject(const std::string& index) const {
    return runtime().find("node_" + index);
}

BoardLessons::Lesson BoardLessons::chooseLesson() {
    const GameData& data = GameData::getInstance();
    const sw::PrefsStore& prefs = runtime().prefs();
    MainScript* main = runtime().find("gamePanel")->getComponent<MainScript>();
    // The stroke is tested first, so if the first level also needs a chosen start, the start
    // lesson has to wait until the stroke's key is set.
    if (data.cLevel == 0 && data.levelPassed == 0 && prefs.getInt(strokeKey, 0) == 0) {
        path_ = main->lvAnswerData;
        return path_.size() >= 2 ? Lesson::Stroke : Lesson::None;
    }
    // The key is read before the level search, so the level texts are built only while this lesson
    // is still to be learnt.
    if (prefs.getInt(startKey, 0) == 0 && data.cLevel == firstLevelWithChosenStart(runtime())) {
        std::string text;
        for (const std::string& link : main->lvLinkData) {
            text += link + "_";
        }
        // oddDots() reads what follows the first '%', so the links of the board in play are given
        // one in front.
        path_ = oddDots("%" + text);
        // animateGlows() reads path_[0] and path_[1] without a size check and relies on this test.
        return path_.size() == 2 && dotObject(path_[0]) && dotObject(path_[1]) ? Lesson::Start
                                                                               : Lesson::None;
    }
    return Lesson::None;
}

void BoardLessons::begin(Lesson lesson) {
    // Must be set before showPieces(), which reads lesson_ to decide between the finger and the
    // glows.
    lesson_ = lesson;
    elapsed_ = 0;
    if (lesson == Lesson::None) {
        return;
    }
    if (sw::GameObject* line = caption.get()) {
        if (sw::Text* text = line->getComponentInChildren<sw::Text>(true)) {
            text->text = lesson == Lesson::Stroke ? kStrokeCaption : kStartCaption;
        }
    }
    if (sw::GameObject* shown = instruction.get()) {
        // Remembered before hiding, so that end() does not bring up an instruction that was not
        // showing.
        instructionWasActive_ = shown->activeSelf();
        shown->setActive(false);
    }
    showPieces(true);
    runtime().log().info(std::string("Lesson: ") +
                         (lesson == Lesson::Stroke ? "the stroke" : "the start"));
}

void BoardLessons::end(bool learnt) {
    if (learnt) {
        // The key depends on lesson_, so it has to be written before lesson_ is cleared below.
        runtime().prefs().setInt(lesson_ == Lesson::Stroke ? strokeKey : startKey, 1);
    }
    lesson_ = Lesson::None;
    showPieces(false);
    if (sw::GameObject* shown = instruction.get(); shown != nullptr && instructionWasActive_) {
        shown->setActive(true);
    }
    // Cleared so that a later end() cannot show the instruction on the strength of an old lesson.
    instructionWasActive_ = false;
}

void BoardLessons::skip() {
    if (lesson_ != Lesson::None) {
        runtime().log().info("Lesson skipped");
        // Skipping counts as learnt: the key is set and the lesson is not chosen again.
        end(true);
    }
}

void BoardLessons::showPieces(bool shown) {
    if (sw::GameObject* line = caption.get()) {
        line->setActive(shown);
    }
    if (sw::GameObject* hand = finger.get()) {
        hand->setActive(shown && lesson_ == Lesson::Stroke);
    }
    if (!shown || lesson_ != Lesson::Stroke) {
        // An alpha of 0 switches off every bar of the trail, and path_ is not read, so it may be
        // empty here.
        showTrail(0, 0, 0);
    }
    for (sw::GameObject* glow : {glowA.get(), glowB.get()}) {
        if (glow != nullptr) {
            glow->setActive(shown && lesson_ == Lesson::Start);
        }
    }
}

void BoardLessons::animateFinger(double t) {
    sw::GameObject* hand = finger.get();
    if (hand == nullptr || path_.size() < 2) {
        return;
    }
    const double bars = static_cast<double>(path_.size() - 1);
    const double slide = bars * fingerSecondsPerBar;
    // With the default 0.75 s a bar, an answer of three bars slides for 2.25 s and the whole loop
    // lasts 4.35 s.
    const double loop = kAppear + kPress + slide + kLift + kPause;
    double at = std::fmod(t, loop);
    float alpha = 1;
    float press = 0;  // 0 up, 1 pressed down
    std::size_t walked = 0;
    float part = 0;
    float trailAlpha = 1;
    sw::Vec3 where{};
    const auto dotAt = [&](std::size_t i) {
        // The index is held to the last dot, so asking for the dot after the end gives the end
        // itself. A dot that is not found gives the origin.
        sw::GameObject* dot = dotObject(path_[std::min(i, path_.size() - 1)]);
        return dot != nullptr ? dot->position() : sw::Vec3{};
    };
    // Each failed test below takes its phase's length off "at", so inside a branch "at" counts
    // from the start of that phase. The branches must therefore stay in the order of the loop.
    // With three bars, t = 2.0 leaves 1.2 s into the slide.
    if (at < kAppear) {
        alpha = static_cast<float>(smooth(at / kAppear));
        where = dotAt(0);
    } else if ((at -= kAppear) < kPress) {
        press = static_cast<float>(smooth(at / kPress));
        where = dotAt(0);
    } else if ((at -= kPress) < slide) {
        press = 1;
        // The whole part of step is the bar and the rest is the way along it. 1.2 s at 0.75 s a
        // bar is 1.6: bar 1, eased from 0.6 to 0.648 of its length.
        const double step = at / fingerSecondsPerBar;
        const auto bar = static_cast<std::size_t>(step);
        const auto along = static_cast<float>(smooth(step - static_cast<double>(bar)));
        const sw::Vec3 from = dotAt(bar);
        const sw::Vec3 to = dotAt(bar + 1);
        where = {from.x + (to.x - from.x) * along, from.y + (to.y - from.y) * along, 0};
        walked = bar;
        part = along;
    } else if ((at -= slide) < kLift) {
        press = 1 - static_cast<float>(smooth(at / kLift));
        alpha = 1 - static_cast<float>(smooth(at / kLift));
        where = dotAt(path_.size() - 1);
        // One less than the number of dots is the number of bars, so the whole trail stays lit
        // while the finger lifts.
        walked = path_.size() - 1;
    } else {
        alpha = 0;
        where = dotAt(path_.size() - 1);
        walked = path_.size() - 1;
        // No test has taken kLift off "at" in this last branch, so it is subtracted here. The
        // trail fades over the pause, with the hand already invisible.
        trailAlpha = 1 - static_cast<float>(smooth((at - kLift) / kPause));
    }
    showTrail(walked, part, trailAlpha);
    hand->setPosition(where);
    // Near the right edge the hand comes from the lower left, so it stays on the screen.
    hand->setLocalRotation(where.x > 0.72f * sw::Canvas::referenceWidth ? -56.0f : 0.0f);
    const float scale = 1 - 0.1f * press;
    hand->setLocalScale({scale, scale});
    // This reaches the ring below the hand as well, so the ring's own alphas must be set after it.
    setAlpha(*hand, 0.92f * alpha);
    if (sw::GameObject* ring = hand->child("touch")) {
        if (sw::Image* image = ring->getComponent<sw::Image>()) {
            image->color.a = 0;  // a ring: its outline alone
        }
        // The ring grows from 0.6 to 1.2 as the finger presses. Dividing by the hand's scale
        // cancels what it inherits: fully pressed, 1.2 / 0.9 on a hand of 0.9 comes out at 1.2.
        const float grow = 0.6f + 0.6f * press;
        ring->setLocalScale({grow / scale, grow / scale});
        setAlpha(*ring, 0.8f * press * alpha, false);
    }
}

void BoardLessons::showTrail(std::size_t full, float partAlong, float alpha) {
    sw::GameObject* bars = trail.get();
    if (bars == nullptr) {
        return;
    }
    std::size_t i = 0;
    // Child i stands for the bar from path_[i] to path_[i + 1]. Those before "full" are drawn
    // whole, the one at "full" as far as partAlong, and the rest are switched off.
    for (const auto& child : bars->children()) {
        sw::GameObject& bar = *child;
        const bool whole = i < full;
        const bool growing = i == full && partAlong > 0;
        sw::GameObject* from = whole || growing ? dotObject(path_[i]) : nullptr;
        sw::GameObject* to =
            from != nullptr && i + 1 < path_.size() ? dotObject(path_[i + 1]) : nullptr;
        if (to == nullptr || alpha <= 0) {
            bar.setActive(false);
            ++i;
            continue;
        }
        const sw::Vec3 a = from->position();
        const sw::Vec3 b = to->position();
        const float along = whole ? 1 : partAlong;
        const sw::Vec3 end{a.x + (b.x - a.x) * along, a.y + (b.y - a.y) * along, 0};
        const float length = std::hypot(end.x - a.x, end.y - a.y);
        // Read from the bar and written back unchanged below, so it stays the same over many
        // frames while the length changes.
        const float thickness = bar.size().y;
        bar.setActive(true);
        bar.setPosition({(a.x + end.x) / 2, (a.y + end.y) / 2, 0});
        bar.setLocalRotation(std::atan2(end.y - a.y, end.x - a.x) * 180.0f / 3.14159265f);
        // One thickness more than the distance, centred on the midpoint, carries the bar half a
        // thickness past both ends. A distance of 50 with a thickness of 20 gives a length of 70.
        bar.setSize({length + thickness, thickness});
        setAlpha(bar, 0.9f * alpha);
        ++i;
    }
}

void BoardLessons::animateGlows(double t) {
    const double phase = std::fmod(t, glowPulseSeconds) / glowPulseSeconds;
    // Goes from 0 to 1 and back in one pulse. At the default 1.2 s, t = 0.6 gives 1: the glow is
    // then largest, at 1.22, and faintest, at 0.5.
    const auto beat = static_cast<float>(0.5 - 0.5 * std::cos(phase * 2 * 3.14159265358979));
    sw::GameObject* glows[] = {glowA.get(), glowB.get()};
    for (std::size_t i = 0; i < 2; ++i) {
        sw::GameObject* dot = dotObject(path_[i]);
        if (glows[i] == nullptr || dot == nullptr) {
            continue;
        }
        glows[i]->setPosition(dot->position());
        const float scale = 1 + 0.22f * beat;
        glows[i]->setLocalScale({scale, scale});
        // Only the outline is faded; the fills keep the alpha they have.
        setAlpha(*glows[i], 0.95f - 0.45f * beat, false);
    }
}
