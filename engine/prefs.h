#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace sw {

// The saved key-value store. A write changes memory at once; the frame loop writes every change of
// a frame to storage in one transaction when the frame ends (flushPending), and save() writes at
// once. A read of a missing key gives the caller's default; so does a read of a key stored as
// another type, which is logged by name once, and that stored row is then left as it is for the
// run (only a higher value of a rising key may replace it, see setRisingKeys).
class PrefsStore {
  public:
    using Stored = std::variant<int, float, std::string>;
    // The highest sound value of a rising key, none for any other key.
    using RisingKeys = std::function<std::optional<int>(const std::string& key)>;

    virtual ~PrefsStore() = default;

    int getInt(const std::string& key, int fallback = 0) const;
    float getFloat(const std::string& key, float fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    bool hasKey(const std::string& key) const { return values_.count(key) > 0; }

    void setInt(const std::string& key, int value) { set(key, value); }
    void setFloat(const std::string& key, float value) { set(key, value); }
    void setString(const std::string& key, const std::string& value) { set(key, value); }
    void deleteKey(const std::string& key);
    void deleteAll();

    // Writes everything that changed to storage now.
    void save();
    // Called by the frame loop at the end of each frame.
    void flushPending() {
        if (!changes_.empty()) {
            save();
        }
    }
    bool hasPendingChanges() const { return !changes_.empty(); }
    int saveCount() const { return saveCount_; }

    // Keys whose stored value never goes down through a write of this game (progress): storage
    // keeps a higher stored value, up to the key's highest sound value, over a lower new one, in
    // the same transaction as the write.
    void setRisingKeys(RisingKeys rising) { rising_ = std::move(rising); }
    std::optional<int> risingCeiling(const std::string& key) const {
        return rising_ ? rising_(key) : std::nullopt;
    }
    // Called once what storage held has been merged in late (see mergeStored), so the game can
    // take up the progress it could not read at start.
    void setOnMerged(std::function<void()> onMerged) { onMerged_ = std::move(onMerged); }

    // What the player should be told about the storage now (it is in use by another program, it
    // cannot be written, ...); empty while all is well. A notice on screen shows it.
    const std::string& problem() const { return problem_; }
    // Whether the problem lasts while it is so (a locked file); a passing one (damaged data set
    // aside for a fresh start) is shown for a while and then let go.
    bool problemLasts() const { return problemLasts_; }

  protected:
    // Called before every write; a store whose storage was out of reach may try it again here.
    virtual void beforeSave(bool /*patient*/) {}
    // Storage: every change (none = deleted) in one atomic write. Answers whether it worked; on
    // failure the changes stay pending and are tried again with the next save. A frame's write
    // (`patient` false) may wait a few milliseconds at most; the last write before the store
    // closes may wait longer.
    virtual bool persist(const std::map<std::string, std::optional<Stored>>& changes,
                         bool patient) = 0;
    // For subclasses that load what is stored when they open.
    void load(const std::string& key, Stored value) { values_[key] = std::move(value); }
    // A stored row this run reads as absent and leaves as it is (a wrong type); said by the
    // subclass that found it.
    void keepAsStored(const std::string& key) { asStored_.insert(key); }
    // What storage holds now, for a store that could only read it late: a key this run has not
    // changed takes the stored value; a number it changed keeps the higher of the two, a text
    // keeps this run's; a stored row of another type than this run's change is left as it is
    // stored. Every other change stays pending, to be written.
    void mergeStored(const std::map<std::string, Stored>& stored);
    // For subclasses' destructors: one last, patient write of what is still pending.
    void saveBeforeClosing();
    void setProblem(std::string text, bool lasts = true) {
        problem_ = std::move(text);
        problemLasts_ = lasts;
    }

  private:
    void set(const std::string& key, Stored value);
    // The value of `key` if it holds a T; a key of another type is said once and left as stored.
    template <typename T>
    const T* stored(const std::string& key, const char* kind) const;
    // The changes that may be written: none over a row left as it is, unless rising.
    std::map<std::string, std::optional<Stored>> writable();

    std::map<std::string, Stored> values_;
    std::map<std::string, std::optional<Stored>> changes_;
    mutable std::set<std::string> asStored_;
    std::set<std::string> saidKept_;
    RisingKeys rising_;
    std::function<void()> onMerged_;
    int saveCount_ = 0;
    std::string problem_;
    bool problemLasts_ = true;
};

// Keeps everything in memory: tests, and a game whose storage could not be opened.
class MemoryPrefsStore final : public PrefsStore {
  protected:
    bool persist(const std::map<std::string, std::optional<Stored>>&, bool) override {
        return true;
    }
};

}  // namespace sw
