// The settings reader: any bytes as a --settings file over the shipped one, then the start-up
// checks and every read the game makes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/settings.h"
#include "scenes/settings_members.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sw::Settings settings;
    settings.mergeText(R"({"LevelMenu": {"pages": 11}, "A": {"b": [1, 2]}})", "settings.json");
    if (settings.mergeText(text, "fuzz.json")) {
        return 0;
    }
    const auto members = gameSettingMembers();
    (void)settings.checkMembers(members);
    (void)settings.unknownMembers(members);
    for (const auto& member : members) {
        (void)settings.getString(member.path);
        (void)settings.getInt(member.path);
        (void)settings.getDouble(member.path);
        (void)settings.getBool(member.path);
        (void)settings.getStringList(member.path);
        (void)settings.getIntList(member.path);
        (void)settings.getDoubleList(member.path);
        (void)settings.getJson(member.path);
    }
    return 0;
}
