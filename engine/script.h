#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/numbers.h"

namespace sw {

class Runtime;

// Runs the commands of a script, one line at a time as they arrive:
//   frames N | wait S | tap NAME | tapat X Y | swipe X1 Y1 X2 Y2 | key NAME | dump |
//   screenshot PATH | clock +S | clock -S | pause | resume | quit
// Each frame is 1/60 s of real time; `runFrame` advances the clocks and runs it.
class ScriptRunner {
  public:
    struct Hooks {
        std::function<void()> runFrame;                 // one frame of 1/60 s
        std::function<void(const std::string&)> onKey;  // keys the app itself handles (f11)
        // `live SECONDS`: the window's own frame loop for that long, in real time (a frame only
        // when something is due, drawing only what changed). None: as many 1/60-s frames.
        std::function<void(double seconds)> live;
    };
    ScriptRunner(Runtime& runtime, Hooks hooks);

    // Answers the exit status: 0 after the script's end or quit, 2 for a bad line (with a message
    // on standard error that names it), 1 for a failure such as a screenshot that cannot be
    // written.
    int run(std::istream& in, std::ostream& out, const std::string& sourceName);
    // One command; answers an error text (empty when all went well) and sets `quit`.
    std::string execute(const std::string& line, std::ostream& out, bool& quit, int& status);

  private:
    void frames(int count);
    Runtime& runtime_;
    Hooks hooks_;
};

// A number as a script writes it: an optional sign, at most 19 digits, an optional fraction of
// at most 9 digits; none for anything else (no exponents, hexadecimal, infinities).
std::optional<double> parseScriptNumber(std::string_view text);

// The JSON line of `dump`.
std::string dumpState(Runtime& runtime);

}  // namespace sw
