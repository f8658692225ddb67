#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace sw {

// Parameters of one app event, name to value; the game sends none today.
using AppEventParameters = std::map<std::string, std::string>;

// The social network's client SDK, as the game reaches it. Every callback comes on the main
// thread, exactly once per request, and never from inside the call that made the request.
//
// The app-events half (initialisation, activations, app events) serves analytics; the login half
// (login, graph requests, feed share, app requests) serves the social-network client and is
// declared below it in this same interface.
class SocialNetwork {
  public:
    virtual ~SocialNetwork() = default;

    // --- initialisation and app events

    // Whether initialisation has completed.
    virtual bool isInitialized() const = 0;
    // Starts the SDK; onInitComplete runs once it is ready. onHideGame, when given, is told when
    // the SDK covers the game with its own screens (false) and gives it back (true).
    virtual void initialize(std::function<void()> onInitComplete,
                            std::function<void(bool gameShown)> onHideGame = {}) = 0;
    // Reports that the application became active, for the configured app id.
    virtual void activateApp() = 0;
    // Records one app event; valueToSum is summed by the network's reports.
    virtual void logAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const std::optional<AppEventParameters>& parameters) = 0;

    // --- login, graph requests, feed share, app requests
};

}  // namespace sw
