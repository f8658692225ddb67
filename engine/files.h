#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sw {

// Files the game reads: the assets folder and plain whole-file reads.
class Files {
  public:
    explicit Files(std::string assetsDir = "assets") : assetsDir_(std::move(assetsDir)) {}

    // The folder of shipped assets (levels.json, settings.json, sound/, fonts/).
    const std::string& assetsPath() const { return assetsDir_; }
    void setAssetsPath(std::string dir) { assetsDir_ = std::move(dir); }

    static std::string combine(const std::string& a, const std::string& b);
    static bool exists(const std::string& path);
    static std::optional<std::string> readAll(const std::string& path);

    // A whole regular file of at most `maxBytes`, for files from outside (settings, levels). A
    // special file (a FIFO, a device such as /dev/zero, a folder) or a larger file is refused at
    // once, without waiting on it; `error` then says why ("not a regular file", "larger than
    // 1048576 bytes", the system's reason).
    static std::optional<std::string> readBounded(const std::string& path, std::size_t maxBytes,
                                                  std::string& error);
    static bool writeAll(const std::string& path, const std::string& text);

  private:
    std::string assetsDir_;
};

}  // namespace sw
