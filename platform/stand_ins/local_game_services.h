#pragma once

#include <memory>
#include <string>

#include "engine/game_services.h"

namespace sw {
class Runtime;
}

namespace sw::platform {

// The stand-in game services of the desktop and the browser: the local player
// ("DesktopGameServices.playerName" in the settings, "Local player" by default) is signed in a
// frame after it is asked, with a note on screen the first time each day
// ("DesktopGameServices::noteDay" keeps the day); a reported score is kept in the saved data when
// it beats the best kept for that board
// ("DesktopGameServices::best_<board id>"); friends and achievements load empty (the game has
// none); the achievements screen is a note that says so. Every answer comes once, a frame or
// more after the request, on the main thread.
std::unique_ptr<GameServices> createLocalGameServices(Runtime& runtime);

}  // namespace sw::platform
