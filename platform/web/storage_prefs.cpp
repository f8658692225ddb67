#include "platform/web/storage_prefs.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>

namespace sw::platform::web {

namespace {

using json = nlohmann::json;
using Stored = PrefsStore::Stored;
using Values = std::map<std::string, Stored>;

// Every stored value, or none for a text that is not our item. Numbers beyond an int or a float
// are read as the nearest one, as on the desktop; a real number among the whole ones is read as
// the real it is, for the store to read by its value.
std::optional<Values> parseAll(const std::string& text) {
    const json all = json::parse(text, nullptr, false);
    if (!all.is_object()) {
        return std::nullopt;
    }
    Values values;
    for (const auto& [kind, members] : all.items()) {
        if (!members.is_object() || (kind != "i" && kind != "f" && kind != "s")) {
            return std::nullopt;
        }
        for (const auto& [key, value] : members.items()) {
            if (kind == "i" && value.is_number_integer()) {
                const double number = value.get<double>();
                values[key] = number >= INT_MAX   ? INT_MAX
                              : number <= INT_MIN ? INT_MIN
                                                  : value.get<int>();
            } else if ((kind == "i" || kind == "f") && value.is_number()) {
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

std::string textOf(const Values& values) {
    json all = {{"i", json::object()}, {"f", json::object()}, {"s", json::object()}};
    for (const auto& [key, value] : values) {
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
    return all.dump(-1, ' ', false, json::error_handler_t::replace);
}

class StoragePrefs final : public PrefsStore {
  public:
    StoragePrefs(Log& log, std::shared_ptr<WebStorage> storage)
        : log_(log), storage_(std::move(storage)) {
        const auto text = storage_->read(kPrefsItem);
        if (!text) {
            return;
        }
        if (auto values = parseAll(*text)) {
            mirror_ = std::move(*values);
            for (const auto& [key, value] : mirror_) {
                load(key, value);
            }
            return;
        }
        // A damaged item is kept aside, never overwritten, and the game starts afresh.
        const std::string aside =
            std::string(kPrefsItem) + ".corrupt-" + std::to_string(std::time(nullptr));
        // Once it is safe aside, a fresh item takes its place.
        const bool kept = storage_->write(aside, *text) &&
                          storage_->write(kPrefsItem, R"({"f":{},"i":{},"s":{}})");
        log_.error(std::string("Saved data in the browser (") + kPrefsItem + ") cannot be read; " +
                   (kept ? "moved aside to " + aside : "could not move it aside") +
                   ", starting fresh");
        if (kept) {
            setProblem("Saved progress was damaged and could not be read. It is kept aside as " +
                           aside + "; the game starts fresh.",
                       false);
        }
    }

  protected:
    // One synchronous read and one setItem: as quick for a frame's write as for the last one.
    std::unique_ptr<Write> begin(const WriteRequest& /*request*/) override {
        // Another tab of the game may have saved since: the write starts from what it left.
        Values now = mirror_;
        if (const auto text = storage_->read(kPrefsItem)) {
            if (auto stored = parseAll(*text)) {
                now = std::move(*stored);
            }
        }
        return std::make_unique<ItemWrite>(*this, std::move(now));
    }

  private:
    class ItemWrite final : public Write {
      public:
        ItemWrite(StoragePrefs& store, Values next) : store_(store), next_(std::move(next)) {}

        std::optional<Stored> read(const std::string& key) override {
            auto found = next_.find(key);
            return found != next_.end() ? std::optional(found->second) : std::nullopt;
        }
        bool put(const std::string& key, const Stored& value) override {
            next_[key] = value;
            return true;
        }
        bool remove(const std::string& key) override {
            next_.erase(key);
            return true;
        }
        bool commit() override { return store_.replaceItem(std::move(next_)); }

      private:
        StoragePrefs& store_;
        Values next_;
    };

    bool replaceItem(Values next) {
        if (!storage_->write(kPrefsItem, textOf(next))) {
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

    Log& log_;
    std::shared_ptr<WebStorage> storage_;
    Values mirror_;  // what storage held at the last read or write
    bool failing_ = false;
};

}  // namespace

std::unique_ptr<PrefsStore> openStoragePrefs(Log& log, std::shared_ptr<WebStorage> storage) {
    return std::make_unique<StoragePrefs>(log, std::move(storage));
}

}  // namespace sw::platform::web
