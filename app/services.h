#pragma once

#include "app/options.h"

namespace sw {
class Runtime;
}

// Provides the desktop versions of the phone services (ad network, social network, URL opener,
// notifications, game services) on the Runtime, before the first scene is built.
void provideDesktopServices(sw::Runtime& runtime, const Options& options);
