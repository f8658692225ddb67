/*
 * Keeps a second copy of the game out of one data folder through a non-blocking flock on a lock
 * file inside it. lockDataFolder opens and locks the file, then hands the descriptor to a
 * DataFolderLock, whose destructor closes it. Since a lock belongs to the opened file and not to
 * its name, confirm compares the two and locks the new file when they have parted.
 */
#include "platform/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/files.h"

namespace sw::platform {

DataFolderLock::DataFolderLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

namespace {

// Opens the lock file (made if absent; a lock file the player may only read locks as well).
int openLockFile(const std::string& path, std::string& error) {
    int fd = Files::openOwnFile(path, O_RDWR | O_CREAT, error);
    // Depends on errno still holding the open's cause when openOwnFile returns. flock needs no
    // write access, so a read-only descriptor serves.
    if (fd < 0 && errno == EACCES) {
        fd = Files::openOwnFile(path, O_RDONLY, error);
    }
    return fd;
}

bool sameFile(int fd, const std::string& path) {
    struct stat held {};
    struct stat named {};
    // Device and inode together identify a file. lstat does not follow a link, so a link put at
    // the path counts as a different file, as does a missing one.
    return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

bool DataFolderLock::confirm(Log& log, std::string& why) {
    if (fd_ >= 0 && sameFile(fd_, path_)) {
        return true;
    }
    std::string error;
    const int fd = openLockFile(path_, error);
    if (fd < 0) {
        why = "the saved data's lock file was removed or replaced and cannot be taken again (" +
              error + ")";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may overwrite errno.
        const int cause = errno;
        ::close(fd);
        why = cause == EWOULDBLOCK ? "another copy of the game is using the saved data"
                                   : "the saved data's lock file cannot be locked again (" +
                                         std::string(std::strerror(cause)) + ")";
        return false;
    }
    if (!sameFile(fd, path_)) {  // replaced again while we took it
        ::close(fd);
        why = "the saved data's lock file keeps changing";
        return false;
    }
    // The old descriptor goes only once the new one is locked and checked; every failure above
    // leaves fd_ as it was, so a later call tries again.
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    log.error("Saved data: the lock file " + path_ + " was removed or replaced; it is taken again");
    return true;
}

std::unique_ptr<DataFolderLock> lockDataFolder(const std::string& dataDir, Log& /*log*/,
                                               std::string& error) {
    // The result is not read: without the folder, the open below fails and reports it.
    std::error_code made;
    std::filesystem::create_directories(dataDir, made);
    const std::string path = (std::filesystem::path(dataDir) / "prefs.sqlite3.lock").string();
    std::string why;
    const int fd = openLockFile(path, why);
    if (fd < 0) {
        error = "cannot take the lock file " + path + " (" + why +
                "), so another copy of the game could not be kept out of the saved data in " +
                dataDir;
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int cause = errno;
        ::close(fd);
        error = cause == EWOULDBLOCK
                    ? "the game is already running with the saved data in " + dataDir
                    : "cannot lock " + path + " (" + std::strerror(cause) +
                          "), so another copy of the game could not be kept out of the saved "
                          "data in " +
                          dataDir;
        return nullptr;
    }
    return std::make_unique<DataFolderLock>(fd, path);
}

}  // namespace sw::platform
