#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace sw {

// The saved key-value store. A write changes memory at once; the frame loop writes every change of
// a frame to storage in one transaction when the frame ends (flushPending), and save() writes at
// once. A read of a missing key, or of a key stored as another type, gives the caller's default.
class PrefsStore {
  public:
    using Stored = std::variant<int, float, std::string>;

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

    // What the player should be told about the storage now (it is in use by another program, it
    // cannot be written, ...); empty while all is well. A notice on screen shows it.
    const std::string& problem() const { return problem_; }
    // Whether the problem lasts while it is so (a locked file); a passing one (damaged data set
    // aside for a fresh start) is shown for a while and then let go.
    bool problemLasts() const { return problemLasts_; }

  protected:
    // Storage: every change (none = deleted) in one atomic write. Answers whether it worked; on
    // failure the changes stay pending and are tried again with the next save. A frame's write
    // (`patient` false) may wait a few milliseconds at most; the last write before the store
    // closes may wait longer.
    virtual bool persist(const std::map<std::string, std::optional<Stored>>& changes,
                         bool patient) = 0;
    // For subclasses that load what is stored when they open.
    void load(const std::string& key, Stored value) { values_[key] = std::move(value); }
    // For subclasses' destructors: one last, patient write of what is still pending.
    void saveBeforeClosing();
    void setProblem(std::string text, bool lasts = true) {
        problem_ = std::move(text);
        problemLasts_ = lasts;
    }

  private:
    void set(const std::string& key, Stored value);

    std::map<std::string, Stored> values_;
    std::map<std::string, std::optional<Stored>> changes_;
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
