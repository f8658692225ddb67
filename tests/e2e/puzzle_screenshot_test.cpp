// A screenshot of the real program on level 12: the dots are drawn where the dump says, in the
// dot colour, on a background that is not.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>

#include "tests/e2e/run_game.h"

namespace {

using nlohmann::json;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

class Picture {
  public:
    explicit Picture(const std::string& path)
        : surface_(IMG_Load(path.c_str()), SDL_FreeSurface),
          rgba_(surface_ ? SDL_ConvertSurfaceFormat(surface_.get(), SDL_PIXELFORMAT_RGBA32, 0)
                         : nullptr,
                SDL_FreeSurface) {}
    bool ok() const { return rgba_ != nullptr; }
    int width() const { return rgba_->w; }
    int height() const { return rgba_->h; }
    // The pixel under a canvas point (y up from the bottom).
    Rgb at(float x, float y) const {
        const int column = std::clamp(static_cast<int>(std::lround(x)), 0, rgba_->w - 1);
        const int row = std::clamp(static_cast<int>(std::lround(rgba_->h - y)), 0, rgba_->h - 1);
        const auto* pixel =
            static_cast<const Uint8*>(rgba_->pixels) + row * rgba_->pitch + column * 4;
        return {pixel[0], pixel[1], pixel[2]};
    }

  private:
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> surface_;
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> rgba_;
};

bool nearWhite(Rgb c) {
    return c.r > 235 && c.g > 235 && c.b > 235;
}

float distanceToSegment(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float t =
        length2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length2, 0.0f, 1.0f) : 0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

TEST(PuzzleScreenshot, DotsAreDrawnWhereTheyStandInTheDotColour) {
    const std::string dir = e2e::freshDir("puzzle_shot");
    const std::string png = dir + "/level12.png";
    // After the opening fade, before any tap.
    const e2e::GameRun run = e2e::runGame({"--headless", "--level", "12"},
                                          "frames 70\ndump\nscreenshot " + png + "\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const json dump = json::parse(run.dumps().at(0));

    std::map<std::string, std::pair<float, float>> dots;  // node index -> centre
    std::vector<std::pair<std::string, std::string>> links;
    for (const json& object : dump["objects"]) {
        const std::string path = object["path"];
        const std::string name = object["name"];
        if (name == "dot" && path.find("/node_") != std::string::npos) {
            const std::string node = path.substr(path.find("/node_") + 6);
            dots[node.substr(0, node.find('/'))] = {object["pos"][0], object["pos"][1]};
        } else if (name.rfind("linkLine_", 0) == 0) {
            const std::string ends = name.substr(9);
            links.emplace_back(ends.substr(0, ends.find('_')), ends.substr(ends.find('_') + 1));
        }
    }
    ASSERT_GE(dots.size(), 3u);
    ASSERT_GE(links.size(), 2u);

    const Picture picture(png);
    ASSERT_TRUE(picture.ok()) << IMG_GetError();
    EXPECT_EQ(picture.width(), 720);
    EXPECT_EQ(picture.height(), 1280);
    for (const auto& [node, centre] : dots) {
        EXPECT_TRUE(nearWhite(picture.at(centre.first, centre.second))) << "node_" << node;
    }

    // Points of the board area well clear of every dot and bar show the background.
    int checked = 0;
    for (float y = 200; y <= 1080; y += 40) {
        for (float x = 60; x <= 660; x += 40) {
            bool clear = true;
            for (const auto& [node, centre] : dots) {
                clear = clear && std::hypot(x - centre.first, y - centre.second) > 50;
            }
            for (const auto& [a, b] : links) {
                const auto& pa = dots.at(a);
                const auto& pb = dots.at(b);
                clear =
                    clear && distanceToSegment(x, y, pa.first, pa.second, pb.first, pb.second) > 20;
            }
            if (!clear) {
                continue;
            }
            ++checked;
            const Rgb c = picture.at(x, y);
            EXPECT_FALSE(nearWhite(c)) << "at (" << x << ", " << y << ")";
            EXPECT_GT(c.b, c.r) << "the night-blue background at (" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(checked, 20);
}

// A failed stroke on level 1 as drawn: the bar walked twice is broken into dashes (red with the
// background between them), the bar walked once is solid, and a ring stands around the head.
TEST(PuzzleScreenshot, AFailedBarIsDrawnBrokenAndTheHeadRinged) {
    const std::string dir = e2e::freshDir("puzzle_failed_shot");
    const std::string png = dir + "/failed.png";
    // The level's first two links, then the second again.
    const e2e::GameRun first =
        e2e::runGame({"--headless", "--level", "1"}, "frames 2\ndump\nquit\n");
    ASSERT_EQ(first.status, 0) << first.err;
    const json before = json::parse(first.dumps().at(0));
    std::map<std::string, std::pair<float, float>> dots;
    for (const json& object : before["objects"]) {
        const std::string path = object["path"];
        if (object["name"] == "dot" && path.find("/node_") != std::string::npos) {
            const std::string node = path.substr(path.find("/node_") + 6);
            dots[node.substr(0, node.find('/'))] = {object["pos"][0], object["pos"][1]};
        }
    }
    // Any dot with two neighbours: walk a-b, b-c, then c-b again.
    std::string a, b, c;
    for (const json& object : before["objects"]) {
        const std::string name = object["name"];
        if (name.rfind("linkLine_", 0) != 0) {
            continue;
        }
        const std::string ends = name.substr(9);
        const std::string x = ends.substr(0, ends.find('_'));
        const std::string y = ends.substr(ends.find('_') + 1);
        if (a.empty()) {
            a = x;
            b = y;
        } else if (c.empty() && (x == b || y == b) && x != a && y != a) {
            c = x == b ? y : x;
        }
    }
    ASSERT_FALSE(c.empty()) << "level 1 has a path of two links";
    const e2e::GameRun run =
        e2e::runGame({"--headless", "--level", "1"},
                     "frames 2\ntap node_" + a + "\ntap node_" + b + "\ntap node_" + c +
                         "\ntap node_" + b + "\nwait 0.6\nscreenshot " + png + "\nquit\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const Picture picture(png);
    ASSERT_TRUE(picture.ok()) << IMG_GetError();

    // Along a bar, clear of the dots at its ends: how many samples are in the bar's colour.
    const auto along = [&](const std::string& from, const std::string& to, auto isBar) {
        const auto [x1, y1] = dots.at(from);
        const auto [x2, y2] = dots.at(to);
        const float length = std::hypot(x2 - x1, y2 - y1);
        int on = 0;
        int samples = 0;
        for (float d = 50; d <= length - 50; d += 2, ++samples) {
            on +=
                isBar(picture.at(x1 + (x2 - x1) * d / length, y1 + (y2 - y1) * d / length)) ? 1 : 0;
        }
        return std::pair{on, samples};
    };
    const auto red = [](Rgb colour) { return colour.r > 200 && colour.g < 90 && colour.b < 90; };
    const auto green = [](Rgb colour) { return colour.g > 200 && colour.r < 120; };
    const auto [redOn, redSamples] = along(b, c, red);
    EXPECT_GT(redOn, redSamples / 3) << "the failed bar is red";
    EXPECT_LT(redOn, redSamples * 9 / 10) << "with gaps between its dashes";
    const auto [greenOn, greenSamples] = along(a, b, green);
    EXPECT_EQ(greenOn, greenSamples) << "the walked bar is whole";

    // The ring: a gold circle around the head, apart from the dot, with the background between.
    const auto gold = [](Rgb colour) { return colour.r > 220 && colour.g > 170 && colour.b < 160; };
    const auto [hx, hy] = dots.at(c);
    int ringHits = 0;
    for (int step = 0; step < 16; ++step) {
        const float turn = static_cast<float>(step) * 3.14159265f / 8;
        const Rgb onRing = picture.at(hx + 41 * std::cos(turn), hy + 41 * std::sin(turn));
        ringHits += gold(onRing) ? 1 : 0;
    }
    EXPECT_GE(ringHits, 12) << "bars may cross it here and there";
    const Rgb between = picture.at(hx + 35, hy + 1);
    EXPECT_FALSE(gold(between)) << "a gap between the dot and its ring";
}

}  // namespace
