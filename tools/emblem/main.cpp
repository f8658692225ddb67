// strokewise-emblem OUTDIR: draws the game's icon with our own rasteriser and writes it as
// OUTDIR/NxN/strokewise.png for every size desktops look for, the layout of the hicolor theme.
// strokewise-emblem --web OUTDIR: the web app's icons, OUTDIR/icon-N.png and
// OUTDIR/icon-maskable-N.png at the sizes browsers ask for.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "emblem.h"
#include "png.h"

namespace {

bool write(const std::filesystem::path& path, int size, bool maskable) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        std::fprintf(stderr, "strokewise-emblem: cannot create %s: %s\n",
                     path.parent_path().string().c_str(), error.message().c_str());
        return false;
    }
    if (!sw::emblem::writePng(path.string(), sw::emblem::drawEmblem(size, maskable), size)) {
        std::fprintf(stderr, "strokewise-emblem: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool web = argc == 3 && std::string(argv[1]) == "--web";
    if (argc != 2 && !web) {
        std::fprintf(stderr, "usage: strokewise-emblem [--web] OUTDIR\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[argc - 1];
    if (web) {
        for (int size : sw::emblem::kWebIconSizes) {
            const std::string name = std::to_string(size) + ".png";
            if (!write(outDir / ("icon-" + name), size, false) ||
                !write(outDir / ("icon-maskable-" + name), size, true)) {
                return 1;
            }
        }
        return 0;
    }
    for (int size : sw::emblem::kIconSizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        if (!write(outDir / name / "strokewise.png", size, false)) {
            return 1;
        }
    }
    return 0;
}
