#pragma once

#include <fstream>
#include <memory>
#include <string>

namespace sw {
class Runtime;
}

// Writes a session as a script of the runner's own commands, so that
// `strokewise --headless --script FILE` plays it again: first the wall clock it started at
// ("wallclock"), then every pointer event as a canvas point ("press", "drag", "release") and every
// key ("keypress"), each after the "frames" that ran before it. The frames are counted from the
// real time that passed, a frame a sixtieth of a second, as the runner plays them: a scripted
// session replays exactly, and a window's session, whose frames come only when something is due,
// replays with the same time between its events.
class SessionRecorder {
  public:
    // Null, with `error` set, when the file cannot be written.
    static std::unique_ptr<SessionRecorder> start(sw::Runtime& runtime, const std::string& path,
                                                  std::string& error);
    ~SessionRecorder();  // writes the frames after the last event, and stops listening
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

  private:
    SessionRecorder(sw::Runtime& runtime, std::ofstream out);
    void catchUp();  // "frames N" for the time run since the last line
    sw::Runtime& runtime_;
    std::ofstream out_;
    double startRealTime_ = 0;
    long long writtenFrames_ = 0;
};
