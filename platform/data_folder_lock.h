#pragma once

#include <memory>
#include <string>

#include "engine/log.h"

namespace sw::platform {

// One game per data folder: an advisory lock on DATA_DIR/prefs.sqlite3.lock, held while the
// object lives (the system drops it when the process ends, even by a kill).
class DataFolderLock {
  public:
    DataFolderLock(int fd, std::string path);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Whether the lock held is still the one at the path. A lock file removed or replaced is
    // taken again; when it cannot be (another game has it), false, with `why` saying so.
    bool confirm(Log& log, std::string& why);

  private:
    int fd_;
    std::string path_;
};

// Null, with `error` saying why, when the lock cannot be taken for any reason: another game holds
// the folder, or the lock file cannot be made or locked (a folder or a link in its place, a
// read-only data folder). The game does not start without it.
std::unique_ptr<DataFolderLock> lockDataFolder(const std::string& dataDir, Log& log,
                                               std::string& error);

}  // namespace sw::platform
