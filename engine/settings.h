#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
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

// One component's members of the settings, declared once for the start-up check and for the
// reading: each member's name under the component and the field it fills. The kind follows from
// the field's type (a bool, an int, a double, a text, a list of whole numbers or of texts) and the
// default is the value the field holds before reading, so a missing member, or one of the wrong
// kind, leaves the field as it was.
//     const sw::SettingFields<RateManager> kRateSettings{"RateManager", {
//         {"afterLevel", &RateManager::afterLevel}, ...}};
//     kRateSettings.read(settings, *this);   // and kRateSettings.members() for the check
template <class Owner>
class SettingFields {
  public:
    using Field = std::variant<bool Owner::*, int Owner::*, double Owner::*, std::string Owner::*,
                               std::vector<int> Owner::*, std::vector<std::string> Owner::*>;
    struct Entry {
        const char* name;
        Field field;
    };

    SettingFields(std::string component, std::vector<Entry> entries)
        : component_(std::move(component)), entries_(std::move(entries)) {}

    const std::string& component() const { return component_; }
    const std::vector<Entry>& entries() const { return entries_; }
    std::string pathOf(const Entry& entry) const { return component_ + "." + entry.name; }

    std::vector<SettingMember> members() const {
        static constexpr SettingKind kKinds[] = {SettingKind::Bool,        SettingKind::Integer,
                                                 SettingKind::Number,      SettingKind::Text,
                                                 SettingKind::IntegerList, SettingKind::TextList};
        std::vector<SettingMember> members;
        for (const Entry& entry : entries_) {
            members.push_back({pathOf(entry), kKinds[entry.field.index()]});
        }
        return members;
    }

    void read(const Settings& settings, Owner& owner) const {
        for (const Entry& entry : entries_) {
            const std::string path = pathOf(entry);
            std::visit(
                [&](auto field) {
                    auto& into = owner.*field;
                    using T = std::decay_t<decltype(into)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        into = settings.getBool(path, into);
                    } else if constexpr (std::is_same_v<T, int>) {
                        into = settings.getInt(path, into);
                    } else if constexpr (std::is_same_v<T, double>) {
                        into = settings.getDouble(path, into);
                    } else if constexpr (std::is_same_v<T, std::string>) {
                        into = settings.getString(path, into);
                    } else if constexpr (std::is_same_v<T, std::vector<int>>) {
                        if (settings.has(path)) {
                            into = settings.getIntList(path);
                        }
                    } else {
                        if (settings.has(path)) {
                            into = settings.getStringList(path);
                        }
                    }
                },
                entry.field);
        }
    }

  private:
    std::string component_;
    std::vector<Entry> entries_;
};

// Where a JSON parse went wrong, as "line L, column C" of the text.
std::string describeTextPosition(const std::string& text, std::size_t byteOffset);

}  // namespace sw
