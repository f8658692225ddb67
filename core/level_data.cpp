#include "core/level_data.h"

#include <nlohmann/json.hpp>

#include "engine/files.h"
#include "engine/runtime.h"

namespace LevelData {

struct Levels {
    nlohmann::json document;
};

namespace {

// A decimal integer as the level file may write it in a string: an optional minus and digits.
bool isDecimalInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The scalar's text exactly as written; none for anything that is not an integer.
std::optional<std::string> scalarText(const nlohmann::json& item) {
    if (item.is_number_integer()) {  // signed and unsigned
        return item.dump();
    }
    if (item.is_string()) {
        const std::string& text = item.get_ref<const std::string&>();
        if (isDecimalInteger(text)) {
            return text;
        }
    }
    return std::nullopt;
}

std::string levelName(std::int32_t clv) {
    return "Level " + std::to_string(static_cast<long long>(clv) + 1) + " (index " +
           std::to_string(clv) + ")";
}

}  // namespace

ParsedLevels parseLevels(std::string_view text) {
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return {nullptr, "the level file is not valid JSON"};
    }
    if (!document.is_array()) {
        return {nullptr, "the level file is not a JSON array"};
    }
    auto levels = std::make_shared<Levels>();
    levels->document = std::move(document);
    return {std::move(levels), {}};
}

std::int32_t levelCount(const Levels& levels) {
    return levels.document.is_array() ? static_cast<std::int32_t>(levels.document.size()) : 0;
}

LevelText buildLevelText(const Levels& levels, std::int32_t clv) {
    const std::string name = levelName(clv);
    if (clv < 0 || clv >= levelCount(levels)) {
        return {std::nullopt, name + ": not in the level file, which holds " +
                                  std::to_string(levelCount(levels)) + " levels"};
    }
    const nlohmann::json& level = levels.document[static_cast<std::size_t>(clv)];
    if (!level.is_array()) {
        return {std::nullopt, name + ": not an array of three parts"};
    }
    if (level.size() > 3) {
        return {std::nullopt, name + ": " + std::to_string(level.size()) + " parts instead of 3"};
    }
    std::string parts[3];
    for (std::size_t k = 0; k < level.size(); ++k) {
        const nlohmann::json& element = level[k];
        if (!element.is_array()) {
            return {std::nullopt, name + ": part " + std::to_string(k + 1) + " is not an array"};
        }
        std::string& part = parts[k];
        for (const nlohmann::json& item : element) {
            if (item.is_array()) {
                for (const nlohmann::json& inner : item) {
                    const std::optional<std::string> text = scalarText(inner);
                    if (!text) {
                        return {std::nullopt, name + ": part " + std::to_string(k + 1) + " holds " +
                                                  inner.dump() + ", which is not an integer"};
                    }
                    part += *text;
                    part += '_';
                }
            } else {
                const std::optional<std::string> text = scalarText(item);
                if (!text) {
                    return {std::nullopt, name + ": part " + std::to_string(k + 1) + " holds " +
                                              item.dump() + ", which is not an integer"};
                }
                part += *text;
                part += '_';
            }
        }
    }
    return {parts[0] + "%" + parts[1] + "%" + parts[2], {}};
}

void LevelData::start() {
    runtime().startRoutine(*this, ReadData());
    runtime().markPersistent(gameObject());
}

bool LevelData::receive(std::string_view method, const sw::Value& arg) {
    if (method != "GetLevelData") {
        return false;
    }
    if (const int* clv = std::get_if<int>(&arg)) {
        GetLevelData(*clv);
    } else {
        runtime().log().info("GetLevelData needs a level index");
    }
    return true;
}

void LevelData::store(std::string_view text) {
    ParsedLevels parsed = parseLevels(text);
    if (!parsed.levels) {
        runtime().log().info("Cannot parse game data: " + parsed.problem);
        return;
    }
    levels = std::move(parsed.levels);
}

sw::Routine LevelData::ReadData() {
    sw::Runtime& rt = runtime();
    const std::string path = sw::Files::combine(rt.files().assetsPath(), gameDataFileName);
    rt.log().info(path);
    if (path.find("://") != std::string::npos) {
        std::shared_ptr<sw::HttpRequest> request = rt.http().get(path);
        // The wait is made outside the co_await: GCC 12 destroys temporaries of a co_await
        // expression twice, which would release the captured request twice.
        sw::RoutineAwaiter replied = sw::waitUntil([request] { return request->done; });
        co_await replied;
        rt.log().info(request->body);
        store(request->body);
    } else if (std::optional<std::string> text =
                   sw::Files::exists(path) ? sw::Files::readAll(path) : std::nullopt) {
        // Read at once, before the routine first waits, so that a puzzle screen starting in
        // the same frame finds its level.
        store(*text);
    } else {
        rt.log().error("Cannot load game data!");
    }
    finishedReading_ = true;
}

void LevelData::GetLevelData(std::int32_t clv) {
    sw::Runtime& rt = runtime();
    if (!levels) {
        rt.log().info(levelName(clv) + ": no level file is loaded");
        return;
    }
    LevelText level = buildLevelText(*levels, clv);
    if (!level.text) {
        rt.log().info(level.problem);
        return;
    }
    sw::GameObject* panel = rt.find("gamePanel");
    if (panel == nullptr) {
        rt.log().info(levelName(clv) + ": no \"gamePanel\" to build it on");
        return;
    }
    panel->sendMessage("levelDataCallBack", *level.text);
}

}  // namespace LevelData
