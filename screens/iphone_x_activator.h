#pragma once

#include <optional>

#include "engine/object.h"

// The layout object for notched phone screens. No device of this platform has a notch, so it
// removes its own object as soon as it exists; the first `test` value seen in the process is
// kept for later copies.
class iPhoneXActivator : public sw::ComponentOf<iPhoneXActivator> {
  public:
    bool test = true;

    // The first `test` value of the process (one per Runtime); empty until an activator awakes.
    static std::optional<bool>& iphoneXTest();
    static bool deviceIsIphoneX() { return false; }

    void awake() override;
};
