#pragma once

// Reads a screenshot back for pixel checks, in canvas coordinates.
#include <SDL.h>
#include <SDL_image.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "engine/types.h"

namespace picture {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
        return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
};

inline Rgb rgb(const sw::Color& c) {
    return {static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
            static_cast<int>(std::lround(c.b * 255))};
}

// Each channel within `tolerance` of the other's.
inline bool near(const Rgb& a, const Rgb& b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The same colour, give or take rounding: for EXPECT_PRED2.
inline bool looksLike(const Rgb& a, const Rgb& b) {
    return near(a, b);
}

// A blend of two colours, clearly neither: a partly covered edge pixel.
inline bool between(const Rgb& c, const Rgb& a, const Rgb& b, int margin = 6) {
    auto within = [](int v, int x, int y) {
        return v >= std::min(x, y) - 2 && v <= std::max(x, y) + 2;
    };
    return within(c.r, a.r, b.r) && within(c.g, a.g, b.g) && within(c.b, a.b, b.b) &&
           !near(c, a, margin) && !near(c, b, margin);
}

class Picture {
  public:
    explicit Picture(const std::string& path) {
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (loaded != nullptr) {
            surface_.reset(SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0));
            SDL_FreeSurface(loaded);
        }
    }
    bool loaded() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }

    // The pixel under a canvas point (origin bottom-left, y up).
    Rgb at(float x, float y) const {
        const int column = static_cast<int>(std::floor(x));
        const int row = static_cast<int>(std::floor(static_cast<float>(surface_->h) - y));
        return pixel(column, row);
    }
    Rgb at(sw::Vec2 p) const { return at(p.x, p.y); }

    // A pixel by image column and row (origin top-left).
    Rgb pixel(int column, int row) const {
        const auto* bytes = static_cast<const Uint8*>(surface_->pixels);
        const Uint32 value =
            *reinterpret_cast<const Uint32*>(bytes + row * surface_->pitch + column * 4);
        return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>(value & 0xff)};
    }

  private:
    struct Free {
        void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
    };
    std::unique_ptr<SDL_Surface, Free> surface_;
};

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir() {
        const auto base = std::filesystem::temp_directory_path();
        for (int i = 0;; ++i) {
            path_ = base /
                    ("strokewise-platform-" + std::to_string(::getpid()) + "-" + std::to_string(i));
            if (std::filesystem::create_directory(path_)) {
                break;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace picture
