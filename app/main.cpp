// strokewise: the game's program. Chooses the implementations (a window with sound, or headless
// with virtual clocks), loads settings and saved data, and runs the frame loop or a script.

#include <locale.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <memory>

#include "app/options.h"
#include "app/recorder.h"
#include "app/services.h"
#include "core/game_data.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/script.h"
#include "platform/frame_loop.h"
#include "platform/sqlite_prefs.h"
#include "platform/window.h"
#include "scenes/saved_data_objects.h"
#include "scenes/scenes.h"
#include "scenes/settings_members.h"

namespace {

// The fixed step of a scripted frame, however much time really passed. The session recorder counts
// in the same sixtieths, so "frames 90" stands for 1.5 seconds in both.
constexpr double kFrameSeconds = 1.0 / 60.0;

// The link names the running binary even when the shell found it through PATH and argv[0] is a
// bare name. If it cannot be read, argv[0] is resolved against the working directory. The
// error_code overloads report a failure without throwing.
std::string programDir(const char* argv0) {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        self = std::filesystem::absolute(argv0, error);
    }
    return self.parent_path().string();
}

// The assets folder: given, beside the program, or where an install puts it.
std::string findAssets(const Options& options, const char* argv0) {
    if (options.assetsDir) {
        return *options.assetsDir;
    }
    const std::filesystem::path dir = programDir(argv0);
    // For /opt/game/bin/strokewise this tries /opt/game/bin/assets, then
    // /opt/game/bin/../share/strokewise/assets, answered as /opt/game/share/strokewise/assets.
    // With neither there, the answer is "assets" in the working directory.
    for (const auto& candidate : {dir / "assets", dir / ".." / "share" / "strokewise" / "assets"}) {
        if (std::filesystem::is_directory(candidate)) {
            return candidate.lexically_normal().string();
        }
    }
    return "assets";
}

// assets/settings.json, then the members of --settings. Answers an error message, empty if fine.
std::string loadSettings(sw::Runtime& runtime, const Options& options) {
    constexpr std::size_t kMaxSettingsBytes = 1 << 20;
    const std::string shipped = sw::Files::combine(runtime.files().assetsPath(), "settings.json");
    std::string why;
    // An unreadable shipped file is only logged and the built-in defaults stand, but one that is
    // read and fails to merge stops the start.
    if (auto text = sw::Files::readBounded(shipped, kMaxSettingsBytes, why)) {
        if (auto error = runtime.settings().mergeText(*text, shipped)) {
            return *error;
        }
    } else {
        runtime.log().error("Settings file " + shipped + " cannot be read (" + why +
                            "); using built-in defaults");
    }
    if (options.settingsFile) {
        // Merged second, so its members replace the shipped ones. The user named this file, so
        // failing to read it is an error and not just a log line.
        auto text = sw::Files::readBounded(*options.settingsFile, kMaxSettingsBytes, why);
        if (!text) {
            return "cannot read the settings file " + *options.settingsFile + ": " + why;
        }
        if (auto error = runtime.settings().mergeText(*text, *options.settingsFile)) {
            return *error;
        }
    }
    const auto members = gameSettingMembers();
    for (const auto& unknown : runtime.settings().unknownMembers(members)) {
        runtime.log().info("Settings: " + unknown + " is not read by the game");
    }
    // Faults are gathered so that one start shows them together. main prints "strokewise: " before
    // the first, so only the later ones bring their own: A and B become "A", a line break,
    // "strokewise: B". The unknown members above do not stop the start.
    std::string faults;
    for (const auto& fault : runtime.settings().checkMembers(members)) {
        faults += (faults.empty() ? "" : "\nstrokewise: ") + fault;
    }
    return faults;
}

// Settings, the data folder and saved data: what the game reads before its first frame that
// needs no window. Answers an error message for the player, empty if all is well.
std::string prepareRun(sw::Runtime& runtime, const Options& options,
                       std::shared_ptr<sw::platform::DataFolderLock>& dataLock) {
    if (std::string error = loadSettings(runtime, options); !error.empty()) {
        return error;
    }
    const std::string dataDir = dataDirOf(options);
    std::string lockError;
    dataLock = sw::platform::lockDataFolder(dataDir, runtime.log(), lockError);
    if (!dataLock) {
        return lockError;
    }
    runtime.setPrefs(sw::platform::openPrefsStore(dataDir, runtime.log(), 0.5, dataLock));
    runtime.prefs().setRisingKeys(&GameData::progressCeiling);
    runtime.prefs().setOnMerged([&runtime] {
        if (sw::Runtime::currentOrNull() == &runtime) {  // not while the Runtime is going
            GameData::getInstance().takeMergedProgress();
        }
    });
    runtime.setHttp(sw::platform::createHttpClient(&runtime.log()));
    return "";
}

// prepareRun on a thread of its own, while the window opens: opening a window mostly waits for
// the display server, and the two touch nothing in common. The thread reads numbers and texts
// in the "C" locale of its own, which the window system's set-up (it switches the process's
// locale for a moment) cannot change under it.
std::future<std::string> prepareBesideWindow(sw::Runtime& runtime, const Options& options,
                                             std::shared_ptr<sw::platform::DataFolderLock>& lock) {
    return std::async(std::launch::async, [&runtime, &options, &lock] {
        const locale_t plain = newlocale(LC_ALL_MASK, "C", locale_t{});
        const locale_t before = plain != locale_t{} ? uselocale(plain) : locale_t{};
        std::string error = prepareRun(runtime, options, lock);
        if (plain != locale_t{}) {
            uselocale(before);
            freelocale(plain);
        }
        return error;
    });
}

// Called after every shown frame; opens the sound device after the first.
void openSoundOnce(sw::Runtime& runtime, bool& opened) {
    if (opened) {
        return;
    }
    // Set before the attempt, so a device that fails to open is not tried again after every frame;
    // the silent device set by main stays.
    opened = true;
    runtime.log().info("First frame shown");
    std::string error;
    if (auto audio = sw::platform::openAudioDevice(runtime.files().assetsPath(), error)) {
        runtime.setAudio(std::move(audio));
    } else {
        runtime.log().info("No sound device (" + error + "); playing silently");
    }
}

// Gives the runner its hooks and feeds it from standard input or a file; what the runner answers
// becomes the program's exit status. `window` is null in a headless run. The hooks hold references
// to locals of this function, so they must not be used after it returns.
int runScript(sw::Runtime& runtime, const Options& options, sw::platform::Window* window) {
    bool soundOpened = false;
    sw::ScriptRunner::Hooks hooks;
    hooks.runFrame = [&] {
        if (window != nullptr && !window->pumpEvents(runtime)) {
            runtime.requestQuit();
        }
        runtime.runFrame(kFrameSeconds);
        if (window != nullptr) {
            window->present();
            openSoundOnce(runtime, soundOpened);
        }
    };
    if (window != nullptr) {
        // The game as a player runs it, for a while: frames only when something is due, drawing
        // only what changed (the benchmarks measure a screen set up by the script this way).
        hooks.live = [&](double seconds) {
            // The redraw request gets the live stretch a first drawn frame although nothing has
            // changed yet. The flag is put back afterwards so that it does not carry over into the
            // script's own stepped frames.
            runtime.setDrawOnlyWhenChanged(true);
            runtime.requestRedraw();
            sw::SteadyClock clock;
            if (!sw::platform::runFrameLoop(
                    runtime, *window, clock, [&] { openSoundOnce(runtime, soundOpened); },
                    seconds)) {
                runtime.requestQuit();
            }
            runtime.setDrawOnlyWhenChanged(false);
        };
    }
    hooks.onKey = [&](const std::string& key) {
        if (key == "f11" && window != nullptr) {
            window->toggleFullscreen();
        }
    };
    sw::ScriptRunner runner(runtime, hooks);
    if (*options.script == "-") {
        return runner.run(std::cin, std::cout, "standard input");
    }
    std::ifstream in(*options.script);
    if (!in) {
        std::cerr << "strokewise: cannot read the script " << *options.script << "\n";
        return 1;
    }
    return runner.run(in, std::cout, *options.script);
}

void runWindow(sw::Runtime& runtime, sw::platform::Window& window, const std::string& dataDir) {
    if (auto placement = sw::platform::loadWindowPlacement(dataDir, runtime.log())) {
        window.place(*placement);
    }
    // Only a frame that looks different is drawn and shown; a still screen sleeps.
    runtime.setDrawOnlyWhenChanged(true);
    sw::SteadyClock clock;
    bool soundOpened = false;
    sw::platform::runFrameLoop(runtime, window, clock,
                               [&] { openSoundOnce(runtime, soundOpened); });
    sw::platform::saveWindowPlacement(dataDir, window.placement(), runtime.log());
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = parseOptions(argc, argv);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::cerr << "strokewise: " << *error << "\n" << kUsage;
        return 2;
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "strokewise 0.1.0\n";
        return 0;
    }

    sw::Runtime runtime;
    if (options.logFile && !runtime.log().openFile(*options.logFile)) {
        std::cerr << "strokewise: cannot write the log file " << *options.logFile << "\n";
        return 1;
    }
    runtime.files().setAssetsPath(findAssets(options, argv[0]));
    runtime.setDevelopmentBuild(options.development);
    // The assets' path is not changed from here on; until the preparation is done, this thread
    // touches the runtime no more.
    const std::string assets = runtime.files().assetsPath();
    std::shared_ptr<sw::platform::DataFolderLock> dataLock;
    std::future<std::string> prepared = prepareBesideWindow(runtime, options, dataLock);

    std::unique_ptr<sw::platform::Window> window;
    std::unique_ptr<sw::Renderer> offscreen;
    std::string rendererError;
    if (options.headless) {
        offscreen = sw::platform::createOffscreenRenderer(
            assets, rendererError, options.windowWidth, options.windowHeight);
    } else {
        window = sw::platform::openWindow(assets, rendererError);
    }
    if (std::string error = prepared.get(); !error.empty()) {
        std::cerr << "strokewise: " << error << "\n";
        return 1;
    }
    const std::string dataDir = dataDirOf(options);

    if (options.headless) {
        if (options.wallClock) {
            runtime.time().startWallClockAt(*options.wallClock);
        }
        runtime.setAudio(std::make_unique<sw::SilentAudioDevice>(assets));
        if (!offscreen) {
            runtime.log().error("No offscreen renderer (" + rendererError +
                                "); screenshots are unavailable");
        }
        runtime.setRenderer(offscreen.get());
    } else {
        if (!window) {
            std::cerr << "strokewise: cannot open a window: " << rendererError
                      << " (try --headless)\n";
            return 1;
        }
        runtime.setRenderer(&window->renderer());
        runtime.setDrawEveryFrame(true);
        // Sound opens once the first frame is on screen: finding (or failing to find) a sound
        // device can take a noticeable moment, and the logo plays nothing.
        runtime.setAudio(std::make_unique<sw::SilentAudioDevice>(assets));
    }

    provideDesktopServices(runtime, options);
    registerScenes(runtime);
    placeSavedDataNotice(runtime);
    if (options.level) {
        startAtLevel(runtime, *options.level - 1);
    } else {
        runtime.loadSceneNow(kFirstScene);
    }

    std::string recordError;
    auto recorder = options.recordFile
                        ? SessionRecorder::start(runtime, *options.recordFile, recordError)
                        : nullptr;
    if (options.recordFile && !recorder) {
        std::cerr << "strokewise: " << recordError << "\n";
        return 1;
    }
    int status = 0;
    if (options.script) {
        status = runScript(runtime, options, window.get());
    } else if (window) {
        runWindow(runtime, *window, dataDir);
    }
    recorder.reset();
    runtime.quit();
    // The last write, while the data folder is still ours.
    runtime.setPrefs(std::make_unique<sw::MemoryPrefsStore>());
    return status;
}
