#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"

// A dot of the board. The player draws by tapping dots; each tap on a dot joined to the head of
// the path walks the link between them.
class PyloNode : public sw::ComponentOf<PyloNode> {
  public:
    // The image of the dot at the head of the path, for the whole board; none before the first
    // tap of an attempt and once that image is gone.
    static sw::Weak<sw::Image>& currentNode();

    std::int32_t state = 0;  // 0 untouched, 1 on the path, 2 head of the path

    // The dot's button also takes a drag: sliding onto a dot walks it as a tap does.
    void awake() override;
    void update() override;
    void OnClick();
    void changeState(std::int32_t state_);
    void OnUpdateTween(sw::Color value);

    bool receive(std::string_view method, const sw::Value& arg) override;

    // A dot the stroke cannot reach from the head shakes briefly with a soft sound; taps go on
    // meanwhile.
    void shake();
    bool shaking() const { return shakeLeft_ > 0; }

  private:
    void showRing(bool shown);
    double shakeLeft_ = 0;  // seconds of game time
};

struct TouchBoard;

// The board on "gamePanel": the dots as a finger meets them. A tap goes to the nearest dot it
// reaches, and a drag moves on to a dot only near it or heading for one the head's bars lead to
// (the touch rule, core/touch_rule.h), the dots' centres being their node objects' places.
class PyloBoard : public sw::PressBoard {
  public:
    std::unique_ptr<sw::Component> clone() const override {
        return std::make_unique<PyloBoard>(*this);
    }
    sw::Button* pressAt(sw::Vec2 point) override;
    std::optional<Entry> slideEnters(sw::Vec2 from, sw::Vec2 to, const sw::Button* last) override;

  private:
    TouchBoard& board();
    std::shared_ptr<TouchBoard> board_;  // made again when the board's objects change
};
