#pragma once

#include <functional>

// Calls from the menus into features that come later. Each does nothing until its feature sets
// it (one set per Runtime, reached through runtime.singleton<MenuHooks>()).
struct MenuHooks {
    // The rate form, shown now whatever its timing rules say, with no close callback.
    std::function<void()> showRateFormNow;
};
