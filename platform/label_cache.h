#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/label_layout.h"

namespace sw::platform {

// A label laid out and rendered once: coverage of white text, tinted when drawn.
struct LabelBitmap {
    std::vector<unsigned char> coverage;
    int width = 0;
    int height = 0;
    // What a painter made of the bitmap (a GPU's texture), let go with it.
    std::shared_ptr<void> made;
};

// A sprite's picture: bytes R, G, B, A, row after row.
struct SpriteImage {
    std::vector<unsigned char> rgba;
    int width = 0;
    int height = 0;
    std::shared_ptr<void> made;  // as LabelBitmap's
};

// The one home of the labels and sprites that both painters draw: labels laid out and rendered
// with stb_truetype from the shipped fonts (line breaks break, long lines wrap at the box), the
// most recent few hundred kept; sprites read once with stb_image. So a label is the same pixels
// in the browser, on the desktop's processor and (as a texture) on a GPU.
class LabelCache {
  public:
    explicit LabelCache(std::string assetsDir);
    ~LabelCache();
    LabelCache(const LabelCache&) = delete;
    LabelCache& operator=(const LabelCache&) = delete;

    // The label's bitmap; none for one with nothing to show or without its font (logged once).
    // It stays until a few hundred other labels have been asked for.
    LabelBitmap* label(const TextKey& key);
    // The sprite of this name in the assets folder (".png" may be left out); none, logged once,
    // for one that cannot be read. It stays for the cache's life.
    SpriteImage* sprite(const std::string& name);

  private:
    struct Store;
    std::string assetsDir_;
    std::unique_ptr<Store> store_;
};

// Writes `rgb` (width x height, three bytes a pixel) as a PNG; answers an error text, empty on
// success. A write the system refuses only when the file is closed (a full disk) is an error.
std::string writePng(const std::string& path, int width, int height,
                     const std::vector<unsigned char>& rgb);

}  // namespace sw::platform
