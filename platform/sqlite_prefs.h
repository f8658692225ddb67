#pragma once

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"
#include "platform/data_folder_lock.h"

namespace sw::platform {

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
// A row whose value cannot be read, or with a key that cannot be ours (a NUL byte in it), is logged
// by name and left as it is. Each write runs in one SQLite transaction that takes the file's write
// lock first, so the store's keep-the-higher rule for rising keys reads back and writes in one step
// even against another program on the same file.
//
// A frame's write waits a few milliseconds at most for the file; a write that cannot be committed
// stays pending and is tried again (no sooner than `retrySeconds` after the last failure, except a
// write of progress). With a `lock`, every write first makes sure the lock is still the folder's
// (see DataFolderLock); while another copy of the game holds the folder, only progress (the rising
// keys) is written, merged as a maximum, and every other change waits until the folder is ours.
std::unique_ptr<PrefsStore> openPrefsStore(const std::string& dataDir, Log& log,
                                           double retrySeconds = 0.5,
                                           std::shared_ptr<DataFolderLock> lock = {});

}  // namespace sw::platform
