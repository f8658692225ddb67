/*
 * Turns a co_await into a RoutineWait record in the coroutine's promise, which Runtime::isDue and
 * resumeDue later read to decide when to resume it. Deadlines are computed at suspension, not when
 * the awaiter is made.
 */
#include "engine/routine.h"

#include "engine/runtime.h"

namespace sw {

void RoutineAwaiter::await_suspend(Routine::Handle handle) {
    RoutineWait& target = handle.promise().wait;
    // Replaces the whole record, so no deadline or condition from the previous wait survives.
    target = RoutineWait{kind};
    Runtime* runtime = handle.promise().runtime;
    if (runtime == nullptr) {
        runtime = Runtime::currentOrNull();
    }
    if (runtime == nullptr) {
        return;
    }
    switch (kind) {
        case RoutineWait::Kind::GameSeconds:
            target.until = runtime->time().gameTime() + seconds;
            break;
        case RoutineWait::Kind::RealSeconds:
            target.until = runtime->time().realTime() + seconds;
            break;
        case RoutineWait::Kind::NextFrame:
            target.afterFrame = runtime->time().frameCount();
            break;
        case RoutineWait::Kind::Condition:
            // The ticket is redeemed once, which moves the condition into the promise, where it
            // lives as long as this wait.
            target.condition = runtime->takeCondition(conditionTicket);
            break;
        default:
            break;
    }
}

RoutineAwaiter waitSeconds(double gameSeconds) {
    return {RoutineWait::Kind::GameSeconds, gameSeconds};
}

RoutineAwaiter waitRealSeconds(double realSeconds) {
    return {RoutineWait::Kind::RealSeconds, realSeconds};
}

RoutineAwaiter nextFrame() {
    return {RoutineWait::Kind::NextFrame, 0};
}

RoutineAwaiter endOfFrame() {
    return {RoutineWait::Kind::EndOfFrame, 0};
}

RoutineAwaiter waitUntilCondition(std::function<bool()> condition) {
    // Needs a live Runtime: current() terminates without one.
    return {RoutineWait::Kind::Condition, 0,
            Runtime::current().parkCondition(std::move(condition))};
}

}  // namespace sw
