#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/level_limits.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace LevelData {

// The parsed level file; its JSON type stays inside level_data.cpp.
struct Levels;

// A parsed level file, or why there is none.
struct ParsedLevels {
    std::shared_ptr<const Levels> levels;
    std::string problem;  // empty when `levels` is set
};
ParsedLevels parseLevels(std::string_view text);

// How many levels a parsed file holds (0 when the top level is not an array).
std::int32_t levelCount(const Levels& levels);

// The level text of one level ("1_0_0_..._%1_2_..._%1_2_..._"), or why it cannot be built.
struct LevelText {
    std::optional<std::string> text;
    std::string problem;  // empty when `text` is set
};
LevelText buildLevelText(const Levels& levels, std::int32_t clv);

// What the puzzle screen's controller on "gamePanel" offers the loader: the level text of the
// level it asked for.
class LevelTextReceiver {
  public:
    virtual void levelDataCallBack(const std::string& lvDataOri) = 0;

  protected:
    ~LevelTextReceiver() = default;
};

// The level loader on the persistent object "LevelData": reads levels.json once and hands one
// level at a time to the puzzle screen as level text.
class LevelData : public sw::ComponentOf<LevelData> {
  public:
    std::string gameDataFileName = "levels.json";
    std::shared_ptr<const Levels> levels;  // none until read, and for good if reading failed

    void start() override;

    sw::Routine ReadData();
    // Builds the level text of level clv and hands it to the LevelTextReceiver on "gamePanel"
    // (its levelDataCallBack).
    // Bad data logs one line naming the level and hands nothing over.
    void GetLevelData(std::int32_t clv);

    // ReadData has run to its end, whether or not it found a level file.
    bool finishedReading() const { return finishedReading_; }

  private:
    void store(std::string_view text);
    bool finishedReading_ = false;
};

}  // namespace LevelData
