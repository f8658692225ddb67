#pragma once

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace sw::platform {

class DataFolderLock;

// Opens DATA_DIR/prefs.sqlite3 (creating the folder and the table as needed) and reads it.
//
// Only a file SQLite itself calls damaged or not a database (including a failed integrity check at
// open), or a database without our table, is moved aside as prefs.sqlite3.corrupt-DATE for a fresh
// one. A file that is locked, busy, unreadable or read-only is never moved: an error line and the
// store's problem() say so, and the game plays on with its changes kept in memory. Such a file is
// tried again before writes, as a failed write is; once it reads soundly, the run's changes are
// merged in (numbers as the higher of the two) and saved. A file that could not be read is never
// written before that, so its progress cannot be overwritten from a fresh start.
//
// A row of the wrong type, or with a key that cannot be ours (a NUL byte in it), is logged by name
// and left as it is. Rising keys (PrefsStore::setRisingKeys) are written as a maximum against the
// stored row.
//
// A frame's write waits a few milliseconds at most for the file; a write that cannot be committed
// stays pending and is tried again (no sooner than `retrySeconds` after the last failure). With a
// `lock`, every write first makes sure the lock is still the folder's (see DataFolderLock).
std::unique_ptr<PrefsStore> openPrefsStore(const std::string& dataDir, Log& log,
                                           double retrySeconds = 0.5,
                                           std::shared_ptr<DataFolderLock> lock = {});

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
