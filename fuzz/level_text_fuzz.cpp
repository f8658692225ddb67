// The puzzle screen's level text ("1_0_0_..._%1_2_..._%1_2_..._"): any bytes handed to the board
// builder of a loaded "Game" scene, which must build a board or refuse the text with a line.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/runtime.h"
#include "puzzle/main_script.h"
#include "scenes/scenes.h"

namespace {

struct Screen {
    sw::Runtime runtime;
    MainScript* main = nullptr;
    Screen() {
        runtime.log().setEchoToStderr(false);
        runtime.files().setAssetsPath(STROKEWISE_ASSETS_DIR);
        registerScenes(runtime);
        startAtLevel(runtime, 0);
        runtime.runFrame(1.0 / 60);
        main = runtime.find("gamePanel")->getComponent<MainScript>();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Screen screen;
    screen.runtime.log().clearCaptured();
    screen.main->clearGame();
    screen.main->levelDataCallBack(std::string(reinterpret_cast<const char*>(data), size));
    screen.runtime.runFrame(1.0 / 60);
    return 0;
}
