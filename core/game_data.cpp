#include "core/game_data.h"

#include <nlohmann/json.hpp>

#include "engine/runtime.h"

GameData& GameData::getInstance() {
    return sw::Runtime::current().singleton<GameData>();
}

void GameData::resetData() {
    isWin = false;
    isLock = false;
    isfail = false;
    sw::PrefsStore& prefs = sw::Runtime::current().prefs();
    tipRemain = prefs.getInt("tipRemain", 3);
    tickStartTime = prefs.getString("tipStart", "0");
}

void GameData::saveData() {
    sw::PrefsStore& prefs = sw::Runtime::current().prefs();
    prefs.setInt("tipRemain", tipRemain);
    prefs.setString("tipStart", tickStartTime);
    prefs.save();
}

std::string GameData::toJson() const {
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
