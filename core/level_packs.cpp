/*
 * Turns the packs file into a list of packs that covers every level from 1 to the total, or into
 * an empty list and a reason. readPacks loads the text and logs what went wrong, while parsePacks
 * does the checking without touching files or the log. packOf and rangeText keep no state and work
 * on what the caller passes in.
 */
#include "core/level_packs.h"

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/runtime.h"

namespace LevelPacks {

namespace {

constexpr std::size_t kMaxPacksFileBytes = 1u << 20;
constexpr std::size_t kMaxNameBytes = 64;

}  // namespace

ParsedPacks parsePacks(std::string_view text, std::int32_t totalLevels) {
    // With exceptions turned off, malformed text comes back as a discarded value, so that is
    // tested before anything else.
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) {
        return {{}, "not valid JSON"};
    }
    if (!root.is_object() || !root.contains("packs") || !root["packs"].is_array()) {
        return {{}, "no \"packs\" array"};
    }
    std::vector<Pack> packs;
    std::int32_t next = 1;
    for (const nlohmann::json& item : root["packs"]) {
        const std::string where = "pack " + std::to_string(packs.size() + 1);
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
            !item.contains("first") || !item["first"].is_number_integer() ||
            !item.contains("last") || !item["last"].is_number_integer()) {
            return {{}, where + " needs a name, a first and a last level"};
        }
        Pack pack;
        pack.name = item["name"].get<std::string>();
        // Read as 64 bits so that 4294967297 fails the range check below instead of wrapping to 1
        // when narrowed.
        const auto first = item["first"].get<long long>();
        const auto last = item["last"].get<long long>();
        if (pack.name.empty() || pack.name.size() > kMaxNameBytes) {
            return {{}, where + " has an empty or overlong name"};
        }
        // After a pack 1–25, `next` is 26: a first level of 25 would overlap and 27 would leave a
        // gap.
        if (first != next || last < first || last > totalLevels) {
            return {{},
                    where + " does not follow on from level " + std::to_string(next - 1) +
                        " within the " + std::to_string(totalLevels) + " levels"};
        }
        pack.first = static_cast<std::int32_t>(first);
        pack.last = static_cast<std::int32_t>(last);
        next = pack.last + 1;
        packs.push_back(std::move(pack));
    }
    // The loop can't notice packs that stop early: a lone pack 1–25 of 50 levels leaves `next` at
    // 26, not 51.
    if (next != totalLevels + 1) {
        return {{},
                "the packs end at level " + std::to_string(next - 1) + " of " +
                    std::to_string(totalLevels)};
    }
    return {std::move(packs), {}};
}

std::vector<Pack> readPacks(sw::Runtime& runtime, std::int32_t totalLevels) {
    const std::string path = sw::Files::combine(runtime.files().assetsPath(), "packs.json");
    std::string why;
    const std::optional<std::string> text = sw::Files::readBounded(path, kMaxPacksFileBytes, why);
    if (!text) {
        runtime.log().error("Level packs " + path + ": " + why);
        return {};
    }
    ParsedPacks parsed = parsePacks(*text, totalLevels);
    if (!parsed.problem.empty()) {
        runtime.log().error("Level packs " + path + ": " + parsed.problem);
    }
    // Empty after a problem, since parsePacks drops the packs it had already accepted.
    return std::move(parsed.packs);
}

// The result points into `packs`, so it lasts only while that vector lives unchanged.
const Pack* packOf(const std::vector<Pack>& packs, std::int32_t level) {
    for (const Pack& pack : packs) {
        if (level >= pack.first && level <= pack.last) {
            return &pack;
        }
    }
    return nullptr;
}

std::string rangeText(std::int32_t first, std::int32_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "\u2013" + std::to_string(last);
}

}  // namespace LevelPacks
