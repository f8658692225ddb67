#pragma once

#include <string>

#include "app/options.h"

namespace sw {
class Runtime;
}

// assets/settings.json, then the members of --settings, checked against the members the game
// reads. Answers an error message, empty if fine. Both the desktop and the browser main use it.
std::string loadSettings(sw::Runtime& runtime, const Options& options);
