#include "puzzle/pylo_node.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/game_data.h"
#include "core/game_manager.h"
#include "core/touch_rule.h"
#include "engine/runtime.h"
#include "puzzle/colour_tween.h"
#include "puzzle/main_script.h"
#include "puzzle/pylo_link.h"

namespace {

constexpr sw::Color kNodeColours[] = {
    {1, 1, 1, 1},              // untouched
    {0.15f, 0.82f, 0.67f, 1},  // on the path
    {1.0f, 0.85f, 0.42f, 1},   // head of the path: the warm gold of the stars
};
constexpr float kRingSpace = 13;  // between the dot and its ring
constexpr float kRingWidth = 4;
// The shake of a dot the stroke cannot reach: a few quick swings that die away, and the click
// played softly, so it reads as "not from here" rather than as a fault.
constexpr double kShakeSeconds = 0.3;
constexpr float kShakeWidth = 7;
constexpr float kShakeSwings = 3;
constexpr float kShakeVolume = 0.3f;
constexpr float kTwoPi = 6.28318530717959f;

// The board's shared head, one per Runtime.
struct PyloNodeBoard {
    sw::Weak<sw::Image> currentNode;
};

// The number after the `nth` "_" of a name ("node_7", "linkLine_3_7"), up to the next "_".
std::optional<std::int32_t> numberInName(std::string_view name, int nth) {
    std::size_t first = std::string_view::npos;
    for (int i = 0; i < nth; ++i) {
        first = name.find('_', first + 1);
        if (first == std::string_view::npos) {
            return std::nullopt;
        }
    }
    const std::size_t second = name.find('_', first + 1);
    const std::string_view piece = name.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    std::int32_t index = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), index);
    if (piece.empty() || error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return index;
}

// The node index from the name of the dot's parent, "node_<index>".
std::optional<std::int32_t> nodeIndexOf(const sw::GameObject& dot) {
    const sw::GameObject* node = dot.parent();
    if (node == nullptr) {
        return std::nullopt;
    }
    return numberInName(node->name(), 1);
}

}  // namespace

// The board as the touch rule sees it: the active dots, their buttons and node objects, and the
// bars between them. Kept while the board's objects stay the same ones; the dots' centres are
// read afresh each time, from their node objects (so a shaking dot keeps its touch area).
struct TouchBoard {
    std::vector<sw::Weak<sw::GameObject>> children;  // what it was made from
    std::vector<sw::Button*> buttons;
    std::vector<const sw::GameObject*> dots;
    std::vector<const sw::GameObject*> nodes;
    std::vector<TouchRule::Link> links;
    std::vector<TouchRule::Point> centres;

    explicit TouchBoard(const sw::GameObject& board) {
        std::vector<std::pair<std::int32_t, std::size_t>> slots;  // node index, slot
        std::vector<std::pair<std::int32_t, std::int32_t>> bars;
        for (const auto& child : board.children()) {
            children.emplace_back(child.get());
            if (!child->activeSelf()) {
                continue;
            }
            const std::string_view name = child->name();
            if (name.starts_with("node_")) {
                const sw::GameObject* dot = child->child("dot");
                sw::Button* button = dot != nullptr ? dot->getComponent<sw::Button>() : nullptr;
                const std::optional<std::int32_t> index = numberInName(name, 1);
                if (button == nullptr || !dot->activeSelf() || !index) {
                    continue;
                }
                slots.emplace_back(*index, dots.size());
                buttons.push_back(button);
                dots.push_back(dot);
                nodes.push_back(child.get());
            } else if (name.starts_with("linkLine_")) {
                const std::optional<std::int32_t> a = numberInName(name, 1);
                const std::optional<std::int32_t> b = numberInName(name, 2);
                if (a && b) {
                    bars.emplace_back(*a, *b);
                }
            }
        }
        const auto slotOf = [&slots](std::int32_t index) -> std::optional<int> {
            for (const auto& [node, slot] : slots) {
                if (node == index) {
                    return static_cast<int>(slot);
                }
            }
            return std::nullopt;
        };
        for (const auto& [a, b] : bars) {
            const std::optional<int> first = slotOf(a);
            const std::optional<int> second = slotOf(b);
            if (first && second) {
                links.push_back({*first, *second});
            }
        }
        centres.resize(nodes.size());
    }

    // Whether the board still holds the same objects, each as active as it was.
    bool current(const sw::GameObject& board) const {
        const auto& now = board.children();
        if (now.size() != children.size()) {
            return false;
        }
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (children[i].get() != now[i].get()) {
                return false;
            }
        }
        for (std::size_t i = 0; i < dots.size(); ++i) {
            if (!nodes[i]->activeSelf() || !dots[i]->activeSelf()) {
                return false;
            }
        }
        return true;
    }

    TouchRule::Board rule() {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const sw::Vec3 at = nodes[i]->position();
            centres[i] = {at.x, at.y};
        }
        return {centres, links};
    }

    std::optional<int> slotOf(const sw::GameObject* dot) const {
        const auto found = std::find(dots.begin(), dots.end(), dot);
        return found != dots.end() ? std::optional<int>(static_cast<int>(found - dots.begin()))
                                   : std::nullopt;
    }
};

sw::Weak<sw::Image>& PyloNode::currentNode() {
    return sw::Runtime::current().singleton<PyloNodeBoard>().currentNode;
}

void PyloNode::awake() {
    if (sw::Button* button = gameObject().getComponent<sw::Button>()) {
        button->pressOnSlide = true;
    }
}

void PyloNode::OnClick() {
    GameData& data = GameData::getInstance();
    if (data.isLock || data.isfail) {
        return;
    }
    sw::Image* ownImage = gameObject().getComponent<sw::Image>();
    sw::Weak<sw::Image>& head = currentNode();
    if (head && head.is(ownImage)) {
        return;  // the head tapped again
    }
    if (!head) {
        changeState(1);
        head = ownImage;
        showRing(true);
        return;
    }
    const std::optional<std::int32_t> index = nodeIndexOf(gameObject());
    const std::optional<std::int32_t> headIndex = nodeIndexOf(head->gameObject());
    if (!index || !headIndex) {
        return;
    }
    const std::string linkName = "linkLine_" + std::to_string(std::min(*index, *headIndex)) + "_" +
                                 std::to_string(std::max(*index, *headIndex));
    sw::GameObject* linkObject = runtime().find(linkName);
    if (linkObject == nullptr) {
        shake();  // not joined to the head
        return;
    }
    PyloLink* link = linkObject->getComponentInChildren<PyloLink>();
    if (link == nullptr) {
        return;
    }
    if (link->state == 1 || link->state == 2) {
        link->changeState(2);  // walked twice: the attempt fails
        return;
    }
    link->changeState(1);
    changeState(2);
    if (PyloNode* oldHead = head->gameObject().getComponent<PyloNode>()) {
        oldHead->changeState(1);
        oldHead->showRing(false);
    }
    head = ownImage;
    showRing(true);
    data.nLink -= 1;
    if (data.nLink == 0) {
        runtime().log().info("win");
        if (MainScript* main = data.main.get()) {
            main->gameWin();
        }
    }
}

void PyloNode::shake() {
    shakeLeft_ = kShakeSeconds;
    GameManager::getInstance().playSfx("click", kShakeVolume);
}

void PyloNode::update() {
    if (shakeLeft_ <= 0) {
        return;
    }
    shakeLeft_ = std::max(0.0, shakeLeft_ - runtime().time().deltaTime());
    const float left = static_cast<float>(shakeLeft_ / kShakeSeconds);  // 1 down to 0
    const float swing = std::sin(kTwoPi * kShakeSwings * (1 - left));
    sw::Vec3 at = gameObject().localPosition();
    at.x = kShakeWidth * left * swing;
    gameObject().setLocalPosition(at);
}

void PyloNode::changeState(std::int32_t state_) {
    state = state_;
    if (state_ < 0 || state_ > 2) {
        return;
    }
    startColourTween(gameObject(), kNodeColours[state_]);
}

// The head of the stroke (the dot the next bar starts from) carries a ring, so it stands out
// from the walked dots by shape as well as by colour. Made on the dot the first time it leads.
void PyloNode::showRing(bool shown) {
    sw::GameObject* ring = gameObject().child("ring");
    if (ring == nullptr) {
        if (!shown) {
            return;
        }
        const sw::Vec2 size = gameObject().size();
        ring = &runtime().createObject("ring", &gameObject());
        ring->setSize({size.x + kRingSpace * 2, size.y + kRingSpace * 2});
        sw::Image& image = ring->addComponent<sw::Image>();
        image.shape = sw::Shape::Circle;
        image.color = {0, 0, 0, 0};
        image.outlineWidth = kRingWidth;
        image.outlineColor = kNodeColours[2];
        image.raycastTarget = false;
    }
    ring->setActive(shown);
}

void PyloNode::OnUpdateTween(sw::Color value) {
    if (sw::Image* image = gameObject().getComponent<sw::Image>()) {
        image->color = value;
    }
}

bool PyloNode::receive(std::string_view method, const sw::Value& arg) {
    if (method != "OnUpdateTween") {
        return false;
    }
    if (const sw::Color* value = std::get_if<sw::Color>(&arg)) {
        OnUpdateTween(*value);
    }
    return true;
}

TouchBoard& PyloBoard::board() {
    if (!board_ || !board_->current(gameObject())) {
        board_ = std::make_shared<TouchBoard>(gameObject());
    }
    return *board_;
}

sw::Button* PyloBoard::pressAt(sw::Vec2 point) {
    TouchBoard& dots = board();
    const std::optional<int> dot = TouchRule::tapTarget(dots.rule(), {point.x, point.y});
    return dot ? dots.buttons[static_cast<std::size_t>(*dot)] : nullptr;
}

std::optional<sw::PressBoard::Entry> PyloBoard::slideEnters(sw::Vec2 from, sw::Vec2 to,
                                                            const sw::Button* last) {
    TouchBoard& dots = board();
    std::optional<int> head;
    if (const sw::Image* image = PyloNode::currentNode().get()) {
        head = dots.slotOf(&image->gameObject());
    }
    const std::optional<int> lastDot =
        last != nullptr ? dots.slotOf(&last->gameObject()) : std::nullopt;
    const std::optional<TouchRule::Entry> entry =
        TouchRule::dragTarget(dots.rule(), head, lastDot, {from.x, from.y}, {to.x, to.y});
    if (!entry) {
        return std::nullopt;
    }
    return Entry{dots.buttons[static_cast<std::size_t>(entry->dot)], {entry->at.x, entry->at.y}};
}
