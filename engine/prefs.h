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
// once. A read of a missing key gives the caller's default.
//
// Numbers are read by their value: a whole-valued float read as a whole number (30.0 as 30), or a
// whole number read as a float, gives that value, is logged once and is written back in the type
// asked for. Any other row of another type (a text, 2.5 read as a whole number) reads as the
// default, is logged by name once, and is left as it is stored for the run (only a higher value of
// a rising key may replace it, see setRisingKeys).
//
// The rules of what a write keeps live here, for every storage: a back end only opens a write
// (begin), reads a row back and puts or removes rows in it.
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
    void save() { write(false); }
    // Called by the frame loop at the end of each frame.
    void flushPending() {
        if (!changes_.empty()) {
            save();
        }
    }
    bool hasPendingChanges() const { return !changes_.empty(); }
    int saveCount() const { return saveCount_; }

    // Keys whose stored value never goes down through a write of this game (progress): a write
    // reads the stored row back and keeps a higher stored value, up to the key's highest sound
    // value, over a lower new one, in the same transaction. Whichever copy of the game (another
    // tab, a second program on the same folder) wrote the higher value, it stays.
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

    // For back ends: one atomic write to storage, opened by begin(). Destroyed without commit(),
    // nothing of it reaches storage.
    class Write {
      public:
        virtual ~Write() = default;
        // What storage holds under `key` now, inside this write; none when there is no row or
        // none that can be read.
        virtual std::optional<Stored> read(const std::string& key) = 0;
        // Each answers whether it worked; after a failure the write is given up.
        virtual bool put(const std::string& key, const Stored& value) = 0;
        virtual bool remove(const std::string& key) = 0;
        virtual bool commit() = 0;
        // Set by a back end that may only merge progress now (the folder is held by another
        // copy of the game): only rising keys are written; every other change stays pending.
        bool progressOnly = false;
    };
    // How a write is asked for.
    struct WriteRequest {
        // The last write before the store closes, which may wait longer for the storage; a
        // frame's write waits a few milliseconds at most.
        bool patient = false;
        // The changes hold progress (a rising key): a back end that lets a frame's writes rest
        // for a while after a failure tries this one now.
        bool progress = false;
    };

  protected:
    // Called before every write; a store whose storage was out of reach may try it again here.
    virtual void beforeSave(bool /*patient*/) {}
    // Opens one atomic write; none when storage cannot be written now, and then every change
    // stays pending and is tried again with the next save.
    virtual std::unique_ptr<Write> begin(const WriteRequest& request) = 0;
    // For subclasses that load what is stored when they open.
    void load(const std::string& key, Stored value) { values_[key] = std::move(value); }
    // A stored row this run reads as absent and leaves as it is (a row the back end could not
    // read); said by the subclass that found it.
    void keepAsStored(const std::string& key) { asStored_.insert(key); }
    // What storage holds now, for a store that could only read it late: a key this run has not
    // changed takes the stored value; a number it changed keeps the higher of the two, a text
    // keeps this run's; a stored row of another kind than this run's change (a text for a
    // number) is left as it is stored. Every other change stays pending, to be written.
    void mergeStored(const std::map<std::string, Stored>& stored);
    // For subclasses' destructors: one last, patient write of what is still pending.
    void saveBeforeClosing() { write(true); }
    void setProblem(std::string text, bool lasts = true) {
        problem_ = std::move(text);
        problemLasts_ = lasts;
    }

  private:
    void set(const std::string& key, Stored value);
    void write(bool patient);
    // The value of `key` as a T, read by its value where it is a number of the other kind; none
    // for a missing key or one that cannot be read as a T (said once, left as stored).
    template <typename T>
    std::optional<T> stored(const std::string& key) const;
    // The changes that may be written: none over a row left as it is, unless rising.
    std::map<std::string, std::optional<Stored>> writable();
    // Whether a rising key's stored value stays over `mine`.
    bool storedStays(const std::string& key, int mine, const std::optional<Stored>& stored) const;

    // Mended by a read (a number stored as the other kind), so mutable.
    mutable std::map<std::string, Stored> values_;
    mutable std::map<std::string, std::optional<Stored>> changes_;
    mutable std::set<std::string> asStored_;
    std::set<std::string> saidKept_;
    RisingKeys rising_;
    std::function<void()> onMerged_;
    int saveCount_ = 0;
    std::string problem_;
    bool problemLasts_ = true;
};

// Keeps everything in memory: tests, and a game whose storage could not be opened. Stores made on
// the same `storage` share it, as two copies of the game share a file.
class MemoryPrefsStore final : public PrefsStore {
  public:
    using Storage = std::map<std::string, Stored>;

    explicit MemoryPrefsStore(std::shared_ptr<Storage> storage = std::make_shared<Storage>());

  protected:
    std::unique_ptr<Write> begin(const WriteRequest& request) override;

  private:
    std::shared_ptr<Storage> storage_;
};

}  // namespace sw
