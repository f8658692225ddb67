#include <emscripten.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "platform/web/web.h"

namespace sw::platform::web {

namespace {

using json = nlohmann::json;

// The one localStorage item that holds every saved value.
constexpr const char* kItem = "strokewise.prefs";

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

std::optional<std::string> readItem(const std::string& key) {
    char* text = swStorageRead(key.c_str());
    if (text == nullptr) {
        return std::nullopt;
    }
    std::string copy = text;
    std::free(text);
    return copy;
}

// Every value is kept with its type: {"i": {...}, "f": {...}, "s": {...}}.
class LocalStoragePrefs final : public PrefsStore {
  public:
    explicit LocalStoragePrefs(Log& log) : log_(log) {
        const auto text = readItem(kItem);
        if (!text) {
            return;
        }
        if (!loadAll(*text)) {
            // A damaged item is kept aside, never overwritten, and the game starts afresh.
            const std::string aside =
                std::string(kItem) + ".corrupt-" + std::to_string(std::time(nullptr));
            // Once it is safe aside, a fresh item takes its place.
            const bool kept = swStorageWrite(aside.c_str(), text->c_str()) != 0 &&
                              swStorageWrite(kItem, R"({"f":{},"i":{},"s":{}})") != 0;
            log_.error(std::string("Saved data in the browser (") + kItem + ") cannot be read; " +
                       (kept ? "moved aside to " + aside : "could not move it aside") +
                       ", starting fresh");
            if (kept) {
                setProblem(
                    "Saved progress was damaged and could not be read. It is kept aside as " +
                        aside + "; the game starts fresh.",
                    false);
            }
            mirror_.clear();
        }
    }

  protected:
    // One synchronous setItem: as quick for a frame's write as for the last one.
    bool persist(const std::map<std::string, std::optional<Stored>>& changes, bool) override {
        // Another tab of the game may have saved since: its values are kept, and only what
        // changed here is written over them.
        auto next = mirror_;
        if (const auto text = readItem(kItem)) {
            if (auto stored = parseAll(*text)) {
                next = std::move(*stored);
            }
        }
        for (const auto& [key, value] : changes) {
            if (value) {
                next[key] = *value;
            } else {
                next.erase(key);
            }
        }
        json all = {{"i", json::object()}, {"f", json::object()}, {"s", json::object()}};
        for (const auto& [key, value] : next) {
            if (const int* i = std::get_if<int>(&value)) {
                all["i"][key] = *i;
            } else if (const float* f = std::get_if<float>(&value)) {
                // JSON has no infinities or NaN: such a value is written as none at all.
                if (std::isfinite(*f)) {
                    all["f"][key] = *f;
                }
            } else {
                all["s"][key] = std::get<std::string>(value);
            }
        }
        const std::string text = all.dump(-1, ' ', false, json::error_handler_t::replace);
        if (swStorageWrite(kItem, text.c_str()) == 0) {
            if (!failing_) {
                log_.error(
                    "Saved data: the browser refused to store it (full or blocked); "
                    "trying again with the next change");
            }
            failing_ = true;
            setProblem(
                "Progress cannot be saved in this browser right now (its storage is full or "
                "blocked). It is kept and saved as soon as it can be.");
            return false;
        }
        if (failing_) {
            setProblem("");
        }
        failing_ = false;
        mirror_ = std::move(next);
        return true;
    }

  private:
    // Every stored value, or none for a text that is not our item.
    static std::optional<std::map<std::string, Stored>> parseAll(const std::string& text) {
        const json all = json::parse(text, nullptr, false);
        if (!all.is_object()) {
            return std::nullopt;
        }
        std::map<std::string, Stored> values;
        for (const auto& [kind, members] : all.items()) {
            if (!members.is_object() || (kind != "i" && kind != "f" && kind != "s")) {
                return std::nullopt;
            }
            for (const auto& [key, value] : members.items()) {
                // Numbers beyond an int or a float are read as the nearest one, as on the
                // desktop: a converted double out of a float's range is undefined.
                if (kind == "i" && value.is_number_integer()) {
                    const double number = value.get<double>();
                    values[key] = number >= INT_MAX   ? INT_MAX
                                  : number <= INT_MIN ? INT_MIN
                                                      : value.get<int>();
                } else if (kind == "f" && value.is_number()) {
                    values[key] = static_cast<float>(
                        std::clamp(value.get<double>(), -double(FLT_MAX), double(FLT_MAX)));
                } else if (kind == "s" && value.is_string()) {
                    values[key] = value.get<std::string>();
                } else {
                    return std::nullopt;
                }
            }
        }
        return values;
    }

    bool loadAll(const std::string& text) {
        auto values = parseAll(text);
        if (!values) {
            return false;
        }
        mirror_ = std::move(*values);
        for (const auto& [key, value] : mirror_) {
            load(key, value);
        }
        return true;
    }

    Log& log_;
    std::map<std::string, Stored> mirror_;  // what storage holds
    bool failing_ = false;
};

}  // namespace

std::unique_ptr<PrefsStore> openPrefsStore(Log& log) {
    return std::make_unique<LocalStoragePrefs>(log);
}

}  // namespace sw::platform::web
