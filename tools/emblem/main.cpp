// strokewise-emblem OUTDIR: draws the game's icon with our own rasteriser and writes it as
// OUTDIR/NxN/strokewise.png for every size desktops look for, the layout of the hicolor theme.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "emblem.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: strokewise-emblem OUTDIR\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];
    for (int size : sw::emblem::kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        std::error_code error;
        std::filesystem::create_directories(outDir / name, error);
        if (error) {
            std::fprintf(stderr, "strokewise-emblem: cannot create %s: %s\n",
                         (outDir / name).string().c_str(), error.message().c_str());
            return 1;
        }
        std::vector<std::uint32_t> pixels = sw::emblem::drawEmblem(size);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface == nullptr) {
            std::fprintf(stderr, "strokewise-emblem: %s\n", SDL_GetError());
            return 1;
        }
        const std::string path = (outDir / name / "strokewise.png").string();
        const int saved = IMG_SavePNG(surface, path.c_str());
        SDL_FreeSurface(surface);
        if (saved != 0) {
            std::fprintf(stderr, "strokewise-emblem: cannot write %s: %s\n", path.c_str(),
                         IMG_GetError());
            return 1;
        }
    }
    return 0;
}
