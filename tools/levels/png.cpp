// The contact sheets' files, written by stb_image_write (Debian's libstb-dev), and their labels,
// drawn with stb_easy_font's quads.
#include <string>

#include "levels/sheet.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_easy_font.h>
#include <stb/stb_image_write.h>

namespace strokewise::levels {

std::optional<std::string> writePng(const std::string& path, const Image& image) {
    if (stbi_write_png(path.c_str(), image.width, image.height, 3, image.rgb.data(),
                       image.width * 3) == 0) {
        return "cannot write " + path;
    }
    return std::nullopt;
}

// Quads of a text at (x, y), each as four corners; stb_easy_font's letters are 6 units high.
std::vector<float> textQuads(const std::string& text, float x, float y) {
    std::vector<char> buffer(text.size() * 300 + 64);
    char copy[512];
    std::snprintf(copy, sizeof copy, "%s", text.c_str());
    const int quads =
        stb_easy_font_print(x, y, copy, nullptr, buffer.data(), static_cast<int>(buffer.size()));
    std::vector<float> corners;
    const float* vertex = reinterpret_cast<const float*>(buffer.data());
    for (int q = 0; q < quads * 4; ++q) {
        // x, y, z and a packed colour: 16 bytes a vertex.
        corners.push_back(vertex[q * 4 + 0]);
        corners.push_back(vertex[q * 4 + 1]);
    }
    return corners;
}

}  // namespace strokewise::levels
