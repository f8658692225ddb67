#include <emscripten.h>

#include <cstdlib>

#include "platform/web/storage_prefs.h"
#include "platform/web/web.h"

namespace sw::platform::web {

namespace {

// clang-format off
// The stored text, or null when there is none or storage is refused (a private window, a
// blocked site); the caller frees it.
EM_JS(char*, swStorageRead, (const char* key), {
    try {
        const text = window.localStorage.getItem(UTF8ToString(key));
        if (text === null) return 0;
        const size = lengthBytesUTF8(text) + 1;
        const out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});

// 1 when written; 0 when the browser refused (full, blocked).
EM_JS(int, swStorageWrite, (const char* key, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

class LocalStorage final : public WebStorage {
  public:
    std::optional<std::string> read(const std::string& name) override {
        char* text = swStorageRead(name.c_str());
        if (text == nullptr) {
            return std::nullopt;
        }
        std::string copy = text;
        std::free(text);
        return copy;
    }
    bool write(const std::string& name, const std::string& text) override {
        return swStorageWrite(name.c_str(), text.c_str()) != 0;
    }
};

}  // namespace

std::unique_ptr<PrefsStore> openPrefsStore(Log& log) {
    return openStoragePrefs(log, std::make_shared<LocalStorage>());
}

}  // namespace sw::platform::web
