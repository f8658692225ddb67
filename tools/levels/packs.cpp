/*
 * Turns the text of a pack file into a list of packs and measures that list against the levels it
 * is meant to cover. Problems are appended as faults rather than thrown: a fault about the pack
 * file carries level number 0, one about difficulty carries the number of a level. Reading stops
 * at the first problem and gives no list, while the two checks go on and gather what they find.
 * checkClimb uses the packs' bounds to index the trap values, so it relies on first being at least
 * 1, which parsing enforces.
 */
#include "levels/packs.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/files.h"

namespace strokewise::levels {

namespace {

std::string tenths(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(2) << value;
    return text.str();
}

// Works on its own copy, so sorting leaves the caller's order alone. An even count takes the mean
// of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

std::optional<std::vector<Pack>> parsePacks(std::string_view text, std::vector<Fault>& faults) {
    auto refuse = [&](const std::string& why) {
        faults.push_back({0, Rule::PackFile, "pack file: " + why});
        return std::nullopt;
    };
    // The false turns exceptions off, so malformed text comes back as a discarded value to test
    // for.
    nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        return refuse("not JSON");
    }
    // The order of these tests matters: looking up a key throws on an array or a number and would
    // insert a missing key, so both cases are ruled out before json["packs"] is reached.
    if (!json.is_object() || !json.contains("packs") || !json["packs"].is_array()) {
        return refuse("needs an object with a \"packs\" array");
    }
    std::vector<Pack> packs;
    for (const nlohmann::json& entry : json["packs"]) {
        const std::string where = "pack " + std::to_string(packs.size() + 1);
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("first") || !entry["first"].is_number_integer() ||
            !entry.contains("last") || !entry["last"].is_number_integer()) {
            return refuse(where +
                          " needs a \"name\" text and whole numbers \"first\" and \"last\"");
        }
        // Read as 64 bits so that the range is checked before narrowing: 4294967297 is refused
        // here, where a cast to int would have made it 1.
        const auto first = entry["first"].get<std::int64_t>();
        const auto last = entry["last"].get<std::int64_t>();
        if (first < 1 || last < first || last > 100000) {
            return refuse(where + " runs from " + std::to_string(first) + " to " +
                          std::to_string(last));
        }
        packs.push_back(
            {entry["name"].get<std::string>(), static_cast<int>(first), static_cast<int>(last)});
    }
    // An empty "packs" array parses to an empty list; checkPacks is what reports it.
    return packs;
}

std::optional<std::vector<Pack>> readPackFile(const std::string& path, std::vector<Fault>& faults) {
    // Pack names are a few hundred bytes; a file of more is not one.
    constexpr std::size_t kMaxPackFileBytes = 64 * 1024;
    std::string why;
    std::optional<std::string> text = sw::Files::readBounded(path, kMaxPackFileBytes, why);
    if (!text) {
        faults.push_back({0, Rule::PackFile, "pack file: cannot open " + path + ": " + why});
        return std::nullopt;
    }
    return parsePacks(*text, faults);
}

std::string packFileBeside(const std::string& levelFile) {
    // The slash is kept with the folder: "assets/levels.json" gives "assets/packs.json", and a
    // bare "levels.json" gives "packs.json".
    const std::size_t slash = levelFile.find_last_of('/');
    return (slash == std::string::npos ? std::string() : levelFile.substr(0, slash + 1)) +
           "packs.json";
}

std::vector<Fault> checkPacks(const std::vector<Pack>& packs, int levelCount) {
    std::vector<Fault> faults;
    auto fault = [&](const std::string& why) {
        faults.push_back({0, Rule::PackFile, "pack file: " + why});
    };
    if (packs.empty()) {
        fault("it names no pack");
        return faults;
    }
    // The first level not yet covered. After a pack 1-25 it is 26, so a next pack starting at 27
    // (a gap) or 25 (an overlap) is a fault.
    int next = 1;
    std::set<std::string> names;
    for (std::size_t i = 0; i < packs.size(); ++i) {
        const Pack& pack = packs[i];
        const std::string where = "pack " + std::to_string(i + 1) + " (\"" + pack.name + "\")";
        if (pack.first != next) {
            fault(where + " starts at level " + std::to_string(pack.first) + "; the one before it" +
                  " leaves off at " + std::to_string(next - 1));
        }
        const int size = pack.last - pack.first + 1;
        const bool lastPack = i + 1 == packs.size();
        if (lastPack ? size > kPackSize : size != kPackSize) {
            fault(where + " holds " + std::to_string(size) + " levels; a pack holds " +
                  std::to_string(kPackSize) + (lastPack ? " at most" : ""));
        }
        if (pack.name.empty() || pack.name.size() > kMaxPackName) {
            fault(where + " needs a name of 1 to " + std::to_string(kMaxPackName) + " characters");
        }
        if (!names.insert(pack.name).second) {
            fault(where + " has the name of an earlier pack");
        }
        // Carries on from this pack's own end even if its start was wrong, so one gap is reported
        // once and not again for each pack after it.
        next = pack.last + 1;
    }
    if (next - 1 != levelCount) {
        fault("the packs end at level " + std::to_string(next - 1) + "; the file has " +
              std::to_string(levelCount));
    }
    return faults;
}

// Both bounds belong to the pack; should packs overlap, the earlier one wins.
std::optional<std::size_t> packOf(const std::vector<Pack>& packs, int number) {
    for (std::size_t i = 0; i < packs.size(); ++i) {
        if (packs[i].first <= number && number <= packs[i].last) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<Fault> checkClimb(const std::vector<Pack>& packs, const std::vector<double>& traps,
                              std::size_t keptLevels) {
    std::vector<Fault> faults;
    const int count = static_cast<int>(traps.size());
    // Below any real mean, so the first pack with measured levels has nothing to be compared with.
    double previousMean = -1;
    for (const Pack& pack : packs) {
        std::vector<double> members;
        // Stops at the last measured level. With 30 values, a pack 26-50 is judged on levels 26 to
        // 30, and a pack starting at 31 is skipped.
        for (int number = pack.first; number <= std::min(pack.last, count); ++number) {
            members.push_back(traps[static_cast<std::size_t>(number - 1)]);
        }
        if (members.empty()) {
            continue;
        }
        double mean = 0;
        for (double value : members) {
            mean += value;
        }
        mean /= static_cast<double>(members.size());
        if (previousMean >= 0 && mean <= previousMean) {
            faults.push_back({pack.first, Rule::PackNotHarder,
                              "pack \"" + pack.name + "\" has " + tenths(mean) +
                                  " traps a level on average, no more than the pack before it (" +
                                  tenths(previousMean) + ")"});
        }
        // Each pack is compared with its direct neighbour, not the highest so far: means of 2, 1
        // and 1.5 fault the second pack but not the third.
        previousMean = mean;
        const double half = median(members) / 2;
        for (int number = pack.first; number <= std::min(pack.last, count); ++number) {
            const double value = traps[static_cast<std::size_t>(number - 1)];
            // Level 120 is still exempt and 121 is the first that needs a trap.
            if (number > kTrapsFrom && value < 1) {
                faults.push_back({number, Rule::NoTrap,
                                  "it has " + tenths(value) + " traps; every level after " +
                                      std::to_string(kTrapsFrom) + " needs at least one"});
            }
            // Exactly half passes: with a median of 3, a level at 1.5 is accepted and one at 1.4
            // is not. A level can earn this fault and the one above together.
            if (static_cast<std::size_t>(number) > keptLevels && value < half) {
                faults.push_back({number, Rule::BelowPackMedian,
                                  "it has " + tenths(value) +
                                      " traps, under half its pack's median (" + tenths(2 * half) +
                                      ")"});
            }
        }
    }
    return faults;
}

}  // namespace strokewise::levels
