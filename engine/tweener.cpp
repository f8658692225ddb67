/*
 * Runs timed changes of numbers, colours and positions, each tied to a GameObject by a weak
 * reference. The valueTo and moveTo calls fill in a Tween and pass it to add, which queues it;
 * nothing changes until step is called. step sends the queued tweens through advance, which
 * applies an eased fraction of the way, then removes the finished ones before making completion
 * calls. A stopped tween looks like one whose object is gone: its owner reads null.
 */
#include "engine/tweener.h"

#include <algorithm>
#include <cmath>

#include "engine/object.h"

namespace sw {

namespace ease {
float linear(float t) {
    return t;
}
float easeOutExpo(float t) {
    // The formula alone reaches only 1 - 2^-10, about 0.999, at t = 1, so the end is returned
    // outright.
    return t >= 1 ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
}
float easeInOutSine(float t) {
    return -0.5f * (std::cos(3.14159265f * t) - 1.0f);
}
float easeOutQuad(float t) {
    return t * (2.0f - t);
}
float easeOutBack(float t) {
    constexpr float s = 1.70158f;
    const float u = t - 1.0f;
    // u runs from -1 to 0. The curve passes 1 before settling: t = 0.5 gives about 1.088, so a
    // tween briefly goes beyond its target.
    return u * u * ((s + 1.0f) * u + s) + 1.0f;
}
}  // namespace ease

Ease easeByName(std::string_view name) {
    if (name == "linear")
        return ease::linear;
    if (name == "easeOutExpo")
        return ease::easeOutExpo;
    if (name == "easeInOutSine")
        return ease::easeInOutSine;
    if (name == "easeOutQuad")
        return ease::easeOutQuad;
    if (name == "easeOutBack")
        return ease::easeOutBack;
    return nullptr;
}

void Tweener::add(Tween tween, GameObject& owner) {
    tween.owner = Weak<GameObject>(&owner);
    // advance calls the ease without a check, so a null one, such as easeByName gives for an
    // unknown name, is replaced here.
    if (tween.options.ease == nullptr) {
        tween.options.ease = ease::easeOutExpo;
    }
    tweens_.push_back(std::move(tween));
}

void Tweener::valueTo(GameObject& owner, float from, float to, const TweenOptions& options,
                      std::function<void(float)> onUpdate) {
    Tween tween{Kind::Number};
    tween.options = options;
    tween.onNumber = std::move(onUpdate);
    tween.fromNumber = from;
    tween.toNumber = to;
    add(std::move(tween), owner);
}

void Tweener::valueTo(GameObject& owner, Color from, Color to, const TweenOptions& options,
                      std::function<void(Color)> onUpdate) {
    Tween tween{Kind::Colour};
    tween.options = options;
    tween.onColour = std::move(onUpdate);
    tween.fromColour = from;
    tween.toColour = to;
    add(std::move(tween), owner);
}

void Tweener::moveTo(GameObject& owner, Vec3 to, const TweenOptions& options) {
    Tween tween{Kind::Move};
    tween.options = options;
    tween.toPosition = to;
    add(std::move(tween), owner);
}

void Tweener::moveToX(GameObject& owner, float x, const TweenOptions& options) {
    Tween tween{Kind::Move};
    tween.options = options;
    tween.toPosition.x = x;
    tween.moveY = tween.moveZ = false;
    add(std::move(tween), owner);
}

void Tweener::moveToY(GameObject& owner, float y, const TweenOptions& options) {
    Tween tween{Kind::Move};
    tween.options = options;
    tween.toPosition.y = y;
    tween.moveX = tween.moveZ = false;
    add(std::move(tween), owner);
}

void Tweener::stopAll(GameObject& owner) {
    // Marked rather than erased: this may be called from a tween's own update call.
    for (Tween& tween : tweens_) {
        // Entries marked here still count in runningCount() until a step removes them, but not in
        // runningCount(owner).
        if (tween.owner.get() == &owner) {
            tween.owner.reset();
        }
    }
}

int Tweener::runningCount(const GameObject& owner) const {
    return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(), [&](const Tween& tween) {
        return tween.owner.get() == &owner;
    }));
}

std::vector<Tweener::Progress> Tweener::progress() const {
    std::vector<Progress> list;
    for (const Tween& tween : tweens_) {
        if (const GameObject* owner = tween.owner.get()) {
            list.push_back(
                {owner->path(), tween.elapsed, tween.options.time, tween.options.realTime});
        }
    }
    return list;
}

bool Tweener::advance(Tween& tween, double gameDelta, double realDelta) {
    GameObject* owner = tween.owner.get();
    if (owner == nullptr) {
        return true;
    }
    if (tween.fresh) {
        tween.fresh = false;  // the first step shows the start value
    } else {
        tween.elapsed += tween.options.realTime ? realDelta : gameDelta;
    }
    // Negative during the delay: nothing is applied, and a move's start position is not read until
    // the delay is over.
    const double running = tween.elapsed - tween.options.delay;
    if (running < 0) {
        return false;
    }
    // Frame steps of 1/60 s do not add up exactly: a hair short of the end is the end.
    const double progress = tween.options.time <= 0 ? 1.0 : running / tween.options.time;
    // The end value is applied in the same call that reports the tween finished. A time of zero or
    // less gets there on the first step after the delay.
    const float fraction = progress + 1e-6 >= 1.0 ? 1.0f : static_cast<float>(progress);
    const float eased = tween.options.ease(fraction);

    switch (tween.kind) {
        case Kind::Number: {
            const float value = tween.fromNumber + (tween.toNumber - tween.fromNumber) * eased;
            if (tween.onNumber) {
                tween.onNumber(value);
            }
            break;
        }
        case Kind::Colour: {
            const Color value = lerp(tween.fromColour, tween.toColour, eased);
            if (tween.onColour) {
                tween.onColour(value);
            }
            break;
        }
        case Kind::Move: {
            const Vec3 current = tween.options.local ? owner->localPosition() : owner->position();
            // The start is read here rather than in moveTo, so a delayed move leaves from wherever
            // the object stands by then. A held axis gets the same start and target, so it stays
            // constant.
            if (!tween.started) {
                tween.started = true;
                tween.fromPosition = current;
                if (!tween.moveX)
                    tween.toPosition.x = current.x;
                if (!tween.moveY)
                    tween.toPosition.y = current.y;
                if (!tween.moveZ)
                    tween.toPosition.z = current.z;
            }
            const Vec3 from = tween.fromPosition;
            const Vec3 to = tween.toPosition;
            const Vec3 value{from.x + (to.x - from.x) * eased, from.y + (to.y - from.y) * eased,
                             from.z + (to.z - from.z) * eased};
            if (tween.options.local) {
                owner->setLocalPosition(value);
            } else {
                owner->setPosition(value);
            }
            break;
        }
    }
    return fraction >= 1.0f;
}

void Tweener::step(double gameDelta, double realDelta) {
    // Tweens started by an update or completion call take their first step in the next frame.
    const std::size_t count = tweens_.size();
    std::vector<std::size_t> finished;
    for (std::size_t i = 0; i < count; ++i) {
        // Indexing matters: an update call that adds a tween invalidates a deque's iterators,
        // though not references to its elements.
        if (advance(tweens_[i], gameDelta, realDelta)) {
            finished.push_back(i);
        }
    }
    // Completion calls may start or stop tweens, so take the finished ones out first.
    std::vector<Tween> completed;
    // Erasing from the back keeps the remaining indices valid: with 1 and 3 finished, removing 1
    // first would shift 3 to 2.
    for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
        completed.push_back(std::move(tweens_[*it]));
        tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // completed was filled back to front, so walking it in reverse makes the calls in the order
    // the tweens were added.
    for (auto it = completed.rbegin(); it != completed.rend(); ++it) {
        // Null if the tween was stopped during the updates, or if its object has gone, perhaps
        // through an earlier completion call in this loop.
        if (!it->owner) {
            continue;
        }
        if (it->options.onComplete) {
            it->options.onComplete();
        }
    }
}

}  // namespace sw
