#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types.h"
#include "engine/weak.h"

namespace sw {

class GameObject;

using Ease = float (*)(float);

namespace ease {
float linear(float t);
float easeOutExpo(float t);  // 1 - 2^(-10 t): half-way in time is 1 - 2^-5 of the way
float easeInOutSine(float t);
float easeOutQuad(float t);
float easeOutBack(float t);
}  // namespace ease

// Looks an ease up by its name ("easeOutExpo", "linear", ...); none for an unknown name.
Ease easeByName(std::string_view name);

// How a tween runs. The defaults: 1 second, no delay, ease-out exponential, world coordinates,
// game time. A tween whose object is gone ends without its completion call.
struct TweenOptions {
    float time = 1;
    float delay = 0;
    Ease ease = ease::easeOutExpo;
    bool local = false;                // move tweens: local coordinates instead of world
    bool realTime = false;             // progress in real time, ignoring the time scale
    std::function<void()> onComplete;  // after the last step; bind members with weakCall
};

// All running tweens. A tween belongs to an object and goes with it.
class Tweener {
  public:
    // A number or colour goes from one value to another; each step calls onUpdate with it.
    void valueTo(GameObject& owner, float from, float to, const TweenOptions& options,
                 std::function<void(float)> onUpdate = {});
    void valueTo(GameObject& owner, Color from, Color to, const TweenOptions& options,
                 std::function<void(Color)> onUpdate = {});
    // The object's position goes to a point, or one of its coordinates to a value.
    void moveTo(GameObject& owner, Vec3 to, const TweenOptions& options);
    void moveToX(GameObject& owner, float x, const TweenOptions& options);
    void moveToY(GameObject& owner, float y, const TweenOptions& options);
    // Stops every tween of an object without completing it.
    void stopAll(GameObject& owner);

    // One step of every tween: dt of game time and of real time since the last step.
    void step(double gameDelta, double realDelta);
    int runningCount() const { return static_cast<int>(tweens_.size()); }
    int runningCount(const GameObject& owner) const;
    // Where each running tween stands, for the dump: its object's path and the seconds it has run.
    struct Progress {
        std::string owner;
        double elapsed = 0;
        float time = 0;
        bool realTime = false;
    };
    std::vector<Progress> progress() const;

  private:
    enum class Kind { Number, Colour, Move };
    struct Tween {
        Kind kind;
        Weak<GameObject> owner;
        TweenOptions options;
        std::function<void(float)> onNumber;
        std::function<void(Color)> onColour;
        float fromNumber = 0, toNumber = 0;
        Color fromColour, toColour;
        Vec3 fromPosition, toPosition;
        bool moveX = true, moveY = true, moveZ = true;
        bool started = false;  // a move takes its start position on its first step
        bool fresh = true;     // no time passes in the frame the tween was made
        double elapsed = 0;
    };
    void add(Tween tween, GameObject& owner);
    bool advance(Tween& tween, double gameDelta, double realDelta);  // true when finished

    // A deque: an update call may start a tween, and the one being stepped must stay in place.
    std::deque<Tween> tweens_;
};

}  // namespace sw
