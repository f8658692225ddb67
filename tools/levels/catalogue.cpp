/*
 * Converts the map of level names to JSON text and back. Reading runs from readCatalogue, which
 * loads a file of bounded size, to parseCatalogue, which checks each entry before storing it. Both
 * return nothing on failure and leave the reason in why, which readCatalogue then extends with the
 * path.
 */
#include "levels/catalogue.h"

#include <nlohmann/json.hpp>

#include "engine/files.h"

namespace strokewise::levels {

std::string formatCatalogue(const Catalogue& catalogue) {
    // One level a line, so a change to one level is one line of a diff.
    std::string text = "{\"levels\": [\n";
    bool first = true;
    for (const auto& [level, entry] : catalogue) {
        nlohmann::json line = {{"level", level}, {"name", entry.name}, {"family", entry.family}};
        // The separator goes before each entry but the first, so there is no trailing comma and an
        // empty catalogue is still valid JSON.
        text += (first ? "  " : ",\n  ") + line.dump();
        first = false;
    }
    return text + "\n]}\n";
}

std::optional<Catalogue> parseCatalogue(std::string_view text, std::string& why) {
    // With exceptions turned off, malformed text comes back as a discarded value, which the next
    // test reports through why.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("levels") ||
        !json["levels"].is_array()) {
        why = "needs an object with a \"levels\" array";
        return std::nullopt;
    }
    Catalogue catalogue;
    for (const nlohmann::json& line : json["levels"]) {
        if (!line.is_object() || !line.contains("level") || !line["level"].is_number_integer() ||
            !line.contains("name") || !line["name"].is_string() || !line.contains("family") ||
            !line["family"].is_string()) {
            why = "each entry needs a whole number \"level\" and texts \"name\" and \"family\"";
            return std::nullopt;
        }
        // A level listed twice keeps its last entry.
        catalogue[line["level"].get<int>()] = {line["name"].get<std::string>(),
                                               line["family"].get<std::string>()};
    }
    return catalogue;
}

std::optional<Catalogue> readCatalogue(const std::string& path, std::string& why) {
    constexpr std::size_t kMaxBytes = 1024 * 1024;
    std::optional<std::string> text = sw::Files::readBounded(path, kMaxBytes, why);
    if (!text) {
        why = "cannot open " + path + ": " + why;
        return std::nullopt;
    }
    std::optional<Catalogue> catalogue = parseCatalogue(*text, why);
    if (!catalogue) {
        why = path + ": " + why;
    }
    return catalogue;
}

}  // namespace strokewise::levels
