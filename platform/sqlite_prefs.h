#pragma once

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace sw::platform {

// Opens DATA_DIR/prefs.sqlite3 (creating the folder and the table as needed) and reads it.
//
// Only a file SQLite itself calls damaged or not a database (including a failed integrity check at
// open), or a database without our table, is moved aside as prefs.sqlite3.corrupt-DATE for a fresh
// one. A file that is locked, busy, unreadable or read-only is never moved: an error line and the
// store's problem() say so, and the game plays on with its changes kept in memory. A file that
// could not be read at all is never written in this run, so its progress cannot be overwritten
// from a fresh start.
//
// A frame's write waits a few milliseconds at most for the file; a write that cannot be committed
// stays pending and is tried again (no sooner than `retrySeconds` after the last failure).
std::unique_ptr<PrefsStore> openPrefsStore(const std::string& dataDir, Log& log,
                                           double retrySeconds = 0.5);

// One game per data folder: an advisory lock on DATA_DIR/prefs.sqlite3.lock, held while the
// object lives (the system drops it when the process ends, even by a kill).
class DataFolderLock {
  public:
    explicit DataFolderLock(int fd) : fd_(fd) {}
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

  private:
    int fd_;
};

// Null, with `error` saying so, when another game holds the folder. A lock file that cannot be
// made (a read-only folder) is logged and does not stop the game.
std::unique_ptr<DataFolderLock> lockDataFolder(const std::string& dataDir, Log& log,
                                               std::string& error);

}  // namespace sw::platform
