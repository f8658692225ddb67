#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace sw {

class Runtime;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, GameSeconds, RealSeconds, NextFrame, EndOfFrame, Condition };
    Kind kind = Kind::None;
    double until = 0;          // game or real time at which the wait is over
    long long afterFrame = 0;  // NextFrame: resume in a later frame than this one
    std::function<bool()> condition;
};

// A routine is a C++20 coroutine owned by a component:
//
//   sw::Routine MainScript::waitAsecond() { co_await sw::waitSeconds(1); ... }
//   startRoutine(waitAsecond());
//
// It runs at once up to its first wait, then from the frame loop. It is stopped (its frame
// destroyed) when its owner is destroyed or its owner's object is deactivated.
class Routine {
  public:
    struct promise_type {
        RoutineWait wait;
        Runtime* runtime = nullptr;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle) : handle_(handle) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    void reset() {
        if (handle_) {
            handle_.destroy();
            handle_ = {};
        }
    }

  private:
    Handle handle_;
};

// The waits a routine can co_await. An awaiter owns nothing (a condition waits in the Runtime
// until the routine suspends), so it is trivially destructible: GCC 12 destroys the temporaries
// of a co_await expression twice, which is harmless only for such types.
struct RoutineAwaiter {
    RoutineWait::Kind kind = RoutineWait::Kind::None;
    double seconds = 0;
    std::uint64_t conditionTicket = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle);
    void await_resume() const noexcept {}
};
static_assert(std::is_trivially_destructible_v<RoutineAwaiter>);

RoutineAwaiter waitSeconds(double gameSeconds);
RoutineAwaiter waitRealSeconds(double realSeconds);
RoutineAwaiter nextFrame();
RoutineAwaiter endOfFrame();
RoutineAwaiter waitUntilCondition(std::function<bool()> condition);
// A wait for a condition, checked once a frame. The condition may capture only what is trivially
// destructible: references to the routine's own locals, pointers, numbers. A lambda written in a
// co_await is a temporary there, and GCC 12 destroys such temporaries twice, so an owning capture
// (a shared_ptr, a Weak) would be released twice. Keep owners as locals of the routine and
// capture them by reference:
//
//   std::shared_ptr<HttpRequest> request = runtime().http().get(url);
//   co_await sw::waitUntil([&request] { return request->done; });
template <class Condition>
RoutineAwaiter waitUntil(Condition condition) {
    static_assert(std::is_trivially_destructible_v<Condition>,
                  "capture the routine's locals by reference: see waitUntil");
    return waitUntilCondition(std::function<bool()>(std::move(condition)));
}

}  // namespace sw
