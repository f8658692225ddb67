/*
 * Keeps the player's progress in memory and moves it to and from the preference store, forcing the
 * integers it loads into the game's range. loadProgress fills the record; takeMergedProgress can
 * refresh it later and needs lvStar filled by then. The total score is not stored itself but
 * summed from the saved level scores. progressCeiling uses the same upper bounds as loading, so
 * both agree on the highest sound value.
 */
#include "core/game_data.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/runtime.h"

GameData& GameData::getInstance() {
    return sw::Runtime::current().singleton<GameData>();
}

std::int32_t GameData::savedNumber(const std::string& key, std::int32_t fallback, std::int32_t low,
                                   std::int32_t high) {
    sw::Runtime& runtime = sw::Runtime::current();
    sw::PrefsStore& prefs = runtime.prefs();
    const int stored = prefs.getInt(key, fallback);
    const std::int32_t held = std::clamp<std::int32_t>(stored, low, high);
    if (held != stored) {
        runtime.log().error("Saved data: " + key + " = " + std::to_string(stored) + " is outside " +
                            std::to_string(low) + " to " + std::to_string(high) + "; read as " +
                            std::to_string(held));
        prefs.setInt(key, held);
    }
    return held;
}

void GameData::loadProgress() {
    lvStar.clear();
    for (std::int32_t i = 0; i < totalLevel; ++i) {
        const std::string index = std::to_string(i);
        // Called for its side effect: a score out of range is logged and corrected in the store.
        // The score itself is not kept in memory.
        savedNumber("levelScore_" + index, 0, 0, maxScore);
        lvStar.push_back(savedNumber("levelStar_" + index, 0, 0, maxStars));
    }
    bestScore = totalScore();
    levelPassed = savedNumber("levelPassed", 0, 0, totalLevel - 1);
    cLevel = levelPassed;
    isSoundOn = savedNumber("sound", 0, 0, 1);
    isSfxOn = savedNumber("sfx", 0, 0, 1);
}

void GameData::takeMergedProgress() {
    // lvStar has totalLevel entries only once loadProgress has filled it, and the indexing below
    // relies on that size.
    if (lvStar.size() != static_cast<std::size_t>(totalLevel)) {
        return;
    }
    for (std::int32_t i = 0; i < totalLevel; ++i) {
        lvStar[static_cast<std::size_t>(i)] =
            savedNumber("levelStar_" + std::to_string(i), 0, 0, maxStars);
    }
    bestScore = totalScore();
    // With 12 in memory and 9 saved, 12 stays. cLevel is left as it was.
    levelPassed = std::max(levelPassed, savedNumber("levelPassed", 0, 0, totalLevel - 1));
}

std::int32_t GameData::totalScore() const {
    const sw::PrefsStore& prefs = sw::Runtime::current().prefs();
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < totalLevel; ++i) {
        // Clamped here as well because this read bypasses savedNumber; nothing is logged or
        // written back.
        sum += std::clamp(prefs.getInt("levelScore_" + std::to_string(i), 0), 0, maxScore);
    }
    return static_cast<std::int32_t>(sum);  // at most 260 x 120
}

std::optional<int> GameData::progressCeiling(const std::string& key) {
    if (key == "levelPassed") {
        return totalLevel - 1;
    }
    // "levelScore_<n>" and "levelStar_<n>", n a level index without leading zeros.
    const auto indexAfter = [&](std::string_view prefix) -> bool {
        if (key.size() <= prefix.size() || key.compare(0, prefix.size(), prefix) != 0) {
            return false;
        }
        const std::string_view digits = std::string_view(key).substr(prefix.size());
        // Three digits are enough for indices below 260 and keep the arithmetic far from overflow.
        // "07" is refused because std::to_string, which builds the keys, writes 7.
        if (digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
            return false;
        }
        int index = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                return false;
            }
            index = index * 10 + (c - '0');
        }
        // "levelStar_259" passes and "levelStar_260" does not.
        return index < totalLevel;
    };
    if (indexAfter("levelScore_")) {
        return maxScore;
    }
    if (indexAfter("levelStar_")) {
        return maxStars;
    }
    return std::nullopt;
}

void GameData::resetData() {
    isWin = false;
    isLock = false;
    isfail = false;
    sw::PrefsStore& prefs = sw::Runtime::current().prefs();
    // With nothing saved yet, the count starts at 3.
    tipRemain = savedNumber("tipRemain", 3, 0, maxTips);
    tickStartTime = prefs.getString("tipStart", "0");
}

void GameData::saveData() {
    sw::PrefsStore& prefs = sw::Runtime::current().prefs();
    prefs.setInt("tipRemain", tipRemain);
    prefs.setString("tipStart", tickStartTime);
    prefs.save();
}

std::string GameData::toJson() const {
    // ordered_json keeps the fields in the order written here; plain json would sort them by name.
    const nlohmann::ordered_json fields = {
        {"nLink", nLink},         {"levelPassed", levelPassed},
        {"cLevel", cLevel},       {"bestScore", bestScore},
        {"isSoundOn", isSoundOn}, {"isSfxOn", isSfxOn},
        {"tipRemain", tipRemain}, {"isWin", isWin},
        {"isLock", isLock},       {"tickStartTime", tickStartTime},
        {"lvStar", lvStar},       {"isfail", isfail},
    };
    return fields.dump();
}
