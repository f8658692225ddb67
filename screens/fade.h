#pragma once

#include <functional>
#include <string>

#include "engine/object.h"
#include "engine/ui.h"
#include "engine/weak.h"

// The full-screen black overlay that every screen with controls fades from when it starts and to
// before it loads the next scene. Screen controllers derive from it (through FadingScreen) to get
// the five fade operations; the fade's tween calls them for as long as the controller lives.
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
    // The controller component itself: the tween's calls are skipped once it is gone.
    virtual sw::Component& fadeController() = 0;

  private:
    // The overlay from one alpha to the other over a second, then the completion call.
    void startFade(float from, float to, std::function<void()> completion);
};

// A screen controller component with the fade built in.
template <class Derived>
class FadingScreen : public sw::ComponentOf<Derived>, public ScreenFade {
  protected:
    sw::Component& fadeController() override { return *this; }
};
