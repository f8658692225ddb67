/*
 * Reads and writes whole files over plain POSIX calls, reporting failure through the return value
 * and, for the stricter calls, a reason in `error`. Bounded reads open a descriptor without
 * waiting and hand it to readOpened, which checks the type and size on that descriptor and closes
 * it on every path. The game's own files go through openOwnFile, which adds the refusal of
 * symbolic links. A replacement is written whole to a temporary file and then renamed, while an
 * append goes out in a single write. The only state shared between calls is the counter for
 * temporary names.
 */
#include "engine/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace sw {

// Joins with exactly one slash added when `a` lacks one: "assets" and "fonts" give "assets/fonts",
// as do "assets/" and "fonts". An empty side gives the other unchanged, so no stray slash turns a
// relative path into an absolute one.
std::string Files::combine(const std::string& a, const std::string& b) {
    if (a.empty()) {
        return b;
    }
    if (b.empty()) {
        return a;
    }
    if (a.back() == '/') {
        return a + b;
    }
    return a + "/" + b;
}

// A folder answers false. The error_code overload keeps a failed lookup, such as a folder that may
// not be searched, from throwing; it answers false too.
bool Files::exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Has no size limit and no check of the file's type; readBounded has both.
std::optional<std::string> Files::readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) {
        return std::nullopt;
    }
    return text.str();
}

namespace {

std::string tooLarge(std::size_t maxBytes) {
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

// Reads an open descriptor of a regular file whole, at most `maxBytes`; closes it.
std::optional<std::string> readOpened(int fd, std::size_t maxBytes, std::string& error) {
    // The descriptor is examined, not the path, so the answer holds for the very file that will be
    // read even if the path is renamed meanwhile.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return std::nullopt;
    }
    // Refuses a large file before any of it is read. A file of exactly `maxBytes` passes.
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        error = tooLarge(maxBytes);
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    // Reads until end of file instead of trusting st_size, as the size can change after fstat. A
    // read broken off by a signal is simply tried again.
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Taken before close, which may overwrite errno.
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked after each chunk, so `text` never holds more than `maxBytes` plus one buffer of
        // 65536 bytes.
        if (text.size() > maxBytes) {  // it grew while we read
            error = tooLarge(maxBytes);
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return text;
}

// Keeps writing from `done` until everything is out, since write may take only part of what it is
// given. Empty text succeeds without a write. The descriptor stays open for the caller to close.
bool writeWhole(int fd, const std::string& text, std::string& error) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as a failure; otherwise the loop could spin forever without
        // progress.
        if (wrote <= 0) {
            error = wrote < 0 ? std::strerror(errno) : "nothing written";
            return false;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

}  // namespace

std::optional<std::string> Files::readBounded(const std::string& path, std::size_t maxBytes,
                                              std::string& error) {
    // Non-blocking, so that opening a FIFO with no writer does not wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    return readOpened(fd, maxBytes, error);
}

int Files::openOwnFile(const std::string& path, int flags, std::string& error) {
    // The mode 0600 matters only when `flags` holds O_CREAT: a new file is then readable and
    // writable by its owner alone.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        // With O_NOFOLLOW, open reports a link at the end of the path as ELOOP, whose system text
        // would speak of too many levels of links.
        error = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
        return -1;
    }
    struct stat info {};
    // A FIFO or device can open successfully, so the type is checked afterwards. On success the
    // caller owns the descriptor and must close it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::string> Files::readOwnFile(const std::string& path, std::size_t maxBytes,
                                              std::string& error) {
    const int fd = openOwnFile(path, O_RDONLY, error);
    if (fd < 0) {
        return std::nullopt;
    }
    return readOpened(fd, maxBytes, error);
}

bool Files::replaceOwnFile(const std::string& path, const std::string& text, std::string& error) {
    // Atomic, so that two threads replacing files at once draw different numbers.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    // Only a name that is already taken is worth another try, up to 16 in all; any other failure,
    // such as a missing folder, would repeat and ends the loop at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The process id separates running games, the counter separates calls within one, and the
        // random part (0 to 16777215) avoids files left by an earlier process with the same id.
        // Keeping the name beside `path` keeps both on one file system, which rename needs.
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(counter.fetch_add(1)) + "-" +
                    std::to_string(std::random_device{}() & 0xffffff);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        error = "cannot make a temporary file beside it: " + std::string(std::strerror(errno));
        return false;
    }
    // No fsync: these are small files written between frames, and a game that dies leaves the
    // old file or the new one either way.
    bool written = writeWhole(fd, text, error);
    ::close(fd);
    // Renamed only after a complete write, so a partial text never takes the place of the old
    // file.
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        written = false;
    }
    // After a failed write or rename the temporary file is removed and `path` still has its old
    // content. `error` was filled before this, so unlink cannot disturb it.
    if (!written) {
        ::unlink(temporary.c_str());
    }
    return written;
}

bool Files::appendOwnLine(const std::string& path, const std::string& text, std::size_t maxBytes,
                          std::string& error) {
    // O_RDWR rather than O_WRONLY, because the last byte has to be read back below. O_CREAT means
    // that a first append refused for its size still leaves an empty file.
    const int fd = openOwnFile(path, O_RDWR | O_APPEND | O_CREAT, error);
    if (fd < 0) {
        return false;
    }
    std::string line = text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        // Starts as a line break so that a failed pread adds nothing.
        char last = '\n';
        if (::pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n') {
            line.insert(line.begin(), '\n');
        }
    }
    // The added line break counts too: 10 bytes without a final break plus a text of 5 make 16,
    // which fits a limit of 16 but not 15. No break is added after `text`; the caller includes it.
    if (static_cast<unsigned long long>(info.st_size) + line.size() > maxBytes) {
        error = "it would grow " + tooLarge(maxBytes);
        ::close(fd);
        return false;
    }
    // One write, so a crash leaves at most this line unfinished.
    const ssize_t wrote = ::write(fd, line.data(), line.size());
    // Saved because close may change errno before the message is made.
    const int cause = errno;
    ::close(fd);
    // A short write is not continued, as that would take a second write. The part that got out
    // stays in the file, and the next append puts a line break after it if it lacks one.
    if (wrote != static_cast<ssize_t>(line.size())) {
        error = wrote < 0 ? std::strerror(cause) : "short write";
        return false;
    }
    return true;
}

// Empties the file and writes in place, so the old text is gone before the new is complete;
// replaceOwnFile is the one that keeps it until then.
bool Files::writeAll(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace sw
