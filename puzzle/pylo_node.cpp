#include "puzzle/pylo_node.h"

#include <algorithm>
#include <optional>
#include <string>

#include "core/game_data.h"
#include "engine/numbers.h"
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

// The board's shared head, one per Runtime.
struct PyloNodeBoard {
    sw::Weak<sw::Image> currentNode;
};

// The node index from the name of the dot's parent, "node_<index>".
std::optional<std::int32_t> nodeIndexOf(const sw::GameObject& dot) {
    const sw::GameObject* node = dot.parent();
    if (node == nullptr) {
        return std::nullopt;
    }
    const std::string& name = node->name();
    const std::size_t first = name.find('_');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t second = name.find('_', first + 1);
    const std::string_view piece = std::string_view(name).substr(
        first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    return sw::parseWholeNumber<std::int32_t>(piece);
}

}  // namespace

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
        return;  // not joined to the head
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

void PyloNode::changeState(std::int32_t state_) {
    state = state_;
    if (state_ < 0 || state_ > 2) {
        return;
    }
    startColourTween(gameObject(), kNodeColours[state_],
                     sw::weakCall(*this, &PyloNode::OnUpdateTween));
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
