/*
 * Merges the shipped settings and then the --settings file into the Runtime, so the later value of
 * a member wins, and checks the result against the game's list of members; the assets path must be
 * set before.
 */
#include "app/settings_file.h"

#include "engine/files.h"
#include "engine/runtime.h"
#include "scenes/settings_members.h"

std::string loadSettings(sw::Runtime& runtime, const Options& options) {
    const std::string shipped = sw::Files::combine(runtime.files().assetsPath(), "settings.json");
    if (auto text = sw::Files::readAll(shipped)) {
        if (auto error = runtime.settings().mergeText(*text, shipped)) {
            return *error;
        }
    } else {
        runtime.log().error("Settings file " + shipped + " is missing; using built-in defaults");
    }
    if (options.settingsFile) {
        auto text = sw::Files::readAll(*options.settingsFile);
        // Unlike the shipped file, one the user named has to be readable.
        if (!text) {
            return "cannot read the settings file " + *options.settingsFile;
        }
        if (auto error = runtime.settings().mergeText(*text, *options.settingsFile)) {
            return *error;
        }
    }
    const auto members = gameSettingMembers();
    for (const auto& unknown : runtime.settings().unknownMembers(members)) {
        runtime.log().info("Settings: " + unknown + " is not read by the game");
    }
    std::string faults;
    for (const auto& fault : runtime.settings().checkMembers(members)) {
        // Later faults bring their own prefix, as the caller is left to print the first one's.
        faults += (faults.empty() ? "" : "\nstrokewise: ") + fault;
    }
    return faults;
}
