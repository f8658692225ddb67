// The shipped fonts are subsets (tools/fonts/subset.sh): every character tools/fonts/characters.txt
// lists must still have a glyph in each face, or some text would show empty boxes.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The code point ranges of characters.txt: "U+XXXX" or "U+XXXX-YYYY", '#' to the end of a line.
std::vector<std::pair<std::uint32_t, std::uint32_t>> listedRanges() {
    std::ifstream file(STROKEWISE_SOURCE_DIR "/tools/fonts/characters.txt");
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    std::string line;
    while (std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        const auto start = line.find("U+");
        if (start == std::string::npos) {
            continue;
        }
        std::size_t used = 0;
        const auto first =
            static_cast<std::uint32_t>(std::stoul(line.substr(start + 2), &used, 16));
        auto last = first;
        const std::size_t dash = start + 2 + used;
        if (dash < line.size() && line[dash] == '-') {
            last = static_cast<std::uint32_t>(std::stoul(line.substr(dash + 1), nullptr, 16));
        }
        ranges.emplace_back(first, last);
    }
    return ranges;
}

TEST(ShippedFonts, EveryListedCharacterHasAGlyphInEveryFace) {
    const auto ranges = listedRanges();
    ASSERT_FALSE(ranges.empty());
    EXPECT_EQ(ranges.front(), std::make_pair(0x20u, 0x7Eu)) << "printable ASCII comes first";
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    for (const char* face : {"Inter-Regular", "Inter-SemiBold", "Inter-Bold"}) {
        const std::string path =
            std::string(STROKEWISE_SOURCE_DIR "/assets/fonts/") + face + ".otf";
        TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
        ASSERT_NE(font, nullptr) << path << ": " << TTF_GetError();
        int missing = 0;
        for (const auto& [first, last] : ranges) {
            for (std::uint32_t c = first; c <= last; ++c) {
                if (TTF_GlyphIsProvided32(font, c) == 0 && ++missing <= 5) {
                    ADD_FAILURE() << face << " has no glyph for U+" << std::hex << c;
                }
            }
        }
        EXPECT_EQ(missing, 0) << face;
        // Cyrillic is in the full face but not in the game's cut.
        EXPECT_EQ(TTF_GlyphIsProvided32(font, 0x0416), 0) << face << " is not the subset";
        TTF_CloseFont(font);
    }
    TTF_Quit();
}

}  // namespace
