#pragma once

#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace sw::platform {

// Opens DATA_DIR/prefs.sqlite3 (creating the folder and the table as needed). A file that cannot
// be opened or read as our database is moved aside as prefs.sqlite3.corrupt-DATE, an error line
// says so, and a fresh database takes its place. If even that fails, the game keeps its saved data
// in memory for this run and says so.
std::unique_ptr<PrefsStore> openPrefsStore(const std::string& dataDir, Log& log);

}  // namespace sw::platform
