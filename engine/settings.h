#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw {

// The game's tunables: assets/settings.json, with the members of a --settings file replacing its
// own. Keys are paths of member names joined by '.', as "leaderboard.url".
class Settings {
  public:
    Settings();
    ~Settings();
    Settings(Settings&&) noexcept;
    Settings& operator=(Settings&&) noexcept;

    // Reads a JSON object from text. On bad text answers an error naming the source and the
    // line and column, and leaves the settings as they were.
    std::optional<std::string> mergeText(const std::string& text, const std::string& sourceName);

    bool has(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    int getInt(const std::string& key, int fallback = 0) const;
    double getDouble(const std::string& key, double fallback = 0) const;
    bool getBool(const std::string& key, bool fallback = false) const;
    std::vector<std::string> getStringList(const std::string& key) const;
    // The member as JSON text ("null" when absent), for structured settings.
    std::string getJson(const std::string& key) const;
    void setJson(const std::string& key, const std::string& jsonText);

  private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// Where a JSON parse went wrong, as "line L, column C" of the text.
std::string describeTextPosition(const std::string& text, std::size_t byteOffset);

}  // namespace sw
