/*
 * Holds saved settings as typed values, with the current ones in values_ and the unsaved
 * differences in changes_, where an empty entry means a deletion. Setters update both; saving
 * turns changes_ into a batch for persist and clears it on success. Keys whose stored type differs
 * from the one used in this run are remembered in asStored_, and writable() holds back their
 * changes.
 */
#include "engine/prefs.h"

#include "engine/log.h"

namespace sw {

namespace {

const char* kindOf(const PrefsStore::Stored& value) {
    return std::holds_alternative<int>(value)     ? "a whole number"
           : std::holds_alternative<float>(value) ? "a float"
                                                  : "a text";
}

}  // namespace

template <typename T>
const T* PrefsStore::stored(const std::string& key, const char* kind) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return nullptr;
    }
    const T* value = std::get_if<T>(&found->second);
    // insert succeeds only the first time, so each key is reported once however often it is read.
    if (value == nullptr && asStored_.insert(key).second) {
        logError("Saved data: \"" + clipForLog(key) + "\" is stored as " + kindOf(found->second) +
                 ", not " + kind + "; it is left as it is and the default is used in this run");
    }
    return value;
}

int PrefsStore::getInt(const std::string& key, int fallback) const {
    const int* value = stored<int>(key, "a whole number");
    return value ? *value : fallback;
}

float PrefsStore::getFloat(const std::string& key, float fallback) const {
    const float* value = stored<float>(key, "a float");
    return value ? *value : fallback;
}

std::string PrefsStore::getString(const std::string& key, const std::string& fallback) const {
    const std::string* value = stored<std::string>(key, "a text");
    return value ? *value : fallback;
}

void PrefsStore::set(const std::string& key, Stored value) {
    values_[key] = value;
    changes_[key] = std::move(value);
}

void PrefsStore::deleteKey(const std::string& key) {
    values_.erase(key);
    changes_[key] = std::nullopt;
}

void PrefsStore::deleteAll() {
    for (const auto& [key, value] : values_) {
        // Each key needs its own deletion entry, as the next save writes only what changes_ lists.
        changes_[key] = std::nullopt;
    }
    values_.clear();
}

// Brings in stored values that arrive after this run may have made changes. Untouched keys take
// the stored value and deletions stand. For numbers of the same type the larger wins: 5 here and 8
// stored gives 8, while 3 stored leaves 5. Texts keep this run's value.
void PrefsStore::mergeStored(const std::map<std::string, Stored>& stored) {
    for (const auto& [key, value] : stored) {
        auto change = changes_.find(key);
        if (change == changes_.end()) {
            values_[key] = value;
            continue;
        }
        if (!change->second) {
            continue;  // deleted in this run
        }
        if (change->second->index() != value.index()) {
            asStored_.insert(key);  // of another type: left as stored, as at a start
            continue;
        }
        // A reference into changes_, so the merged number is also what the next save writes.
        Stored& mine = *change->second;
        if (const int* theirs = std::get_if<int>(&value); theirs && *theirs > std::get<int>(mine)) {
            mine = *theirs;
        } else if (const float* real = std::get_if<float>(&value);
                   real && *real > std::get<float>(mine)) {
            mine = *real;
        }
        values_[key] = mine;
    }
    if (onMerged_) {
        onMerged_();
    }
}

std::map<std::string, std::optional<PrefsStore::Stored>> PrefsStore::writable() {
    std::map<std::string, std::optional<Stored>> batch;
    for (auto change = changes_.begin(); change != changes_.end();) {
        // A whole number whose key passes risingCeiling is written even over a value of another
        // type.
        const bool rising = change->second && std::holds_alternative<int>(*change->second) &&
                            risingCeiling(change->first);
        if (asStored_.count(change->first) > 0 && !rising) {
            if (saidKept_.insert(change->first).second) {
                logError("Saved data: \"" + clipForLog(change->first) +
                         "\" is left as it is stored; this run's value of it is not saved");
            }
            // Dropped from changes_ too, so later saves do not meet it again.
            change = changes_.erase(change);
            continue;
        }
        batch.insert(*change);
        ++change;
    }
    return batch;
}

void PrefsStore::save() {
    if (changes_.empty()) {
        return;
    }
    // Runs before the batch is built, so that changes it makes are included.
    beforeSave(false);
    const auto batch = writable();
    // If persist fails, changes_ stays as it is and the next save tries again. An empty batch
    // counts as saved without calling persist.
    if (batch.empty() || persist(batch, false)) {
        changes_.clear();
        ++saveCount_;
    }
}

// Works as save() does, but passes true to beforeSave and persist to tell them the game is
// closing.
void PrefsStore::saveBeforeClosing() {
    if (changes_.empty()) {
        return;
    }
    beforeSave(true);
    const auto batch = writable();
    if (batch.empty() || persist(batch, true)) {
        changes_.clear();
        ++saveCount_;
    }
}

}  // namespace sw
