#pragma once

#include <string>
#include <string_view>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"

// The full-screen black overlay that every screen with controls fades from when it starts and to
// before it loads the next scene. Screen controllers derive from it to get the five fade
// operations, and pass the tween calls on from their own receive().
class ScreenFade {
  public:
    sw::Weak<sw::Image> mask;  // set in the scene; drawn above everything on the screen

    // Black to clear over one second; the overlay goes away at the end.
    void fadeOut();
    // Clear to black over one second, then the scene is loaded. Dropped while a fade runs.
    void fadeIn(const std::string& sceneName);
    void OnUpdateTween(float value);
    void fadeOutOver();
    void fadeInOver(const std::string& sceneName);

  protected:
    ~ScreenFade() = default;
    // The controller's own object, which receives the tween's calls.
    virtual sw::GameObject& fadeHost() = 0;
    bool receiveFade(std::string_view method, const sw::Value& arg);

  private:
    // The overlay from one alpha to the other over a second, then the completion call.
    void startFade(float from, float to, const char* completion, sw::Value parameter);
};

// A screen controller component with the fade built in.
template <class Derived>
class FadingScreen : public sw::ComponentOf<Derived>, public ScreenFade {
  public:
    bool receive(std::string_view method, const sw::Value& arg) override {
        return receiveFade(method, arg);
    }

  protected:
    sw::GameObject& fadeHost() override { return this->gameObject(); }
};
