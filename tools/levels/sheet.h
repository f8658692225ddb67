#pragma once

#include <optional>
#include <string>
#include <vector>

#include "levels/level.h"
#include "levels/packs.h"

namespace strokewise::levels {

// A contact sheet of one pack for review: every level of the pack drawn as the puzzle screen lays
// it out (bars and dots on the 640 x 920 board, a quarter size), five to a row, each under its
// number and name, with the pack's name on top.
struct SheetEntry {
    int number = 0;
    std::string name;  // may be empty
    Level level;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;  // width * height * 3
};

Image drawSheet(const std::string& title, const std::vector<SheetEntry>& entries);

// Writes the image as a PNG file; the reason when it cannot.
std::optional<std::string> writePng(const std::string& path, const Image& image);

}  // namespace strokewise::levels
