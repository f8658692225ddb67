#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sw {

// What a member of the settings must hold, for the start-up check.
enum class SettingKind {
    Bool,
    Integer,
    Number,
    Text,
    TextList,
    IntegerList,
    NumberList,
    Object,
    ObjectList,
};

// One member a component reads: its path ("AdvertisementManager.level") and its kind.
struct SettingMember {
    std::string path;
    SettingKind kind;
};

// The game's tunables: assets/settings.json, with the members of a --settings file merged over
// its own (objects member by member, anything else replaced). Keys are paths of member names
// joined by '.', as "LeaderboardManager.serverURL".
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
    std::vector<int> getIntList(const std::string& key) const;
    std::vector<double> getDoubleList(const std::string& key) const;
    // The member as JSON text ("null" when absent), for structured settings.
    std::string getJson(const std::string& key) const;
    void setJson(const std::string& key, const std::string& jsonText);

    // Checks the members that are present against their kinds. Answers one line a fault, as
    // "FILE: member PATH must be KIND", FILE being the file that set the member.
    std::vector<std::string> checkMembers(const std::vector<SettingMember>& members) const;
    // Members of the named components that no component reads (most often a misspelling), one
    // line each, as "FILE: unknown member PATH".
    std::vector<std::string> unknownMembers(const std::vector<SettingMember>& members) const;

    // How deep objects and lists may nest in a settings file.
    static constexpr int kMaxDepth = 64;

  private:
    struct Data;
    std::unique_ptr<Data> data_;
};

// Where a JSON parse went wrong, as "line L, column C" of the text.
std::string describeTextPosition(const std::string& text, std::size_t byteOffset);

}  // namespace sw
