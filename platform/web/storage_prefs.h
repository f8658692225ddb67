#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/log.h"
#include "engine/prefs.h"

namespace sw::platform::web {

// The browser's storage for the page's origin as the saved data uses it: whole texts under names.
// The browser gives it localStorage; a test gives it a map, shared by two stores as by two tabs.
class WebStorage {
  public:
    virtual ~WebStorage() = default;
    // The text under `name`; none when there is none or the browser refuses storage (a private
    // window, a blocked site).
    virtual std::optional<std::string> read(const std::string& name) = 0;
    // Whether the text was stored; false when the browser refused (full, blocked).
    virtual bool write(const std::string& name, const std::string& text) = 0;
};

// The one item that holds every saved value, each with its type:
// {"i": {...whole numbers}, "f": {...floats}, "s": {...texts}}.
inline constexpr const char* kPrefsItem = "strokewise.prefs";

// Saved data in one item written whole at each save. Each write reads the item again first, so
// what another tab saved since is kept and the store's rules (a rising key keeps the higher
// value) apply against it. An item that is not ours is kept aside under
// "strokewise.prefs.corrupt-TIME", never overwritten, and the game starts fresh.
std::unique_ptr<PrefsStore> openStoragePrefs(Log& log, std::shared_ptr<WebStorage> storage);

}  // namespace sw::platform::web
