#pragma once

#include <memory>
#include <string>

#include "engine/social_network.h"

namespace sw {
class Runtime;
}

namespace sw::platform {

// The stand-in social network of the desktop and the browser, its app-events half: app events and
// activations are appended to DATA_DIR/events.jsonl, one JSON object a line:
//   {"time":"2026-05-03T15:00:02","name":"Progress_Level_0","value":1,"parameters":null}
// An activation is the line {"time":...,"name":"activate_app","appId":APP_ID}. Every line is
// written whole with one append, and a line torn by a crash is closed before the next one, so it
// never hides the lines around it. Initialisation completes one frame after it is asked for.
std::unique_ptr<SocialNetwork> createEventLogSocialNetwork(Runtime& runtime,
                                                           const std::string& dataDir,
                                                           const std::string& appId);

}  // namespace sw::platform
