#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "levels/fault.h"

namespace strokewise::levels {

// What each level draws and which family drew it, as the generator wrote it beside its levels
// (docs/levels/names.json): {"levels": [{"level": 61, "name": "cat", "family": "animal mosaic"}]}.
// For the designer's report and contact sheets; the game does not read it.
struct Entry {
    std::string name;
    std::string family;
};
using Catalogue = std::map<int, Entry>;  // by level as the player numbers it

std::string formatCatalogue(const Catalogue& catalogue);
std::optional<Catalogue> parseCatalogue(std::string_view text, std::string& why);
std::optional<Catalogue> readCatalogue(const std::string& path, std::string& why);

}  // namespace strokewise::levels
