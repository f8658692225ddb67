/*
 * Keeps one optional flag per Runtime: the first activator to awake stores its own `test`, later
 * ones copy the stored value, and each then destroys its object.
 */
#include "screens/iphone_x_activator.h"

#include "engine/runtime.h"

namespace {
struct IphoneXState {
    std::optional<bool> iphoneXTest;
};
}  // namespace

std::optional<bool>& iPhoneXActivator::iphoneXTest() {
    return sw::Runtime::current().singleton<IphoneXState>().iphoneXTest;
}

void iPhoneXActivator::awake() {
    std::optional<bool>& first = iphoneXTest();
    if (first.has_value()) {
        test = *first;
    } else {
        first = test;
    }
    runtime().destroy(gameObject());
}
