/*
 * Turns lines of text into input events, clock changes and frames for a Runtime, and writes the
 * state of that Runtime as JSON. run reads a line, execute splits it into words and picks the
 * branch for the first one, and an error text coming back ends the run. Pointer and key commands
 * only queue events; frames then calls the runFrame hook to move the game on, and some commands
 * leave that to a later line. dumpState gathers clocks, extra sections, tweens and the object tree
 * without running a frame.
 */
#include "engine/script.h"

#include <cctype>
#include <cmath>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace sw {

using json = nlohmann::ordered_json;

namespace {
// Declared ahead because parseScriptNumber uses it before its body appears further down.
bool allDigits(std::string_view text);
}  // namespace

// Splits the text at its first point and checks both sides as plain digits. "-12.5" gives whole
// "12" and fraction "5"; "1.2.3" fails because its fraction would be "2.3"; ".5" and "5." fail
// because allDigits refuses an empty side.
std::optional<double> parseScriptNumber(std::string_view text) {
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        rest.remove_prefix(1);
    }
    const std::size_t point = rest.find('.');
    const std::string_view whole = rest.substr(0, point);
    // Without a point the fraction must be set empty by hand: npos + 1 wraps to 0, so substr would
    // return the whole number again.
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
    if (whole.size() > 19 || fraction.size() > 9 || !allDigits(whole) ||
        (point != std::string_view::npos && !allDigits(fraction))) {
        return std::nullopt;
    }
    // Converts the full text, not rest, so that the sign counts.
    return std::stod(std::string(text));  // checked above: plain decimal, well within a double
}

ScriptRunner::ScriptRunner(Runtime& runtime, Hooks hooks)
    : runtime_(runtime), hooks_(std::move(hooks)) {}

// Asks about quitting before each frame, so a long wait ends as soon as the game wants to stop. A
// count of zero runs nothing.
void ScriptRunner::frames(int count) {
    for (int i = 0; i < count && !runtime_.quitRequested(); ++i) {
        hooks_.runFrame();
    }
}

namespace {

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> parts;
    std::string part;
    while (in >> part) {
        parts.push_back(part);
    }
    return parts;
}

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The rest of the line after its first word, without the spaces around it: a name that may hold
// spaces of its own ("tap a" names "a").
std::string afterFirstWord(const std::string& line) {
    std::size_t at = 0;
    while (at < line.size() && isSpace(line[at])) {
        ++at;
    }
    while (at < line.size() && !isSpace(line[at])) {
        ++at;
    }
    while (at < line.size() && isSpace(line[at])) {
        ++at;
    }
    // Trims from the back but stops at the start of the name, so a line with one word gives an
    // empty string.
    std::size_t end = line.size();
    while (end > at && isSpace(line[end - 1])) {
        --end;
    }
    return line.substr(at, end - at);
}

std::optional<double> number(const std::string& text) {
    return parseScriptNumber(text);
}

std::optional<int> wholeNumber(const std::string& text) {
    auto value = parseDecimalInteger(text, 0, 10'000'000);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// Empty text answers false, which is what makes parseScriptNumber refuse "", "-" and "5.".
bool allDigits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return !text.empty();
}

json colorJson(const Color& c) {
    return json::array({c.r, c.g, c.b, c.a});
}

// Adds the object and then its descendants to one flat list, each parent ahead of its children. An
// inactive object returns early, so its whole subtree is left out, active children included.
void dumpObject(GameObject& object, json& list) {
    if (!object.activeSelf()) {
        return;
    }
    const Vec3 world = object.position();
    const Vec3 local = object.localPosition();
    json entry = {{"path", object.path()},
                  {"name", object.name()},
                  {"pos", json::array({world.x, world.y})},
                  {"local", json::array({local.x, local.y})},
                  {"size", json::array({object.size().x, object.size().y})},
                  {"rot", object.localRotation()}};
    // The keys from here on appear only when the object has the component, so a reader must allow
    // for their absence.
    if (const Text* text = object.getComponent<Text>()) {
        entry["text"] = text->text;
    }
    if (const Image* image = object.getComponent<Image>()) {
        entry["color"] = colorJson(image->color);
        entry["enabled"] = image->enabled();
    }
    if (const Button* button = object.getComponent<Button>()) {
        entry["interactable"] = button->interactable;
    }
    if (const Toggle* toggle = object.getComponent<Toggle>()) {
        entry["isOn"] = toggle->isOn();
    }
    list.push_back(std::move(entry));
    for (std::size_t i = 0; i < object.children().size(); ++i) {
        dumpObject(*object.children()[i], list);
    }
}

}  // namespace

std::string dumpState(Runtime& runtime) {
    const Time& time = runtime.time();
    json state = {{"frame", time.frameCount()},    {"scene", runtime.sceneName()},
                  {"timeScale", time.timeScale()}, {"gameTime", time.gameTime()},
                  {"realTime", time.realTime()},   {"wallClock", time.wallClockText()}};
    // Each section supplies JSON text that is parsed and stored under its name, replacing a key
    // already set above. Parsing is told not to throw.
    for (const auto& [name, section] : runtime.dumpSections()) {
        state[name] = json::parse(section(), nullptr, false);
    }
    // The built-in list of playing clips is used only when no section has supplied "audio".
    if (!state.contains("audio")) {
        state["audio"] = {{"playing", runtime.audio().playingClips()}};
    }
    json tweens = json::array();
    for (const Tweener::Progress& tween : runtime.tweener().progress()) {
        tweens.push_back({{"owner", tween.owner},
                          {"elapsed", tween.elapsed},
                          {"time", tween.time},
                          {"realTime", tween.realTime}});
    }
    state["tweens"] = std::move(tweens);
    json objects = json::array();
    for (std::size_t i = 0; i < runtime.roots().size(); ++i) {
        dumpObject(*runtime.roots()[i], objects);
    }
    state["objects"] = std::move(objects);
    // An indent of -1 keeps the whole state on one line. The replace handler substitutes bytes
    // that are not valid UTF-8, where the default would throw.
    return state.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Runs one command. quit is only ever set to true and status is written only by screenshot
// failures, so the caller must initialise both.
std::string ScriptRunner::execute(const std::string& line, std::ostream& out, bool& quit,
                                  int& status) {
    const std::vector<std::string> parts = words(line);
    // A word read by >> is never empty, so its first character exists. A '#' marks a comment only
    // at the start of a line: "frames 3 # x" is refused for its extra words.
    if (parts.empty() || parts[0][0] == '#') {
        return {};
    }
    const std::string& command = parts[0];
    // The count leaves out the command itself. Testing it first in the conditionals below keeps
    // parts[1] and parts[2] from being read when absent.
    auto expect = [&](std::size_t count) { return parts.size() == count + 1; };

    if (command == "frames") {
        auto count = expect(1) ? wholeNumber(parts[1]) : std::nullopt;
        if (!count)
            return "frames takes a whole number of frames";
        frames(*count);
    } else if (command == "wait") {
        auto seconds = expect(1) ? number(parts[1]) : std::nullopt;
        if (!seconds || *seconds < 0 || *seconds > 100000)
            return "wait takes a number of seconds";
        // Rounds to the nearest frame: 0.5 s gives 30 frames, 0.005 s gives none. The limit of
        // 100000 s makes 6,000,000 frames, which fits an int.
        frames(static_cast<int>(std::lround(*seconds * 60)));
    } else if (command == "live") {
        auto seconds = expect(1) ? number(parts[1]) : std::nullopt;
        if (!seconds || *seconds < 0 || *seconds > 100000)
            return "live takes a number of seconds";
        if (hooks_.live) {
            hooks_.live(*seconds);
        } else {
            frames(static_cast<int>(std::lround(*seconds * 60)));
        }
    } else if (command == "tap") {
        if (parts.size() < 2)
            return "tap takes an object name";
        // Taken from the raw line rather than from parts, so spaces inside the name survive
        // exactly.
        const std::string name = afterFirstWord(line);
        GameObject* object = runtime_.find(name);
        if (object == nullptr)
            return "no active object named \"" + clipForLog(name) + "\"";
        const Vec3 centre = object->position();
        // Both events are queued at the same point before the single frame runs.
        runtime_.pushPointer({PointerEvent::Type::Down, {centre.x, centre.y}});
        runtime_.pushPointer({PointerEvent::Type::Up, {centre.x, centre.y}});
        frames(1);
    } else if (command == "tapat") {
        auto x = expect(2) ? number(parts[1]) : std::nullopt;
        auto y = expect(2) ? number(parts[2]) : std::nullopt;
        if (!x || !y)
            return "tapat takes two numbers: X Y";
        const Vec2 point{static_cast<float>(*x), static_cast<float>(*y)};
        runtime_.pushPointer({PointerEvent::Type::Down, point});
        runtime_.pushPointer({PointerEvent::Type::Up, point});
        frames(1);
    } else if (command == "swipe") {
        std::vector<double> values;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (auto value = number(parts[i]))
                values.push_back(*value);
        }
        // Words that aren't numbers were skipped above, so both counts are needed: "1 2 x 4" has
        // enough words but three values, and "1 2 3 4 x" has four values but a word too many.
        if (parts.size() != 5 || values.size() != 4)
            return "swipe takes four numbers: X1 Y1 X2 Y2";
        constexpr int kSteps = 12;  // 0.2 s
        runtime_.pushPointer({PointerEvent::Type::Down, {float(values[0]), float(values[1])}});
        // The press shares its first frame with the first move. From X 0 to 120, step 1 is at 10
        // and step 6 at 60; at step 12 t is exactly 1, so the release lands on the end point.
        for (int step = 1; step <= kSteps; ++step) {
            const double t = static_cast<double>(step) / kSteps;
            const Vec2 point{float(values[0] + (values[2] - values[0]) * t),
                             float(values[1] + (values[3] - values[1]) * t)};
            runtime_.pushPointer(
                {step == kSteps ? PointerEvent::Type::Up : PointerEvent::Type::Move, point});
            frames(1);
        }
    } else if (command == "press" || command == "drag" || command == "release") {
        // One pointer event for the next frame, as a recording writes them.
        auto x = expect(2) ? number(parts[1]) : std::nullopt;
        auto y = expect(2) ? number(parts[2]) : std::nullopt;
        if (!x || !y)
            return command + " takes two numbers: X Y";
        const auto type = command == "press"  ? PointerEvent::Type::Down
                          : command == "drag" ? PointerEvent::Type::Move
                                              : PointerEvent::Type::Up;
        runtime_.pushPointer({type, {static_cast<float>(*x), static_cast<float>(*y)}});
    } else if (command == "keypress") {
        if (!expect(1) || (parts[1] != "escape" && parts[1] != "enter"))
            return "keypress takes escape or enter";
        // Queues the key without running a frame, unlike the key command.
        runtime_.pushKey(parts[1]);
    } else if (command == "background" || command == "foreground") {
        // What pause and resume do, without running a frame, as a recording writes it.
        if (!expect(0))
            return command + " takes no argument";
        runtime_.setApplicationPaused(command == "background");
    } else if (command == "wallclock") {
        auto start = expect(1) ? parseLocalTime(parts[1]) : std::nullopt;
        if (!start)
            return "wallclock takes a local date-time such as 2026-05-03T15:00:00";
        runtime_.time().setWallClockNow(*start);
    } else if (command == "key") {
        if (!expect(1))
            return "key takes one key name";
        const std::string& key = parts[1];
        if (key != "escape" && key != "enter" && key != "f11" && key != "back") {
            return "unknown key \"" + clipForLog(key) + "\" (escape, enter, f11)";
        }
        // f11 goes to the hook, if one is set, and never to the runtime; "back" is passed on as
        // escape. A frame follows in either case.
        if (key == "f11") {
            if (hooks_.onKey)
                hooks_.onKey(key);
        } else {
            runtime_.pushKey(key == "back" ? "escape" : key);
        }
        frames(1);
    } else if (command == "dump") {
        if (!expect(0))
            return "dump takes no argument";
        // std::endl flushes, so a program reading the output gets the state before the next
        // command runs.
        out << dumpState(runtime_) << std::endl;
    } else if (command == "screenshot") {
        if (!expect(1))
            return "screenshot takes one file path";
        Renderer* renderer = runtime_.renderer();
        if (renderer == nullptr) {
            // Replaces the 2 that run starts with, telling a failure from a badly written line.
            status = 1;
            return "screenshot needs a renderer, and this build has none";
        }
        runtime_.draw();
        std::string error = renderer->screenshot(parts[1]);
        if (!error.empty()) {
            status = 1;
            return "screenshot failed: " + error;
        }
    } else if (command == "clock") {
        // The sign is required, so "clock 5" is refused while "clock +5" moves the clock five
        // seconds ahead.
        auto seconds = expect(1) && (parts[1][0] == '+' || parts[1][0] == '-') ? number(parts[1])
                                                                               : std::nullopt;
        if (!seconds)
            return "clock takes +SECONDS or -SECONDS";
        runtime_.time().moveWallClock(*seconds);
    } else if (command == "pause" || command == "resume") {
        if (!expect(0))
            return command + " takes no argument";
        runtime_.setApplicationPaused(command == "pause");
        frames(1);
    } else if (command == "quit") {
        if (!expect(0))
            return "quit takes no argument";
        quit = true;
    } else {
        return "unknown command \"" + clipForLog(command) + "\"";
    }
    // The game itself may ask to quit during frames run above; passing that on stops run before it
    // reads another line.
    if (runtime_.quitRequested()) {
        quit = true;
    }
    return {};
}

int ScriptRunner::run(std::istream& in, std::ostream& out, const std::string& sourceName) {
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        bool quit = false;
        // The exit status for a bad line, used unless execute changes it.
        int status = 2;
        const std::string error = execute(line, out, quit, status);
        if (!error.empty()) {
            std::cerr << "strokewise: " << sourceName << ":" << lineNumber << ": " << error
                      << " (in \"" << clipForLog(line) << "\")" << std::endl;
            return status;
        }
        if (quit) {
            break;
        }
    }
    return 0;
}

}  // namespace sw
