#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace sw {

// Objects and components hand out a liveness token; a Weak<T> reads none once its target is gone,
// so nothing ever follows a destroyed object.
class Lifetime {
  public:
    Lifetime() : token_(std::make_shared<char>(0)) {}
    // A copy is a new thing with a life of its own.
    Lifetime(const Lifetime&) : Lifetime() {}
    Lifetime& operator=(const Lifetime&) { return *this; }
    std::weak_ptr<char> token() const { return token_; }

  private:
    std::shared_ptr<char> token_;
};

template <class T>
class Weak {
  public:
    Weak() = default;
    Weak(T* target) : target_(target) {  // NOLINT: implicit on purpose, like a pointer
        if (target) {
            token_ = target->lifetime().token();
        }
    }
    T* get() const { return token_.expired() ? nullptr : target_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { *this = Weak(); }
    bool is(const T* other) const { return other != nullptr && get() == other; }

  private:
    T* target_ = nullptr;
    std::weak_ptr<char> token_;
};

// A call of a component's member that does nothing once the component is gone: the update and
// completion calls of tweens, and other calls that may outlive their target.
//     tweener.valueTo(dot, from, to, options, sw::weakCall(*this, &PyloNode::OnUpdateTween));
template <class Target, class Owner, class... Args>
auto weakCall(Target& target, void (Owner::*method)(Args...)) {
    static_assert(std::is_base_of_v<Owner, Target>, "the method must be the target's own");
    return [alive = Weak<Target>(&target), method](Args... args) {
        if (Target* component = alive.get()) {
            (component->*method)(std::forward<Args>(args)...);
        }
    };
}

}  // namespace sw
