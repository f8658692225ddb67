// Mosaics: pictures drawn as tiles on squared paper, like a cross-stitch pattern, where every tile
// is a square of four bars and neighbouring tiles share theirs. A tile may carry a diagonal ('/' or
// '\') or both ('X'). The bars shared between tiles are where a stroke has to choose, so a mosaic
// is a puzzle as much as a picture. Each tile is one unit, and a mosaic is at most 7 tiles wide and
// 11 high, so the puzzle screen draws its dots at least 81 canvas units apart.
#include <algorithm>
#include <array>
#include <string_view>

#include "levels/shapes/families.h"

namespace strokewise::levels {

namespace {

struct Mosaic {
    std::string_view title;
    std::vector<std::string_view> rows;  // top row first; '.' is an empty square
};

// How the bars between two tiles are drawn: all of them (a full tiling), or only those running
// across (rows of tiles) or up (columns); the picture's outline and the diagonals always are.
enum class Seams { All, Rows, Columns };

Figure tiled(const Mosaic& mosaic, Seams seams) {
    const int height = static_cast<int>(mosaic.rows.size());
    auto tile = [&](int c, int r) {
        if (r < 0 || r >= height || c < 0) {
            return '.';
        }
        const std::string_view row = mosaic.rows[static_cast<std::size_t>(r)];
        return c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : '.';
    };
    Sketch sketch;
    for (int r = 0; r < height; ++r) {
        const int width = static_cast<int>(mosaic.rows[static_cast<std::size_t>(r)].size());
        for (int c = 0; c < width; ++c) {
            const char here = tile(c, r);
            if (here == '.') {
                continue;
            }
            const int y = height - r;  // y grows upwards
            // The seam above and the one to the left are drawn by this tile; the others by the
            // tile beyond them, or here when there is none.
            if (tile(c, r - 1) == '.' || seams != Seams::Columns) {
                sketch.line({c, y}, {c + 1, y});
            }
            if (tile(c, r + 1) == '.') {
                sketch.line({c, y - 1}, {c + 1, y - 1});
            }
            if (tile(c - 1, r) == '.' || seams != Seams::Rows) {
                sketch.line({c, y - 1}, {c, y});
            }
            if (tile(c + 1, r) == '.') {
                sketch.line({c + 1, y - 1}, {c + 1, y});
            }
            if (here == '/' || here == 'X') {
                sketch.line({c, y - 1}, {c + 1, y});
            }
            if (here == '\\' || here == 'X') {
                sketch.line({c, y}, {c + 1, y - 1});
            }
        }
    }
    return sketch.finish();
}

// A family of mosaics: each draw takes one of them (the nearest to the wanted size, of a few picked
// at random).
Design fromMosaics(const std::vector<Mosaic>& mosaics, Random& random, int target) {
    return closestTo(target, random, 6, [&mosaics](Random& r) {
        const Mosaic& mosaic = r.pick(mosaics);
        // Drawn as rows or columns of tiles, a small mosaic keeps its outline; a large one turns
        // into a maze, so it keeps every seam.
        const bool small = mosaic.rows.size() * mosaic.rows.front().size() <= 20;
        const Seams seams = !small || r.chance(60) ? Seams::All
                            : r.chance(50)         ? Seams::Rows
                                                   : Seams::Columns;
        Design design{tiled(mosaic, seams)};
        design.title = mosaic.title;
        design.mend = Mend::Either;
        return design;
    });
}

const std::vector<Mosaic> kAnimals = {
    {"cat", {"#...#", "##.##", "#####", "#.#.#", "#####", ".###."}},
    {"fish", {".##..#", "####.#", "######", "####.#", ".##..#"}},
    {"dog", {"##...", "####.", "#####", ".####", ".#..#"}},
    {"duck", {".##...", "###...", ".##...", ".#####", ".####.", "..##.."}},
    {"snail", {"...#.#", "...#.#", ".####.", "##..#.", "#.###.", "######"}},
    {"turtle", {"..###..", ".#####.", "#######", ".#...#."}},
    {"bird", {".##....", "###....", ".####..", "..#####", "...###.", "...#..."}},
    {"rabbit", {".#.#.", ".#.#.", ".###.", "#####", "#.#.#", ".###."}},
    {"owl", {"#...#", "#####", "#.#.#", "#####", ".###.", ".#.#."}},
    {"butterfly", {"##.##", "#####", ".###.", "#####", "##.##"}},
    {"crab", {"#.....#", "##...##", ".#####.", "#######", ".#.#.#."}},
    {"mouse", {"##..##", "##..##", ".####.", "######", ".####."}},
    {"frog", {"##.##", "#####", ".###.", "#####", "#...#"}},
    {"whale", {"#.....", "##.###", "######", "######", ".####."}},
    {"bee", {"#...#", ".#.#.", ".###.", "#X#X#", ".###.", "..#.."}},
    {"fox", {"#...#", "##.##", "#####", "/###\\", ".###.", "..#.."}},
    {"penguin", {".##.", "####", "#..#", "####", "####", "#..#"}},
};

const std::vector<Mosaic> kVehicles = {
    {"car", {"..###..", ".#####.", "#######", ".#...#."}},
    {"lorry", {"####...", "#####..", "#######", ".#...#."}},
    {"bus", {"#######", "#.#.#.#", "#######", ".#...#."}},
    {"steam engine", {"#......", "##..###", "#######", "#######", ".#.#.#."}},
    {"sailing boat", {"...#...", "..##...", ".###...", "...#...", "#######", ".#####."}},
    {"ship", {"..#.#..", ".#####.", "#######", ".#####."}},
    {"aeroplane", {"...#...", "..###..", "#######", "..###..", "...#...", "..###.."}},
    {"rocket", {"..#..", ".###.", ".###.", ".#.#.", "#####", "#...#"}},
    {"tractor", {"###....", "#.#....", "#######", "##...##", "##...##"}},
    {"submarine", {"...#...", "..##...", "######.", "#######", "######."}},
    {"helicopter", {"#######", "...#...", ".####..", "######.", ".####.#"}},
    {"tram", {"...#...", "#######", "#.#.#.#", "#######", "#.#.#.#"}},
    {"scooter", {"##.....", ".#.....", ".#####.", "###..##", ".#...#."}},
    {"hot-air balloon", {".###.", "#####", "#X#X#", ".###.", "..#..", ".###."}},
    {"digger", {"...###.", "#..#.#.", "##.####", ".######", ".#.#.#."}},
    {"canoe", {"..#....", "..#....", "..#....", "#######", ".#####."}},
};

const std::vector<Mosaic> kBuildings = {
    {"cottage", {"..#..", ".###.", "#####", "#.#.#", "#####", "##.##"}},
    {"castle", {"#.#.#.#", "#######", "#.###.#", "#######", "###.###"}},
    {"tower", {"#.#.#", "#####", ".###.", ".#.#.", ".###.", ".###.", ".#.#.", ".###."}},
    {"chapel", {"..#...", ".###..", "..#...", ".###..", ".#####", "######", "##.###"}},
    {"skyscraper", {"..#..", ".###.", ".#.#.", ".###.", ".#.#.", ".###.", ".#.#.", "#####"}},
    {"pagoda", {"...#...", ".#####.", "..###..", "#######", "..#.#..", ".#####."}},
    {"bridge", {"#######", "#.#.#.#", "##...##", "#.....#"}},
    {"lighthouse", {".###.", ".#.#.", "#####", ".###.", ".#.#.", ".###.", ".#.#.", "#####"}},
    {"igloo", {"..###..", ".#####.", "#######", "###.###"}},
    {"barn", {"..###..", ".#####.", "#######", "#X#.#X#", "###.###"}},
    {"windmill", {"#...#", ".#.#.", "..#..", ".#.#.", "#####", ".###.", ".#.#."}},
    {"tent", {"...#...", "../#\\..", "./###\\.", "/#####\\"}},
    {"gate", {"#.....#", "#######", "#.#.#.#", "#######", "#.....#"}},
    {"temple", {"..###..", ".#####.", "#######", "#.#.#.#", "#.#.#.#", "#######"}},
    {"block of flats", {"#####", "#.#.#", "#####", "#.#.#", "#####", "##.##"}},
    {"shop", {"#######", "/\\/\\/\\.", "#######", "#.#.#.#", "###.###"}},
};

const std::vector<Mosaic> kLetters = {
    {"A", {".#.", "###", "#.#", "###", "#.#"}},
    {"B", {"##.", "#.#", "###", "#.#", "##."}},
    {"C", {"###", "#..", "#..", "#..", "###"}},
    {"E", {"###", "#..", "##.", "#..", "###"}},
    {"F", {"###", "#..", "###", "#..", "#.."}},
    {"H", {"#.#", "#.#", "###", "#.#", "#.#"}},
    {"K", {"#.#", "##.", "#..", "##.", "#.#"}},
    {"L", {"#..", "#..", "#..", "#..", "###"}},
    {"M", {"#...#", "##.##", "#.#.#", "#...#", "#...#"}},
    {"N", {"#..#", "##.#", "#.##", "#..#", "#..#"}},
    {"P", {"###", "#.#", "###", "#..", "#.."}},
    {"R", {"##.", "#.#", "##.", "#.#", "#.#"}},
    {"S", {"###", "#..", "###", "..#", "###"}},
    {"T", {"###", ".#.", ".#.", ".#.", ".#."}},
    {"U", {"#.#", "#.#", "#.#", "#.#", "###"}},
    {"W", {"#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {"X", {"#.#", "#.#", ".#.", "#.#", "#.#"}},
    {"Y", {"#.#", "#.#", ".#.", ".#.", ".#."}},
    {"Z", {"###", "..#", ".#.", "#..", "###"}},
    {"2", {"###", "..#", "###", "#..", "###"}},
    {"4", {"#.#", "#.#", "###", "..#", "..#"}},
    {"stop sign", {".###.", "#####", "#X#X#", "#####", ".###.", "..#..", "..#.."}},
    {"arrow sign", {"..#..", ".###.", "#####", "..#..", "..#..", "..#.."}},
    {"plus sign", {".#.", "###", ".#."}},
    {"question mark", {"###", "#.#", "..#", ".##", ".#.", "...", ".#."}},
};

const std::vector<Mosaic> kPlants = {
    {"fir", {"...#...", "..###..", ".#####.", "..###..", ".#####.", "#######", "...#..."}},
    {"tulip", {"#.#.#", "#####", ".###.", "..#..", "#.#.#", ".###.", "..#.."}},
    {"cactus", {"..#..", "#.#..", "#.#.#", "###.#", "..###", "..#..", "..#.."}},
    {"mushroom", {".###.", "#####", "#####", ".#.#.", ".###."}},
    {"palm", {"##.##", ".###.", "#.#.#", "..#..", "..#..", "..#..", ".###."}},
    {"clover", {".#.#.", "#####", ".###.", "#####", ".#.#.", "...#.", "....#"}},
    {"apple", {"..#..", ".#...", "##.##", "#####", "#####", ".###."}},
    {"pumpkin", {"..#..", ".###.", "#####", "#.#.#", "#####", ".###."}},
    {"sunflower", {"#.#.#", ".###.", "##X##", ".###.", "#.#.#", "..#..", ".##.."}},
    {"pot plant", {"#.#.#", ".###.", "..#..", "#####", ".###.", ".###."}},
};

const std::vector<Mosaic> kFaces = {
    {"alien", {"#...#", ".###.", "#####", "#.#.#", "#####", ".#.#."}},
    {"ghost", {".###.", "#####", "#.#.#", "#####", "#####", "#.#.#"}},
    {"clown", {"#...#", ".###.", "#.#.#", "##X##", "#...#", ".###."}},
    {"skull", {".###.", "#####", "#.#.#", "##.##", ".###.", ".#.#."}},
    {"king", {"#.#.#", "#####", "#.#.#", "#####", "#.#.#", ".###."}},
    {"panda", {"##.##", "#X#X#", "#.#.#", "#####", "#.#.#", ".###."}},
    {"lion", {"#.#.#", ".###.", "##.##", "#.#.#", "#####", "#.#.#", ".#.#."}},
    {"pirate", {"#####", ".###.", "#.XX#", "#####", "#...#", ".###."}},
    {"astronaut", {".###.", "#...#", "#.#.#", "#...#", "#####", "#.#.#"}},
    {"knight", {"..#..", "#####", "#...#", "#X#X#", "#####", "#.#.#"}},
    {"wizard", {"..#..", ".###.", "#####", "#.#.#", "#####", ".#.#.", "..#.."}},
    {"cat mask", {"#...#", "##.##", "#X#X#", "#####", ".#.#.", "..#.."}},
    {"viking", {"#...#", "#.#.#", "#####", "#.#.#", "#####", "#.#.#", ".###."}},
    {"dragon", {"#...#", "##.##", "#X#X#", "#####", "#/.\\#", "#####"}},
    {"snowman", {".###.", ".#.#.", ".###.", "#####", "#.#.#", "#####"}},
    {"jester", {"#...#", "##.##", "#####", "#.#.#", ".###.", "..#.."}},
    {"cyclops", {".###.", "#X.X#", "#####", "#.#.#", ".###."}},
};

// Tools a line drawing cannot give: an anvil, a magnet, a watering can, an oil can, scissors, a
// lantern and a torch (the tools drawn in lines have their own families).
const std::vector<Mosaic> kTools = {
    {"watering can", {"....#..", ".###.#.", "######.", ".####..", ".####.."}},
    {"scissors", {"##.##", "##.##", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {"anvil", {"######", ".####.", "..##..", "..##..", ".####."}},
    {"oil can", {".....#", "..##X.", ".####.", "######", "######"}},
    {"torch", {"#####", "#X#X#", ".###.", ".###.", ".###.", ".###."}},
    {"magnet", {"###.###", "#.#.#.#", "#.###.#", "##...##", "#######"}},
    {"lantern", {"..#..", ".###.", "#X#X#", "#####", "#X#X#", ".###."}},
};

}  // namespace

void addMosaicFamilies(std::vector<Family>& families) {
    families.push_back(
        {"animal mosaic", 12, 44, [](Random& r, int t) { return fromMosaics(kAnimals, r, t); }});
    families.push_back(
        {"vehicle mosaic", 12, 44, [](Random& r, int t) { return fromMosaics(kVehicles, r, t); }});
    families.push_back({"building mosaic", 12, 44,
                        [](Random& r, int t) { return fromMosaics(kBuildings, r, t); }});
    families.push_back(
        {"tool mosaic", 10, 44, [](Random& r, int t) { return fromMosaics(kTools, r, t); }});
    families.push_back(
        {"letter mosaic", 8, 44, [](Random& r, int t) { return fromMosaics(kLetters, r, t); }});
    families.push_back(
        {"plant mosaic", 12, 44, [](Random& r, int t) { return fromMosaics(kPlants, r, t); }});
    families.push_back(
        {"face mosaic", 12, 44, [](Random& r, int t) { return fromMosaics(kFaces, r, t); }});
}

}  // namespace strokewise::levels
