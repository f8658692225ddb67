#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime.h"

namespace sw::platform {

// Runs calls in a later frame, from the updates of a hidden persistent object: the
// stand-ins answer on the main thread, never from inside the call that asked. Calls still
// waiting when the Runtime ends are dropped with it.
class LaterCalls {
  public:
    LaterCalls(Runtime& runtime, std::string objectName)
        : runtime_(runtime), objectName_(std::move(objectName)) {}

    void post(std::function<void()> call) { pump().pending.push_back({frame(), std::move(call)}); }

  private:
    struct Pump : ComponentOf<Pump> {
        std::vector<std::pair<long long, std::function<void()>>> pending;
        void update() override {
            const long long now = runtime().time().frameCount();
            std::vector<std::function<void()>> due;
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->first < now) {
                    due.push_back(std::move(it->second));
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
            for (auto& call : due) {
                call();
            }
        }
    };

    long long frame() const { return runtime_.time().frameCount(); }
    Pump& pump() {
        if (Pump* existing = pump_.get()) {
            return *existing;
        }
        GameObject& object = runtime_.createObject(objectName_);
        runtime_.markPersistent(object);
        Pump& added = object.addComponent<Pump>();
        pump_ = &added;
        return added;
    }

    Runtime& runtime_;
    std::string objectName_;
    Weak<Pump> pump_;
};

}  // namespace sw::platform
