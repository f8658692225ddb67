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

  protected:
    // Storage: every change (none = deleted) in one atomic write. Answers whether it worked; on
    // failure the changes stay pending and are tried again with the next save.
    virtual bool persist(const std::map<std::string, std::optional<Stored>>& changes) = 0;
    // For subclasses that load what is stored when they open.
    void load(const std::string& key, Stored value) { values_[key] = std::move(value); }

  private:
    void set(const std::string& key, Stored value);

    std::map<std::string, Stored> values_;
    std::map<std::string, std::optional<Stored>> changes_;
    int saveCount_ = 0;
};

// Keeps everything in memory: tests, and a game whose storage could not be opened.
class MemoryPrefsStore final : public PrefsStore {
  protected:
    bool persist(const std::map<std::string, std::optional<Stored>>&) override { return true; }
};

}  // namespace sw
