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
// key ("keypress"), each after the "frames" that ran before it, frame for frame. Each frame
// replays as 1/60 s: a scripted session replays exactly, a window's session as closely as its
// frames kept to 60 a second.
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
    void catchUp();  // "frames N" for the frames run since the last line
    sw::Runtime& runtime_;
    std::ofstream out_;
    long long writtenFrame_ = 0;
};
