#pragma once

#include <memory>
#include <string>

#include "engine/runtime.h"

namespace testing_support {

// A fresh game in memory: saved data in memory, silent audio, the real assets and scenes. Play-mode
// tests drive it as a player would: tap objects by name, let time pass.
class PlayFixture {
  public:
    PlayFixture();
    ~PlayFixture();

    sw::Runtime& runtime() { return *runtime_; }
    sw::PrefsStore& prefs() { return runtime_->prefs(); }

    // Runs frames of 1/60 s.
    void frames(int count);
    void seconds(double seconds);  // round(seconds * 60) frames
    // Presses and releases at the centre of the active object of that name, then runs one frame.
    // Answers false when there is no such object.
    bool tap(const std::string& name);
    void tapAt(float x, float y);
    void swipe(float x1, float y1, float x2, float y2);
    sw::GameObject* find(const std::string& name) { return runtime_->find(name); }

    static std::string assetsDir();

  private:
    std::unique_ptr<sw::Runtime> runtime_;
};

}  // namespace testing_support
