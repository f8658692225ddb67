/*
 * Holds saved values in memory and carries the changed ones to storage in one transaction. Reads
 * answer from values_; a set or a delete updates values_ and leaves an entry in changes_, where an
 * empty optional means the row is to be removed. write() filters changes_ through writable(), runs
 * the batch through a Write opened by the back end, and drops entries only once the commit has
 * worked. Keys in asStored_ name rows to be left alone, so changes over them are discarded unless
 * they are whole numbers of a rising key. MemoryPrefsStore is a back end over a shared map.
 */
#include "engine/prefs.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <vector>

#include "engine/log.h"

namespace sw {

namespace {

const char* kindOf(const PrefsStore::Stored& value) {
    return std::holds_alternative<int>(value)     ? "a whole number"
           : std::holds_alternative<float>(value) ? "a float"
                                                  : "a text";
}

template <typename T>
const char* kindName() {
    return std::is_same_v<T, int>     ? "a whole number"
           : std::is_same_v<T, float> ? "a float"
                                      : "a text";
}

// The value of a stored number, none for a text.
std::optional<double> numberIn(const PrefsStore::Stored& value) {
    if (const int* whole = std::get_if<int>(&value)) {
        return *whole;
    }
    if (const float* real = std::get_if<float>(&value)) {
        return *real;
    }
    return std::nullopt;
}

// A number held as the kind T asks for, when it is exactly that value: 30.0 as 30, 7 as 7.0.
template <typename T>
std::optional<T> sameValueAs(double number) {
    if constexpr (std::is_same_v<T, int>) {
        // The range is checked before the cast, because casting a double outside int's range is
        // undefined. 2.5 fails the floor test, and infinities and NaN fail the first one.
        if (std::isfinite(number) && std::floor(number) == number && number >= -2147483648.0 &&
            number <= 2147483647.0) {
            return static_cast<int>(number);
        }
    } else if constexpr (std::is_same_v<T, float>) {
        const auto real = static_cast<float>(number);
        // The round trip shows whether the float lost anything: 16777217 becomes 16777216 as a
        // float, so it gives none.
        if (static_cast<double>(real) == number) {
            return real;
        }
    }
    return std::nullopt;
}

std::string shown(const PrefsStore::Stored& value) {
    if (const int* whole = std::get_if<int>(&value)) {
        return std::to_string(*whole);
    }
    if (const float* real = std::get_if<float>(&value)) {
        std::ostringstream text;
        // The classic locale keeps the decimal sign a point, whatever the program's global locale
        // is.
        text.imbue(std::locale::classic());
        text << *real;
        return text.str();
    }
    return "\"" + clipForLog(std::get<std::string>(value)) + "\"";
}

// What a stored row of a rising key counts as: a number, or a text that is all a number (as
// another program may have left it).
std::optional<double> progressIn(const PrefsStore::Stored& value) {
    if (const auto number = numberIn(value)) {
        return number;
    }
    std::istringstream text(std::get<std::string>(value));
    text.imbue(std::locale::classic());
    double number = 0;
    // After the number the text must be at its end: "12" gives 12, while "12abc", "12 " and an
    // empty text give none.
    if (!(text >> number) || text.peek() != std::char_traits<char>::eof()) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

template <typename T>
std::optional<T> PrefsStore::stored(const std::string& key) const {
    auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    if (const T* value = std::get_if<T>(&found->second)) {
        return *value;
    }
    // A text is never made from a number: a number asked for as a string falls through to the log
    // and the default.
    if constexpr (!std::is_same_v<T, std::string>) {
        if (const auto number = numberIn(found->second)) {
            if (const std::optional<T> same = sameValueAs<T>(*number)) {
                logInfo("Saved data: \"" + clipForLog(key) + "\" is stored as " +
                        kindOf(found->second) + " (" + shown(found->second) +
                        "); read by its value as " + kindName<T>() + " (" + shown(*same) +
                        ") and saved so");
                // The new kind goes into values_, so the next read takes the direct path above and
                // logs nothing, and into changes_, so the next write stores it.
                found->second = *same;
                changes_[key] = *same;
                // An earlier read as another kind may have marked this key; with the mark left in
                // place, writable() would drop the change just made.
                asStored_.erase(key);
                return same;
            }
        }
    }
    // insert() reports whether the key was new, which limits the message to the first failed read.
    if (asStored_.insert(key).second) {
        logError("Saved data: \"" + clipForLog(key) + "\" is stored as " + kindOf(found->second) +
                 " (" + shown(found->second) + "), not " + kindName<T>() +
                 "; it is left as it is and the default is used in this run");
    }
    return std::nullopt;
}

int PrefsStore::getInt(const std::string& key, int fallback) const {
    return stored<int>(key).value_or(fallback);
}

float PrefsStore::getFloat(const std::string& key, float fallback) const {
    return stored<float>(key).value_or(fallback);
}

std::string PrefsStore::getString(const std::string& key, const std::string& fallback) const {
    return stored<std::string>(key).value_or(fallback);
}

void PrefsStore::set(const std::string& key, Stored value) {
    // Copied here first, since the next line moves the value away.
    values_[key] = value;
    changes_[key] = std::move(value);
}

void PrefsStore::deleteKey(const std::string& key) {
    values_.erase(key);
    changes_[key] = std::nullopt;
}

void PrefsStore::deleteAll() {
    // The removals are noted before the clear, while the keys are still known. Keys deleted
    // earlier already have their empty entry in changes_.
    for (const auto& [key, value] : values_) {
        changes_[key] = std::nullopt;
    }
    values_.clear();
}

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
        // A reference into changes_: raising it below also raises what the next write will store.
        Stored& mine = *change->second;
        const std::optional<double> theirs = numberIn(value);
        const std::optional<double> ours = numberIn(mine);
        if (theirs.has_value() != ours.has_value()) {
            asStored_.insert(key);  // a text for a number or the reverse: left as stored
            continue;
        }
        if (theirs && *theirs > *ours) {
            // The higher number, in the kind this run writes (when it is exactly that value).
            if (std::holds_alternative<int>(mine)) {
                // With 12 here, a stored 15.0 gives 15, but a stored 15.5 has no exact whole
                // number and 12 stays.
                if (const auto same = sameValueAs<int>(*theirs)) {
                    mine = *same;
                }
            } else {
                mine = static_cast<float>(*theirs);
            }
        }
        values_[key] = mine;
    }
    // Called after the loop, so the callback reads fully merged values.
    if (onMerged_) {
        onMerged_();
    }
}

std::map<std::string, std::optional<PrefsStore::Stored>> PrefsStore::writable() {
    std::map<std::string, std::optional<Stored>> batch;
    // The iterator is advanced by hand because a dropped change is erased during the walk.
    for (auto change = changes_.begin(); change != changes_.end();) {
        const bool rising = change->second && std::holds_alternative<int>(*change->second) &&
                            risingCeiling(change->first);
        if (asStored_.count(change->first) > 0 && !rising) {
            if (saidKept_.insert(change->first).second) {
                logError("Saved data: \"" + clipForLog(change->first) +
                         "\" is left as it is stored; this run's value of it is not saved");
            }
            change = changes_.erase(change);
            continue;
        }
        // Copied, not moved: the change must stay in changes_ until a commit succeeds.
        batch.insert(*change);
        ++change;
    }
    return batch;
}

// With mine 12 and a ceiling of 100, a stored 15 or "15" stays, while a stored 12 or 500 is
// overwritten by 12. A missing row or a text that is no number never stays.
bool PrefsStore::storedStays(const std::string& key, int mine,
                             const std::optional<Stored>& stored) const {
    const std::optional<int> ceiling = risingCeiling(key);
    const std::optional<double> theirs = stored ? progressIn(*stored) : std::nullopt;
    // A value beyond anything the game writes is not progress, and is mended.
    return ceiling && theirs && *theirs > mine && *theirs <= *ceiling;
}

void PrefsStore::write(bool patient) {
    if (changes_.empty()) {
        return;
    }
    // Runs before the batch is built, so whatever a subclass merges or marks here is taken into
    // account by writable().
    beforeSave(patient);
    const auto batch = writable();
    const auto risingInt = [this](const std::string& key, const std::optional<Stored>& change) {
        return change && std::holds_alternative<int>(*change) && risingCeiling(key);
    };
    WriteRequest request{patient, false};
    for (const auto& [key, change] : batch) {
        // One rising whole number is enough to mark the whole request as progress.
        request.progress = request.progress || risingInt(key, change);
    }
    if (batch.empty()) {
        ++saveCount_;  // every change was over a row left as it is
        return;
    }
    const std::unique_ptr<Write> out = begin(request);
    if (!out) {
        return;
    }
    std::vector<std::string> written;
    for (const auto& [key, change] : batch) {
        const bool rising = risingInt(key, change);
        if (out->progressOnly && !rising) {
            continue;
        }
        // A higher stored value counts as done without a put, so this key's lower change also
        // leaves changes_ after the commit.
        const bool done = !change ? out->remove(key)
                          : rising && storedStays(key, std::get<int>(*change), out->read(key))
                              ? true
                              : out->put(key, *change);
        if (!done) {
            // Leaving here destroys the Write uncommitted, and every change in the batch stays
            // pending.
            return;
        }
        written.push_back(key);
    }
    if (written.empty() || !out->commit()) {
        return;
    }
    for (const std::string& key : written) {
        changes_.erase(key);
    }
    // A write limited to progress can leave other changes pending, and then it does not count as a
    // save.
    if (changes_.empty()) {
        ++saveCount_;
    }
}

namespace {

// A copy of the shared storage, which replaces it whole on commit.
class MemoryWrite final : public PrefsStore::Write {
  public:
    explicit MemoryWrite(std::shared_ptr<MemoryPrefsStore::Storage> storage)
        : storage_(std::move(storage)), next_(*storage_) {}

    std::optional<PrefsStore::Stored> read(const std::string& key) override {
        auto found = next_.find(key);
        return found != next_.end() ? std::optional(found->second) : std::nullopt;
    }
    bool put(const std::string& key, const PrefsStore::Stored& value) override {
        next_[key] = value;
        return true;
    }
    bool remove(const std::string& key) override {
        next_.erase(key);
        return true;
    }
    // Moves next_ out, so a MemoryWrite is good for one commit.
    bool commit() override {
        *storage_ = std::move(next_);
        return true;
    }

  private:
    // Must stay declared before next_: members are initialised in this order, and next_ is copied
    // through storage_.
    std::shared_ptr<MemoryPrefsStore::Storage> storage_;
    MemoryPrefsStore::Storage next_;
};

}  // namespace

// The pointer must not be null, as it is dereferenced at once. load() bypasses changes_, so a
// freshly opened store has nothing pending.
MemoryPrefsStore::MemoryPrefsStore(std::shared_ptr<Storage> storage)
    : storage_(std::move(storage)) {
    for (const auto& [key, value] : *storage_) {
        load(key, value);
    }
}

std::unique_ptr<PrefsStore::Write> MemoryPrefsStore::begin(const WriteRequest& /*request*/) {
    return std::make_unique<MemoryWrite>(storage_);
}

}  // namespace sw
