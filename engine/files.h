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

    // The game's own files in the data folder (events.jsonl, notifications.json, window.json,
    // their temporaries, the lock) are never reached through a symbolic link, never waited on
    // (a FIFO, a device) and only ever regular files; `error` says why one is refused.
    //
    // Opens one with `flags` (O_RDONLY, O_RDWR | O_CREAT, ...) and O_NOFOLLOW | O_NONBLOCK |
    // O_CLOEXEC added; answers the descriptor, or -1.
    static int openOwnFile(const std::string& path, int flags, std::string& error);
    // The whole file, at most `maxBytes`.
    static std::optional<std::string> readOwnFile(const std::string& path, std::size_t maxBytes,
                                                  std::string& error);
    // Writes `text` to a new temporary file of a unique name beside `path` (made exclusively, so
    // nothing already there is written through), then renames it over `path`: a game that dies
    // leaves the old file or the new one.
    static bool replaceOwnFile(const std::string& path, const std::string& text,
                               std::string& error);
    // Appends `text` with one write, without waiting: a file that would grow beyond `maxBytes`,
    // or that cannot take the write at once, is not written. When the file does not end in a line
    // break (a line torn by a crash), one is written first so `text` starts a line of its own.
    static bool appendOwnLine(const std::string& path, const std::string& text,
                              std::size_t maxBytes, std::string& error);

  private:
    std::string assetsDir_;
};

}  // namespace sw
