/*
 * Turns the window's placement into a small JSON text and back, and computes where a window goes
 * on a screen's work area. Loading reads the file and passes its text to the parser, which accepts
 * it whole or not at all; saving formats the placement and replaces the file. The two geometry
 * functions touch no files and leave it to the caller to apply them. Failures are logged, not
 * thrown, so a bad file costs only the remembered place.
 */
#include "platform/window_placement.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"

namespace sw::platform {

namespace {
// Width and height share these limits, and both ends are allowed.
constexpr int kSmallest = 100;
constexpr int kLargest = 16384;    // wider than any screen made
constexpr int kFarthest = 100000;  // a position beyond a wall of screens is no position
// The file holds one short object; anything much longer is not ours.
constexpr std::size_t kMaxPlacementBytes = 4096;

// A number written as 540.0 is refused, since the JSON library holds it as a real.
std::optional<int> member(const nlohmann::json& object, const char* name, int low, int high,
                          std::string& error) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) {
        error = std::string("member ") + name + " must be a whole number";
        return std::nullopt;
    }
    // Read wider than an int so that 5000000000 fails the range check instead of being cut to a
    // number that might pass.
    const auto value = found->get<long long>();
    if (value < low || value > high) {
        error = std::string("member ") + name + " is out of range";
        return std::nullopt;
    }
    return static_cast<int>(value);
}

std::string pathIn(const std::string& dataDir) {
    return Files::combine(dataDir, "window.json");
}
}  // namespace

WindowPlacement startingPlacement(const WorkArea& area) {
    WindowPlacement placement;  // 540 x 960
    if (area.width > 0 && area.height > 0) {
        // A tenth of the height stays free. On a height of 768, room is 691, so the window becomes
        // 388 x 691.
        const int room = area.height * 9 / 10;
        if (room < placement.height) {
            placement.height = std::max(room, 320);
            placement.width = placement.height * 9 / 16;
        }
        // Runs second because a narrow area can still be too small: 400 x 1000 first gives 506 x
        // 900, then 400 x 711.
        if (placement.width > area.width) {
            placement.width = area.width;
            placement.height = std::min(placement.height, area.width * 16 / 9);
        }
    }
    placement.x = area.x + (area.width - placement.width) / 2;
    placement.y = area.y + (area.height - placement.height) / 2;
    return placement;
}

WindowPlacement fitToWorkArea(WindowPlacement placement, const WorkArea& area) {
    if (area.width <= 0 || area.height <= 0) {
        return placement;
    }
    // The size is cut before the position: std::clamp needs its upper bound no lower than its
    // lower one. Each side is cut alone, so the shape may change.
    placement.width = std::min(placement.width, area.width);
    placement.height = std::min(placement.height, area.height);
    placement.x = std::clamp(placement.x, area.x, area.x + area.width - placement.width);
    placement.y = std::clamp(placement.y, area.y, area.y + area.height - placement.height);
    return placement;
}

std::optional<WindowPlacement> parseWindowPlacement(const std::string& text, std::string& error) {
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    WindowPlacement placement;
    // All four are read before the test, so with several bad members the error names the last.
    const auto x = member(json, "x", -kFarthest, kFarthest, error);
    const auto y = member(json, "y", -kFarthest, kFarthest, error);
    const auto width = member(json, "width", kSmallest, kLargest, error);
    const auto height = member(json, "height", kSmallest, kLargest, error);
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    const auto fullscreen = json.find("fullscreen");
    if (fullscreen == json.end() || !fullscreen->is_boolean()) {
        error = "member fullscreen must be true or false";
        return std::nullopt;
    }
    placement.x = *x;
    placement.y = *y;
    placement.width = *width;
    placement.height = *height;
    placement.fullscreen = fullscreen->get<bool>();
    return placement;
}

// Ranges are not checked here: a width of 80 is written, but refused when parsed.
std::string formatWindowPlacement(const WindowPlacement& placement) {
    const nlohmann::json json = {{"x", placement.x},
                                 {"y", placement.y},
                                 {"width", placement.width},
                                 {"height", placement.height},
                                 {"fullscreen", placement.fullscreen}};
    return json.dump() + "\n";
}

std::optional<WindowPlacement> loadWindowPlacement(const std::string& dataDir, Log& log) {
    const std::string path = pathIn(dataDir);
    std::error_code absent;
    // A missing file is normal and returns without a log line. The link itself is examined, so a
    // dangling one counts as present and goes on to the read.
    if (std::filesystem::symlink_status(path, absent).type() ==
        std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    std::string error;
    const auto text = Files::readOwnFile(path, kMaxPlacementBytes, error);
    std::optional<WindowPlacement> placement;
    if (text) {
        placement = parseWindowPlacement(*text, error);
    }
    if (!placement) {
        log.error("Window placement " + path + " ignored: " + error);
    }
    return placement;
}

void saveWindowPlacement(const std::string& dataDir, const WindowPlacement& placement, Log& log) {
    const std::string path = pathIn(dataDir);
    std::error_code failure;
    // The result is not examined; a folder that could not be made shows up as a failed replace
    // below.
    std::filesystem::create_directories(dataDir, failure);
    std::string error;
    if (!Files::replaceOwnFile(path, formatWindowPlacement(placement), error)) {
        log.error("Window placement not saved to " + path + ": " + error);
    }
}

}  // namespace sw::platform
