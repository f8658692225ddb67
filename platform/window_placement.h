#pragma once

#include <optional>
#include <string>

namespace sw {
class Log;
}

namespace sw::platform {

// The window's place on the desktop, kept across runs in DATA_DIR/window.json.
struct WindowPlacement {
    int x = 0;
    int y = 0;
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// The part of a display that windows may use (less its panels and docks), in desktop points.
struct WorkArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A first window, centred in the work area: of the canvas's shape (9:16), 540 x 960 where there
// is room, never taller than nine tenths of the work area nor wider than all of it.
WindowPlacement startingPlacement(const WorkArea& area);
// A kept placement on a work area that may have shrunk since (another screen, a phone-shaped
// one): no larger than the area and moved into it where it would stick out. An area without size
// changes nothing.
WindowPlacement fitToWorkArea(WindowPlacement placement, const WorkArea& area);

// {"x": 10, "y": 20, "width": 540, "height": 960, "fullscreen": false}. None, with the reason, for
// text that is not such an object or holds a member out of range.
std::optional<WindowPlacement> parseWindowPlacement(const std::string& text, std::string& error);
std::string formatWindowPlacement(const WindowPlacement& placement);

// DATA_DIR/window.json: none when absent; bad content is logged and ignored.
std::optional<WindowPlacement> loadWindowPlacement(const std::string& dataDir, Log& log);
// Written whole to a new file that then replaces the old one, so a crash leaves one or the other.
void saveWindowPlacement(const std::string& dataDir, const WindowPlacement& placement, Log& log);

}  // namespace sw::platform
